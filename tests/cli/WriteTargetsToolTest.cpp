// chunkwell-edit's outputs that are not regular files: --extract OUT and --output NEW (a mended copy, a
// change of structure) refuse a FIFO, a device and a link to either, which a rename would have replaced
// with a regular file; the target stays what it was and nothing is left beside it.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

namespace {

// The names in Dir without the two files RunTool writes there, which would otherwise show up as a
// difference between the listings before and after a run.
std::set<std::string> WriteTargetNames(const TTempDir& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename() != "stdout.txt" && entry.path().filename() != "stderr.txt")
            names.insert(entry.path().filename().string());
    return names;
}

struct TWriteTargetCase {
    const char* Name;
    // The command line after --defs, with OUT for the target and FILE for the file read.
    std::vector<std::string> Args;
};

// Only whole arguments are replaced, so "0x24" and the options pass through. Args is taken by
// value: the same case is filled in again for each kind of target.
std::vector<std::string> WriteTargetArgs(std::vector<std::string> args, const std::string& file,
                                         const std::string& target) {
    for (std::string& arg : args)
        arg = arg == "FILE" ? file : arg == "OUT" ? target : arg;
    return args;
}

// Name is also the file name of the target in the test's folder.
struct TTargetKind {
    const char* Name;
    const char* Says; // what the message names the target as
};

} // namespace

// Each of the four commands meets each of the three targets, twelve runs in all, every one in a
// fresh folder.
TEST(WriteTargets, RefusesAFifoADeviceAndLinksToThem) {
    const TWriteTargetCase cases[] = {
        {"Extract", {"FILE", "0x24", "--extract", "OUT"}},
        {"ExtractWithHeader", {"FILE", "0x24", "--extract", "OUT", "--with-header"}},
        {"DeleteToOutput", {"--output", "OUT", "FILE", "0x24", "--delete"}},
        {"MendToOutput", {"--mend-sizes", "--output", "OUT", "FILE"}},
    };
    // A link is expected to be reported as what it leads to, not as a link.
    const TTargetKind kinds[] = {
        {"fifo", "a FIFO"},
        {"link-to-fifo", "a FIFO"},
        {"link-to-null", "a character device"},
    };
    TChunkBuilder b;
    // The form's 56 bytes are 4 for WAVE, 8 + 16 for fmt and 8 + 20 for data. Data's header thus
    // starts at 12 + 24 = 36, the 0x24 of the cases. The sizes are already right, so the mending
    // case must refuse its target even with nothing to mend.
    b.Header("RIFF", 56).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(20));
    // The device's state before any run, kept for comparing its inode after each one.
    struct stat null {};
    ASSERT_EQ(stat("/dev/null", &null), 0);
    ASSERT_TRUE(S_ISCHR(null.st_mode));
    for (const TWriteTargetCase& c : cases)
        for (const TTargetKind& kind : kinds) {
            const std::string name = std::string(c.Name) + " to " + kind.Name;
            TTempDir dir;
            const std::string file = dir.Write("file.wav", b.Bytes());
            // Nothing reads this FIFO, so a tool that opened it for writing in the usual blocking
            // way would hang, and RunTool with it.
            ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
            ASSERT_EQ(symlink(dir.File("fifo").c_str(), dir.File("link-to-fifo").c_str()), 0);
            ASSERT_EQ(symlink("/dev/null", dir.File("link-to-null").c_str()), 0);
            // Listed after the targets are in place, so that any later difference comes from the
            // tool.
            const std::set<std::string> before = WriteTargetNames(dir);

            const std::string target = dir.File(kind.Name);
            std::vector<std::string> args = WriteTargetArgs(c.Args, file, target);
            args.insert(args.begin(), {"--defs", CHUNKWELL_DATA_DIR});
            const TToolRun run = RunTool(CHUNKWELL_EDIT_EXE, dir, args);
            EXPECT_EQ(run.ExitCode, 1) << name << ": " << run.Err;
            // The message names the path as given on the command line, even for a link. The
            // comparison is exact, so any further error output fails too.
            std::string says = "chunkwell-edit: '";
            says += target;
            says += "' was not written: it is not a regular file (";
            says += kind.Says;
            says += ")\n";
            EXPECT_EQ(run.Err, says) << name;
            EXPECT_EQ(run.Out.find("written"), std::string::npos) << name << ": " << run.Out;
            EXPECT_EQ(run.Out.find("copied"), std::string::npos) << name << ": " << run.Out;

            // Comparing whole sets catches a temporary file left behind as well as a target that
            // has gone.
            EXPECT_EQ(WriteTargetNames(dir), before) << name << ": a file was left or removed";
            struct stat fifo {};
            // lstat looks at the entry itself. The names alone would not show a regular file
            // renamed over the FIFO.
            EXPECT_EQ(lstat(dir.File("fifo").c_str(), &fifo), 0) << name;
            EXPECT_TRUE(S_ISFIFO(fifo.st_mode)) << name;
            struct stat link {};
            // Here too the link itself is examined: following it would hide whether it is still a
            // link.
            EXPECT_EQ(lstat(dir.File("link-to-null").c_str(), &link), 0) << name;
            EXPECT_TRUE(S_ISLNK(link.st_mode)) << name;
            // stat follows the path to the device: a node put in its place could still be a
            // character device, which the inode check is there to tell.
            struct stat nullNow {};
            ASSERT_EQ(stat("/dev/null", &nullNow), 0) << name;
            EXPECT_TRUE(S_ISCHR(nullNow.st_mode)) << name << ": /dev/null was replaced";
            EXPECT_EQ(nullNow.st_ino, null.st_ino) << name << ": /dev/null was replaced";
            // The file read must be unchanged as well, since a refused command may not fall back
            // to editing it in place.
            EXPECT_EQ(ReadAllBytes(file), b.Bytes()) << name;
        }
}
