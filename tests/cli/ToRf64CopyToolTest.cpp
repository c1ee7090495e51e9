// chunkwell-edit --to-rf64 by copy and to --output, and --to-riff, on takes whose headers sox and ffmpeg
// wrote: a short file of the writer gives the header, which is then laid over a sparse file of 5 or 9 GiB
// with its sizes wrapped, as the writer leaves a take that long. ffprobe and ffmpeg read the converted file
// to its last frames (sox takes half a minute per 5 GiB of RF64, and Python's wave reads no RF64:
// scripts/check-rf64-decoders.sh). The failures (a write or a reading back that fails, Ctrl+C during the
// copy) leave FILE byte-identical and nothing beside it.
#include "SyncShim.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::uint64_t RF64_COPY_GIB = 1ULL << 30;
constexpr std::size_t RF64_COPY_LAST_FRAMES = 8;
constexpr std::uint64_t RF64_COPY_DS64_BYTES = 36;

enum class TRf64CopyWriter { Sox16, Sox24, Ffmpeg, FfmpegJunk };

// A short take of the writer, and how its samples are laid out.
struct TRf64CopyTake {
    std::string Header; // up to the data's samples
    std::uint64_t DataSizeAt = 0;
    std::optional<std::uint64_t> FactCountAt;
    std::uint32_t BlockAlign = 0;
    std::uint32_t Rate = 48000;
    const char* RawFormat = "s16le"; // ffmpeg's name of the samples' own encoding
};

std::uint32_t Rf64CopyGet32(const std::string& bytes, std::uint64_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::uint64_t>(i)]);
    return value;
}

