// A change of structure by chunkwell-edit while its new version is being synced, the fsync slowed: a
// signal that stops the tool leaves the file as it was and nothing else, whether the new version was
// unnamed (O_TMPFILE) or, where the folder offers no unnamed files, a temporary file that the tool
// removes as the signal stops it; another program's write meanwhile is not overwritten.
#include "ChunkBuilder.h"
#include "KsFileReplace.h"
#include "SyncShim.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace {

std::set<std::string> InterruptedSaveNames(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The first file of Folder that the tool synced, as the shim noted it; empty when none came in time.
std::string WaitForSyncIn(const std::string& mark, const std::string& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(mark);
        for (std::string line; std::getline(in, line);)
            if (line.rfind(folder + "/", 0) == 0)
                return line;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

// A wave of 4 MiB of samples with a JUNK chunk at 0x24 to delete before them.
std::vector<std::uint8_t> SlowSyncWave() {
    TChunkBuilder b;
    std::vector<std::uint8_t> samples(4 << 20);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    b.Header("RIFF", static_cast<std::uint32_t>(4 + 24 + 8 + 12 + 8 + samples.size()))
        .Raw({'W', 'A', 'V', 'E'});
    b.Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    b.Chunk("JUNK", Zeros(12)).Chunk("data", samples);
    return b.Bytes();
}

struct TInterruptedSaveCase {
    const char* Name;
    int Signal;
    bool Unnamed; // the folder offers unnamed files; else the shim takes them away
};

} // namespace

TEST(SlowSync, ASignalLeavesTheFileAsItWasAndNothingBeside) {
    const TInterruptedSaveCase cases[] = {
        {"UnnamedTerm", SIGTERM, true}, {"UnnamedInt", SIGINT, true}, {"NamedTerm", SIGTERM, false},
        {"NamedInt", SIGINT, false},    {"NamedHup", SIGHUP, false},
    };
    const std::vector<std::uint8_t> original = SlowSyncWave();

    for (const TInterruptedSaveCase& c : cases) {
        TTempDir dir;
        TTempDir logs;
        const std::string path = dir.Write("song.wav", original);
        const std::string mark = logs.File("synced.txt");
        std::vector<std::string> settings{"CHUNKWELL_TEST_FSYNC=slow", "CHUNKWELL_TEST_FSYNC_MARK=" + mark};
        if (!c.Unnamed)
            settings.push_back("CHUNKWELL_TEST_NO_TMPFILE=1");
        const pid_t pid =
            StartTool(CHUNKWELL_EDIT_EXE, logs, {"--defs", CHUNKWELL_DATA_DIR, path, "0x24", "--delete"},
                      SyncShimEnvironment(CHUNKWELL_SYNC_SHIM, settings));
        ASSERT_GT(pid, 0) << c.Name;
        const std::string synced = WaitForSyncIn(mark, dir.Path());
        EXPECT_NE(synced, "") << c.Name << ": the tool synced no new version in time: "
                              << ReadAllText(logs.File("stderr.txt"));
        if (c.Unnamed) {
            EXPECT_EQ(InterruptedSaveNames(dir.Path()), std::set<std::string>{"song.wav"})
                << c.Name << ": the new version has a name while it is written";
        } else {
            const std::string name = std::filesystem::path(synced).filename().string();
            EXPECT_TRUE(IsTemporaryBeside(name, path)) << c.Name << ": " << synced;
            EXPECT_TRUE(std::filesystem::exists(synced)) << c.Name << ": " << synced;
        }
        kill(pid, c.Signal);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.Name;
        EXPECT_TRUE(WIFSIGNALED(status)) << c.Name << ": the signal did not stop the tool as it would have";
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), c.Signal) << c.Name;
        }
        EXPECT_EQ(InterruptedSaveNames(dir.Path()), std::set<std::string>{"song.wav"})
            << c.Name << ": the new version was left beside the file";
        EXPECT_TRUE(ReadAllBytes(path) == original) << c.Name << ": the file was changed";
    }
}

namespace {

struct TOvertakingWrite {
    const char* Name;
    std::function<void(const std::string& path)> Write;
};

void SlowSyncWriteAt(const std::string& path, off_t offset, const std::string& bytes, int flags) {
    const int fd = open(path.c_str(), O_WRONLY | flags);
    ASSERT_GE(fd, 0) << path;
    const ssize_t put = (flags & O_APPEND) != 0 ? write(fd, bytes.data(), bytes.size())
                                                : pwrite(fd, bytes.data(), bytes.size(), offset);
    EXPECT_EQ(put, static_cast<ssize_t>(bytes.size()));
    close(fd);
}

} // namespace

// Another program writes the file while the tool syncs the new version (a busy disk): the tool replaces
// nothing, says why and fails; the other program's bytes stay.
TEST(SlowSync, AnotherProgramsWriteIsNotOverwritten) {
    const TOvertakingWrite writes[] = {
        {"SixteenBytesAppended",
         [](const std::string& path) { SlowSyncWriteAt(path, 0, "sixteen bytes...", O_APPEND); }},
        {"SamplesRewrittenInPlace",
         [](const std::string& path) { SlowSyncWriteAt(path, 0x100, "rewritten", 0); }},
    };
    const std::vector<std::uint8_t> original = SlowSyncWave();
    for (const TOvertakingWrite& c : writes) {
        TTempDir dir;
        TTempDir logs;
        const std::string path = dir.Write("song.wav", original);
        const std::string mark = logs.File("synced.txt");
        const pid_t pid =
            StartTool(CHUNKWELL_EDIT_EXE, logs, {"--defs", CHUNKWELL_DATA_DIR, path, "0x24", "--delete"},
                      SyncShimEnvironment(CHUNKWELL_SYNC_SHIM,
                                          {"CHUNKWELL_TEST_FSYNC=slow", "CHUNKWELL_TEST_FSYNC_SECONDS=1",
                                           "CHUNKWELL_TEST_FSYNC_MARK=" + mark}));
        ASSERT_GT(pid, 0) << c.Name;
        EXPECT_NE(WaitForSyncIn(mark, dir.Path()), "")
            << c.Name << ": the tool synced no new version in time";
        c.Write(path);
        const std::vector<std::uint8_t> written = ReadAllBytes(path);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid) << c.Name;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.Name << ": " << status;
        std::string says = "chunkwell-edit: '";
        says += path;
        says +=
            "' was not written: the file was changed by another program while the new version was written: "
            "nothing replaced\n";
        EXPECT_EQ(ReadAllText(logs.File("stderr.txt")), says) << c.Name;
        EXPECT_TRUE(ReadAllBytes(path) == written) << c.Name << ": the other program's bytes were lost";
        EXPECT_FALSE(written == original) << c.Name;
        EXPECT_EQ(InterruptedSaveNames(dir.Path()), std::set<std::string>{"song.wav"}) << c.Name;
    }
}