void Rf64CopyPut(std::string& bytes, std::uint64_t at, std::uint64_t value, unsigned length) {
    for (unsigned i = 0; i < length; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

std::string Rf64CopyLittleEndian(std::uint64_t value, unsigned length) {
    std::string bytes(length, '\0');
    Rf64CopyPut(bytes, 0, value, length);
    return bytes;
}

std::string Rf64CopyFileBytes(const std::string& path, std::uint64_t at, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::uint64_t Rf64CopyFileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The writer's short take, or nothing when the writer is not installed.
std::optional<TRf64CopyTake> Rf64CopyWriterTake(const TTempDir& dir, TRf64CopyWriter writer) {
    const bool sox = writer == TRf64CopyWriter::Sox16 || writer == TRf64CopyWriter::Sox24;
    const auto program = FindProgram(sox ? "sox" : "ffmpeg");
    if (!program)
        return std::nullopt;
    const std::string path = dir.File("short.wav");
    std::vector<std::string> args;
    if (sox)
        args = {"-n",
                "-r",
                "48000",
                "-c",
                writer == TRf64CopyWriter::Sox24 ? "6" : "2",
                "-b",
                writer == TRf64CopyWriter::Sox24 ? "24" : "16",
                path,
                "synth",
                "0.01",
                "sine",
                "440"};
    else
        args = {"-v",
                "error",
                "-y",
                "-f",
                "lavfi",
                "-i",
                "sine=f=440:d=0.01:r=48000",
                "-ac",
                "2",
                "-c:a",
                "pcm_s16le",
                "-rf64",
                writer == TRf64CopyWriter::FfmpegJunk ? "auto" : "never",
                path};
    if (RunTool(program->c_str(), dir, args).ExitCode != 0)
        return std::nullopt;
    const std::string bytes = Rf64CopyFileBytes(path, 0, 4096);
    TRf64CopyTake take;
    for (std::uint64_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = Rf64CopyGet32(bytes, at + 4);
        if (id == "fmt ")
            take.BlockAlign = Rf64CopyGet32(bytes, at + 20) & 0xFFFF;
        if (id == "fact")
            take.FactCountAt = at + 8;
        if (id == "data") {
            take.Header = bytes.substr(0, at + 8);
            take.DataSizeAt = at + 4;
            break;
        }
        at += 8 + size + (size & 1);
    }
    if (writer == TRf64CopyWriter::Sox24)
        take.RawFormat = "s24le";
    return take.Header.empty() || take.BlockAlign == 0 ? std::nullopt : std::optional(take);
}

// The take at its long size: the data of DataSize bytes (its RIFF and data sizes wrapped, its fact count
// the frames), LastFrames at its end and a hole before them. Returns the header as written.
std::string WriteRf64CopyLongTake(const std::string& path, const TRf64CopyTake& take, std::uint64_t dataSize,
                                  const std::string& lastFrames) {
    std::string header = take.Header;
    Rf64CopyPut(header, 4, (header.size() - 8 + dataSize) & 0xFFFFFFFF, 4);
    Rf64CopyPut(header, take.DataSizeAt, dataSize & 0xFFFFFFFF, 4);
    if (take.FactCountAt)
        Rf64CopyPut(header, *take.FactCountAt, dataSize / take.BlockAlign, 4);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    const std::uint64_t fileSize = header.size() + dataSize;
    const bool written =
        pwrite(fd, header.data(), header.size(), 0) == static_cast<ssize_t>(header.size()) &&
        ftruncate(fd, static_cast<off_t>(fileSize)) == 0 &&
        pwrite(fd, lastFrames.data(), lastFrames.size(), static_cast<off_t>(fileSize - lastFrames.size())) ==
            static_cast<ssize_t>(lastFrames.size());
    close(fd);
    EXPECT_TRUE(written);
    return header;
}

std::string Rf64CopyLastFrames(std::uint32_t blockAlign) {
    std::string frames;
    for (std::size_t i = 0; i < RF64_COPY_LAST_FRAMES * blockAlign; ++i)
        frames.push_back(static_cast<char>(0x29 + 11 * i));
    return frames;
}

TToolRun Rf64CopyEdit(const TTempDir& dir, std::vector<std::string> args,
                      const std::vector<std::string>& shim = {}) {
    args.insert(args.begin(), {"--defs", CHUNKWELL_DATA_DIR});
    TToolInput input;
    if (!shim.empty())
        input.Environment = SyncShimEnvironment(CHUNKWELL_SYNC_SHIM, shim);
    return RunTool(CHUNKWELL_EDIT_EXE, dir, args, input);
}

// The files of Folder but the output of the programs RunTool ran there.
std::set<std::string> Rf64CopyFolder(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    names.erase("stdout.txt");
    names.erase("stderr.txt");
    return names;
}

// What the tests hold a file to: its size, its first bytes and its last.
struct TRf64CopyPrint {
    std::uint64_t Size = 0;
    std::string Head;
    std::string Tail;
    bool operator==(const TRf64CopyPrint&) const = default;
};

TRf64CopyPrint Rf64CopyPrintOf(const std::string& path) {
    const std::uint64_t size = Rf64CopyFileSize(path);
    return {size, Rf64CopyFileBytes(path, 0, 512), Rf64CopyFileBytes(path, size < 512 ? 0 : size - 512, 512)};
}

struct TRf64CopyCase {
    const char* Name;
    TRf64CopyWriter Writer;
    std::uint64_t Gib;
    bool Output;            // --output NEW, FILE left as it is
    std::uint64_t Inserted; // 36 for ds64 inserted, 0 for ds64 written over the writer's JUNK
};

void PrintTo(const TRf64CopyCase& c, std::ostream* out) {
    *out << c.Name;
}

class ToRf64CopyTool : public ::testing::TestWithParam<TRf64CopyCase> {};

TEST_P(ToRf64CopyTool, WritesRf64WithEveryOtherByteAsItWas) {
    const TRf64CopyCase& c = GetParam();
    TTempDir dir;
    const std::optional<TRf64CopyTake> take = Rf64CopyWriterTake(dir, c.Writer);
    if (!take)
        GTEST_SKIP() << "the writer is not installed";
    const std::uint64_t dataSize = c.Gib * RF64_COPY_GIB / take->BlockAlign * take->BlockAlign;
    const std::string lastFrames = Rf64CopyLastFrames(take->BlockAlign);
    const std::string path = dir.File("take.wav");
    const std::string header = WriteRf64CopyLongTake(path, *take, dataSize, lastFrames);
    const TRf64CopyPrint before = Rf64CopyPrintOf(path);
    const std::string converted = c.Output ? dir.File("take.rf64.wav") : path;

    const TToolRun run = c.Output ? Rf64CopyEdit(dir, {"--to-rf64", "--output", converted, path})
                                  : Rf64CopyEdit(dir, {"--to-rf64", path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out.find(c.Inserted == 0 ? "RF64 in place:" : "RF64 by copy:"), 0u) << run.Out;
    EXPECT_NE(run.Out.find("written and read back as RF64"), std::string::npos) << run.Out;
    if (c.Output) {
        EXPECT_EQ(Rf64CopyPrintOf(path), before) << "FILE changed";
    }
    EXPECT_EQ(Rf64CopyFolder(dir.Path()).size(), c.Output ? 3u : 2u) << "a file left beside FILE";

    // The form and ds64 as planned, then the writer's chunks as it wrote them, the data's size the
    // placeholder, and the samples' last frames where they were from the end.
    const std::uint64_t riffSize = header.size() - 8 + dataSize + c.Inserted;
    std::string expected = "RF64" + std::string(4, '\xFF') + "WAVEds64";
    expected += Rf64CopyLittleEndian(c.Inserted == 0 ? Rf64CopyGet32(header, 16) : 28, 4);
    expected += Rf64CopyLittleEndian(riffSize, 8) + Rf64CopyLittleEndian(dataSize, 8);
    expected += Rf64CopyLittleEndian(dataSize / take->BlockAlign, 8) + Rf64CopyLittleEndian(0, 4);
    std::string rest = header.substr(c.Inserted == 0 ? 12 + RF64_COPY_DS64_BYTES : 12);
    Rf64CopyPut(rest, take->DataSizeAt - (header.size() - rest.size()), 0xFFFFFFFF, 4);
    expected += rest;
    EXPECT_EQ(Rf64CopyFileBytes(converted, 0, expected.size()), expected);
    EXPECT_EQ(Rf64CopyFileSize(converted), before.Size + c.Inserted);
    EXPECT_EQ(Rf64CopyFileBytes(converted, before.Size + c.Inserted - lastFrames.size(), lastFrames.size()),
              lastFrames);

    const std::uint64_t frames = dataSize / take->BlockAlign;
    const auto ffprobe = FindProgram("ffprobe");
    const auto ffmpeg = FindProgram("ffmpeg");
    ASSERT_TRUE(ffprobe && ffmpeg) << "ffmpeg reads RF64 here; it is installed with the writers";
    const TToolRun probe =
        RunTool(ffprobe->c_str(), dir,
                {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", converted});
    EXPECT_EQ(probe.Out, std::to_string(frames) + "\n") << probe.Err;
    // A seek a whole second before the end; the decoding then ends with the last frames.
    const std::string seek = std::to_string(frames / take->Rate - 1);
    const TToolRun decoded = RunTool(
        ffmpeg->c_str(), dir, {"-v", "error", "-ss", seek, "-i", converted, "-f", take->RawFormat, "-"});
    ASSERT_GE(decoded.Out.size(), lastFrames.size()) << decoded.Err;
    EXPECT_EQ(decoded.Out.substr(decoded.Out.size() - lastFrames.size()), lastFrames);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ToRf64CopyTool,
    ::testing::Values(
        TRf64CopyCase{"SoxStereoFiveGiB", TRf64CopyWriter::Sox16, 5, false, RF64_COPY_DS64_BYTES},
        TRf64CopyCase{"SoxExtensibleNineGiB", TRf64CopyWriter::Sox24, 9, false, RF64_COPY_DS64_BYTES},
        TRf64CopyCase{"FfmpegNineGiBToOutput", TRf64CopyWriter::Ffmpeg, 9, true, RF64_COPY_DS64_BYTES},
        // The JUNK room of -rf64 auto: the copy to NEW has only its headers changed.
        TRf64CopyCase{"FfmpegJunkFiveGiBToOutput", TRf64CopyWriter::FfmpegJunk, 5, true, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The samples of a 16-bit WAVE as sox, ffmpeg and Python's wave decode it; "FILE" in Args stands for it.
struct TToRiffDecoder {
    const char* Program;
    std::vector<std::string> Args;
};

const TToRiffDecoder TO_RIFF_DECODERS[] = {
    {"sox", {"FILE", "-t", "raw", "-e", "signed", "-b", "16", "-"}},
    {"ffmpeg", {"-v", "error", "-i", "FILE", "-f", "s16le", "-"}},
    {"python3",
     {"-c",
      "import sys, wave\n"
      "w = wave.open(sys.argv[1])\n"
      "sys.stdout.buffer.write(w.readframes(w.getnframes()))\n",
      "FILE"}},
};

// What the decoder made of the file; nothing when it is not installed or failed.
std::optional<std::string> ToRiffDecoded(const TTempDir& dir, const TToRiffDecoder& decoder,
                                         const std::string& path) {
    const auto program = FindProgram(decoder.Program);
    if (!program)
        return std::nullopt;
    std::vector<std::string> args = decoder.Args;
    for (std::string& arg : args)
        if (arg == "FILE")
            arg = path;
    const TToolRun run = RunTool(program->c_str(), dir, args);
    return run.ExitCode == 0 ? std::optional(run.Out) : std::nullopt;
}

// An RF64 that ffmpeg wrote with -rf64 always (and the same as BW64): --to-riff makes it RIFF, in place
// or to NEW, with only the form's ID and size, the ds64 chunk's ID and the data's size changed, and sox,
// ffmpeg and Python's wave decode its data bytes as they are.
struct TToRiffCase {
    const char* Name;
    const char* Form;
    bool Output;
};

TEST(ToRiffTool, TurnsAnRf64WhoseSizesFitIntoRiff) {
    const auto ffmpeg = FindProgram("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg writes the RF64 files";
    const TToRiffCase cases[] = {
        {"RF64 in place", "RF64", false},
        {"RF64 to NEW", "RF64", true},
        {"BW64 in place", "BW64", false},
    };
    for (const TToRiffCase& c : cases) {
        TTempDir dir;
        const std::string path = dir.File("take.wav");
        ASSERT_EQ(RunTool(ffmpeg->c_str(), dir,
                          {"-v", "error", "-f", "lavfi", "-i", "sine=f=440:d=0.5:r=48000", "-ac", "2", "-c:a",
                           "pcm_s16le", "-rf64", "always", path})
                      .ExitCode,
                  0);
        std::string original = Rf64CopyFileBytes(path, 0, 1 << 20);
        original.replace(0, 4, c.Form);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << original;
        const std::uint64_t dataAt = original.find("data");
        ASSERT_NE(dataAt, std::string::npos);
        const std::string samples = original.substr(dataAt + 8);
        ASSERT_GT(samples.size(), 90000u);

        const std::string converted = c.Output ? dir.File("take.riff.wav") : path;
        const TToolRun run = c.Output ? Rf64CopyEdit(dir, {"--to-riff", "--output", converted, path})
                                      : Rf64CopyEdit(dir, {"--to-riff", path});
        ASSERT_EQ(run.ExitCode, 0) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Out.find("written and read back as RIFF"), std::string::npos) << run.Out;
        if (c.Output) {
            EXPECT_EQ(Rf64CopyFileBytes(path, 0, 1 << 20), original) << c.Name << ": FILE changed";
        }

        std::string expected = original;
        Rf64CopyPut(expected, 0, Rf64CopyGet32("RIFF", 0), 4);
        Rf64CopyPut(expected, 4, original.size() - 8, 4);
        Rf64CopyPut(expected, 12, Rf64CopyGet32("JUNK", 0), 4);
        Rf64CopyPut(expected, dataAt + 4, samples.size(), 4);
        EXPECT_EQ(Rf64CopyFileBytes(converted, 0, 1 << 20), expected) << c.Name;

        for (const TToRiffDecoder& decoder : TO_RIFF_DECODERS) {
            const std::optional<std::string> decoded = ToRiffDecoded(dir, decoder, converted);
            EXPECT_TRUE(decoded && *decoded == samples) << c.Name << ": " << decoder.Program;
        }
    }
}

struct TRf64CopyRefusal {
    const char* Name;
    std::vector<std::string> Args; // before FILE
    const char* Why;
};

// --to-riff refuses, with nothing written: an RF64 of 5 GiB, a plain RIFF, an RF64 cut short.
TEST(ToRiffToolRefusals, NothingWrittenAndTheMessageSaysWhy) {
    TTempDir dir;
    const std::optional<TRf64CopyTake> take = Rf64CopyWriterTake(dir, TRf64CopyWriter::Sox16);
    if (!take)
        GTEST_SKIP() << "sox writes the takes";
    const std::string large = dir.File("large.wav");
    WriteRf64CopyLongTake(large, *take, 5 * RF64_COPY_GIB, Rf64CopyLastFrames(take->BlockAlign));
    const std::string cut = dir.File("cut.wav");
    ASSERT_EQ(Rf64CopyEdit(dir, {"--to-rf64", "--output", cut, large}).ExitCode, 0);
    ASSERT_EQ(truncate(cut.c_str(), 100000), 0);
    ASSERT_EQ(Rf64CopyEdit(dir, {"--to-rf64", large}).ExitCode, 0);
    const std::string riff = dir.File("riff.wav");
    WriteRf64CopyLongTake(riff, *take, 4000, Rf64CopyLastFrames(take->BlockAlign));
    const TRf64CopyRefusal refusals[] = {
        {"large.wav",
         {"--to-riff"},
         "[RF64] at 0x00000000 has a size of 5368709192 bytes, more than a 32-bit size holds"},
        {"large.wav", {"--dry-run", "--to-riff"}, "more than a 32-bit size holds"},
        {"riff.wav", {"--to-riff"}, "not an RF64 or BW64 WAVE with a ds64 chunk"},
        {"cut.wav",
         {"--to-riff", "--output", dir.File("new.wav")},
         "does not read with the size its header or ds64"},
    };
    for (const TRf64CopyRefusal& refusal : refusals) {
        const std::string path = dir.File(refusal.Name);
        const TRf64CopyPrint before = Rf64CopyPrintOf(path);
        std::vector<std::string> args = refusal.Args;
        args.push_back(path);
        const TToolRun run = Rf64CopyEdit(dir, args);
        EXPECT_EQ(run.ExitCode, 1) << refusal.Name;
        EXPECT_NE(run.Err.find(refusal.Why), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("; nothing written\n"), std::string::npos) << run.Err;
        EXPECT_EQ(Rf64CopyPrintOf(path), before) << refusal.Name;
        EXPECT_FALSE(std::filesystem::exists(dir.File("new.wav"))) << refusal.Name;
    }
    const TToolRun both = Rf64CopyEdit(dir, {"--to-rf64", "--to-riff", large});
    EXPECT_EQ(both.ExitCode, 2);
    EXPECT_EQ(both.Err.rfind("chunkwell-edit: --to-rf64 and --to-riff cannot go together\n", 0), 0u)
        << both.Err;
}

struct TRf64CopyFailure {
    const char* Name;
    TRf64CopyWriter Writer; // FfmpegJunk: in place, the others by copy
    std::vector<std::string> Shim;
    const char* Why;
};

// A write that fails, and a reading back that fails, leave FILE byte-identical: in place the old headers
// are put back, a copy never takes FILE's name; nothing is left beside FILE.
TEST(ToRf64CopyToolFailures, LeaveTheFileAsItWas) {
    const TRf64CopyFailure failures[] = {
        {"copy, its sync failing",
         TRf64CopyWriter::Sox16,
         {"CHUNKWELL_TEST_FSYNC=fail"},
         "was not written: the new version could not be written"},
        {"copy, read back failing",
         TRf64CopyWriter::Sox16,
         {"CHUNKWELL_TEST_READ_BACK=fail"},
         "was not written: the new version did not read back as planned"},
        {"named copy, read back failing",
         TRf64CopyWriter::Sox16,
         {"CHUNKWELL_TEST_READ_BACK=fail", "CHUNKWELL_TEST_NO_TMPFILE=1"},
         "was not written: the new version did not read back as planned"},
        {"in place, its sync failing",
         TRf64CopyWriter::FfmpegJunk,
         {"CHUNKWELL_TEST_FSYNC=fail"},
         "could not confirm that they reached the disk); the old headers are put back"},
        {"in place, read back failing",
         TRf64CopyWriter::FfmpegJunk,
         {"CHUNKWELL_TEST_READ_BACK=fail"},
         "does not read back as RF64 with its chunks where and as long as planned; the old headers are put "
         "back"},
    };
    for (const TRf64CopyFailure& failure : failures) {
        TTempDir dir;
        const std::optional<TRf64CopyTake> take = Rf64CopyWriterTake(dir, failure.Writer);
        if (!take)
            GTEST_SKIP() << "the writer is not installed";
        const std::string path = dir.File("take.wav");
        WriteRf64CopyLongTake(path, *take, 5 * RF64_COPY_GIB, Rf64CopyLastFrames(take->BlockAlign));
        std::filesystem::remove(dir.File("short.wav"));
        const TRf64CopyPrint before = Rf64CopyPrintOf(path);
        const TToolRun run = Rf64CopyEdit(dir, {"--to-rf64", path}, failure.Shim);
        EXPECT_EQ(run.ExitCode, 1) << failure.Name << ": " << run.Out;
        EXPECT_NE(run.Err.find(failure.Why), std::string::npos) << failure.Name << ": " << run.Err;
        EXPECT_EQ(Rf64CopyPrintOf(path), before) << failure.Name;
        EXPECT_EQ(Rf64CopyFolder(dir.Path()), std::set<std::string>{"take.wav"}) << failure.Name;
    }
}

// Ctrl+C while the copy is synced (the shim holds the sync for seconds): FILE as it was and nothing beside
// it, whether the new version was unnamed or had a temporary name that the tool removes as it stops.
TEST(ToRf64CopyToolFailures, CtrlCDuringTheCopyLeavesTheFileAsItWas) {
    for (const bool named : {false, true}) {
        TTempDir dir;
        TTempDir logs;
        const std::optional<TRf64CopyTake> take = Rf64CopyWriterTake(dir, TRf64CopyWriter::Sox16);
        if (!take)
            GTEST_SKIP() << "sox writes the takes";
        std::filesystem::remove(dir.File("short.wav"));
        const std::string path = dir.File("take.wav");
        WriteRf64CopyLongTake(path, *take, 5 * RF64_COPY_GIB, Rf64CopyLastFrames(take->BlockAlign));
        const TRf64CopyPrint before = Rf64CopyPrintOf(path);
        const std::string mark = logs.File("synced");
        std::vector<std::string> environment = SyncShimEnvironment(
            CHUNKWELL_SYNC_SHIM, {"CHUNKWELL_TEST_FSYNC=slow", "CHUNKWELL_TEST_FSYNC_MARK=" + mark,
                                  "CHUNKWELL_TEST_FSYNC_SECONDS=20"});
        if (named)
            environment.emplace_back("CHUNKWELL_TEST_NO_TMPFILE=1");
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            for (const std::string& entry : environment)
                putenv(const_cast<char*>(entry.c_str()));
            execl(CHUNKWELL_EDIT_EXE, CHUNKWELL_EDIT_EXE, "--defs", CHUNKWELL_DATA_DIR, "--to-rf64",
                  path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!std::filesystem::exists(mark) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(std::filesystem::exists(mark)) << "the copy was never synced";
        if (named) {
            EXPECT_EQ(Rf64CopyFolder(dir.Path()).size(), 2u)
                << "the named copy is beside FILE while it syncs";
        }
        kill(pid, SIGINT);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
        EXPECT_EQ(Rf64CopyPrintOf(path), before) << named;
        EXPECT_EQ(Rf64CopyFolder(dir.Path()), std::set<std::string>{"take.wav"}) << named;
    }
}

} // namespace
