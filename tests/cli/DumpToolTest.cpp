#include "ChunkBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace {

using TRun = TToolRun;

TRun RunDump(const TTempDir& dir, const std::vector<std::string>& args) {
    return RunTool(CHUNKWELL_DUMP_EXE, dir, args);
}

class DumpTool : public ::testing::Test {
protected:
    void SetUp() override {
        FDir.WriteText("RiffDef.ini", "[Containers]\nRIFF=RIFF File\nLIST=List\n"
                                      "[Chunks]\nWAVE=Wave Audio\nfmt =Format\nINFO=Info \"List\"\n");
        const auto bytes = TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("fmt ", {1, 0, 2, 0})
                               .Begin("LIST", "INFO")
                               .Chunk("IN\x01M", {'x'})
                               .End()
                               .End()
                               .Raw({0x99})
                               .Bytes();
        FFile = FDir.Write("small.wav", bytes);
    }
    std::vector<std::string> Args(std::initializer_list<std::string> options) const {
        std::vector<std::string> args(options);
        args.insert(args.end(), {"--defs", FDir.Path(), FFile});
        return args;
    }
    TTempDir FDir;
    std::string FFile;
};

// The text dump of the fixture's file and its notices, the file shown as ShownName.
std::string SmallTree(const std::string& shownName) {
    return "[" + shownName +
           "]            47 : Input File\n"
           "  0x00000000: [RIFF]            38 | [WAVE] : Wave Audio\n"
           "    0x0000000C: [fmt ]             4 | Format\n"
           "    0x00000018: [LIST]            14 | [INFO] : Info \"List\"\n"
           "      0x00000024: [IN_M]             1 | Unknown Chunk\n"
           "Chunks: 4\n"
           "Total Chunk Size: 46\n";
}
constexpr char SMALL_NOTICES[] =
    "Chunk Size Notice: The combined size of all chunks did not match the size of "
    "the input file.\n\nTotal Chunk Size = 46\nFile size = 47\n"
    "Temp Error: Main Chunk + 8 = 46 bytes\nFile size = 47\n";

TEST_F(DumpTool, PrintsTheTreeAndTheNotices) {
    const TRun run = RunDump(FDir, Args({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, SmallTree(FFile));
    EXPECT_EQ(run.Err, SMALL_NOTICES);
}

TEST_F(DumpTool, ShowsControlBytesAsDotsInTextOnly) {
    // A name of the user's definitions may hold them too: a tab, an escape.
    FDir.WriteText("RiffDef.ini", "[Chunks]\nabcd=Tab\there, \x1b[2Jcleared\n");
    FDir.WriteText("KnownChunks.ini", "[abcd]\n0=4\t1\tText\n");
    const auto bytes = TChunkBuilder().Chunk("abcd", {'\n', 'a', 0x1B, 0x7F}).Bytes();
    const std::string path = FDir.Write("two\nlines\x1b[2J.bin", bytes);
    const TRun text = RunDump(FDir, {"--defs", FDir.Path(), path});
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_EQ(text.Out, "[" + FDir.Path() +
                            "/two.lines.[2J.bin]            12 : Input File\n"
                            "  0x00000000: [abcd]             4 | Tab.here, .[2Jcleared\n"
                            "    0x00000008,04:          .a.. : Text\n"
                            "Chunks: 1\n"
                            "Total Chunk Size: 12\n");
    const TRun json = RunDump(FDir, {"--json", "--defs", FDir.Path(), path});
    EXPECT_NE(json.Out.find("\"subId\":\"\\na\\u001b\\u007f\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("two\\nlines\\u001b[2J.bin"), std::string::npos) << json.Out;
}

TEST_F(DumpTool, IndentsNoDeeperThan64LevelsAndNumbersTheLinesBelow) {
    const std::string path = FDir.Write("deep.riff", TChunkBuilder::DeepNesting(66));
    const TRun run = RunDump(FDir, {"--defs", FDir.Path(), path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = run.Out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.Out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 69u) << "the root, one line a level, count and total";
    const std::string indent64(128, ' ');
    EXPECT_EQ(lines[64].rfind(indent64 + "0x000002F4: [LIST]", 0), 0u) << lines[64];
    EXPECT_EQ(lines[65].rfind("[65] " + indent64 + "0x00000300: [LIST]", 0), 0u) << lines[65];
    EXPECT_EQ(lines[66].rfind("[66] " + indent64 + "0x0000030C: [LIST]", 0), 0u) << lines[66];
}

// A pipe cannot be read by position, so the dump scans a copy; the copy leaves nothing in $TMPDIR.
struct TPipeCase {
    const char* Name;
    const char* Arg;
    const char* ShownName;
};

class DumpToolPipe : public DumpTool, public ::testing::WithParamInterface<TPipeCase> {};

TEST_P(DumpToolPipe, ScansAllThatThePipeYields) {
    const std::string tempDir = FDir.File("tmp");
    std::filesystem::create_directory(tempDir);
    const TToolInput input{ReadAllText(FFile), {"TMPDIR=" + tempDir}};
    const TRun run = RunTool(CHUNKWELL_DUMP_EXE, FDir, {"--defs", FDir.Path(), GetParam().Arg}, input);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, SmallTree(GetParam().ShownName));
    EXPECT_EQ(run.Err, SMALL_NOTICES);
    EXPECT_TRUE(std::filesystem::is_empty(tempDir));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DumpToolPipe,
                         ::testing::Values(TPipeCase{"Dash", "-", "standard input"},
                                           TPipeCase{"DevStdin", "/dev/stdin", "/dev/stdin"}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DumpTool, ReadsAProcFileThatClaimsTheSize0) {
    const std::vector<std::string> args{"--defs", FDir.Path(), "/proc/self/cmdline"};
    std::size_t size = sizeof CHUNKWELL_DUMP_EXE;
    for (const std::string& arg : args)
        size += arg.size() + 1;
    const TRun run = RunDump(FDir, args);
    EXPECT_EQ(run.ExitCode, 0);
    const std::string sizeText = std::to_string(size);
    EXPECT_EQ(run.Out.substr(0, run.Out.find('\n')),
              "[/proc/self/cmdline] " + std::string(13 - sizeText.size(), ' ') + sizeText + " : Input File");
}

enum class TDefinitionsFault { Missing, Directory, Unreadable };

struct TDefinitionsCase {
    const char* Name;
    TDefinitionsFault Fault;
};

class DumpToolDefinitions : public DumpTool, public ::testing::WithParamInterface<TDefinitionsCase> {};

TEST_P(DumpToolDefinitions, WarnAsTheWindowDoesAndTheDumpGoesOn) {
    const std::string definitions = FDir.File("RiffDef.ini");
    switch (GetParam().Fault) {
    case TDefinitionsFault::Missing:
        std::filesystem::remove(definitions);
        break;
    case TDefinitionsFault::Directory:
        std::filesystem::remove(definitions);
        std::filesystem::create_directory(definitions);
        break;
    case TDefinitionsFault::Unreadable:
        if (geteuid() == 0)
            GTEST_SKIP() << "root reads a file without read permission";
        chmod(definitions.c_str(), 0);
        break;
    }
    const std::string warning = "File Error: The file \"RiffDef.ini\" was not found in the program "
                                "directory.\nChunk analysing will not function properly.\n";
    const TRun text = RunDump(FDir, Args({}));
    EXPECT_EQ(text.ExitCode, 0);
    EXPECT_EQ(text.Err.rfind(warning, 0), 0u) << text.Err;
    EXPECT_NE(text.Out.find("\nChunks: "), std::string::npos) << text.Out;
    const TRun json = RunDump(FDir, Args({"--json"}));
    EXPECT_EQ(json.ExitCode, 0);
    EXPECT_EQ(json.Err, warning);
    EXPECT_NE(
        json.Out.find("\"notices\":[{\"caption\":\"File Error\",\"text\":\"The file \\\"RiffDef.ini\\\""),
        std::string::npos)
        << json.Out;
}

INSTANTIATE_TEST_SUITE_P(Faults, DumpToolDefinitions,
                         ::testing::Values(TDefinitionsCase{"Missing", TDefinitionsFault::Missing},
                                           TDefinitionsCase{"Directory", TDefinitionsFault::Directory},
                                           TDefinitionsCase{"Unreadable", TDefinitionsFault::Unreadable}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DumpTool, PrintsJson) {
    const TRun run = RunDump(FDir, Args({"--json", "--no-padding"}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    const std::string file = "\"file\":\"" + FFile + "\",\"fileSize\":47,\"chunks\":[";
    EXPECT_EQ(run.Out.substr(0, file.size() + 1), "{" + file);
    EXPECT_NE(
        run.Out.find("{\"index\":3,\"level\":2,\"offset\":36,\"id\":\"IN_M\",\"size\":1,\"subId\":\"x\","
                     "\"container\":false,\"valid\":false,\"skip\":false,\"name\":\"Unknown Chunk\","
                     "\"fields\":[]}"),
        std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\"name\":\"Info \\\"List\\\"\""), std::string::npos);
    EXPECT_NE(
        run.Out.find("\"totalChunkSize\":45,\"notices\":[{\"caption\":\"Chunk Size Notice\",\"text\":\"The "
                     "combined size of all chunks did not match the size of the input file.\\r\\n\\r\\n"
                     "Total Chunk Size = 45\\r\\nFile size = 47\"},"),
        std::string::npos)
        << run.Out;
}

TEST_F(DumpTool, JsonEscapesEveryByte) {
    const auto bytes = TChunkBuilder().Chunk("abcd", {0x01, '"', 0xE9, '\\'}).Bytes();
    const std::string path = FDir.Write("odd\tname.bin", bytes);
    const TRun run = RunDump(FDir, {"--json", "--defs", FDir.Path(), path});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("\"subId\":\"\\u0001\\\"\xC3\xA9\\\\\""), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("odd\\tname.bin"), std::string::npos);
}

struct TExitCase {
    const char* Name;
    std::vector<std::string> Args;
    int ExitCode;
    const char* ErrorStart;
};

class DumpToolExit : public DumpTool, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(DumpToolExit, ReportsBadInputWithItsExitCode) {
    std::vector<std::string> args = GetParam().Args;
    for (std::string& arg : args)
        if (arg == "DIR")
            arg = FDir.Path();
    const TRun run = RunDump(FDir, args);
    EXPECT_FALSE(run.Signalled);
    EXPECT_EQ(run.ExitCode, GetParam().ExitCode);
    EXPECT_EQ(run.Out, "") << "no partial output";
    EXPECT_EQ(run.Err.rfind(GetParam().ErrorStart, 0), 0u) << run.Err;
    EXPECT_EQ(std::count(run.Err.begin(), run.Err.end(), '\n'), 1) << "one line";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DumpToolExit,
    ::testing::Values(TExitCase{"NoFile", {"--json"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"UnknownOption", {"--frobnicate", "x"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"TwoFiles", {"a", "b"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"DefsWithoutDir", {"--defs"}, 2, "usage: chunkwell-dump"},
                      TExitCase{"Missing", {"/nonexistent/file.wav"}, 1, "chunkwell-dump: cannot open"},
                      TExitCase{"Directory", {"DIR"}, 1, "chunkwell-dump: cannot open"},
                      TExitCase{
                          "Device", {"/dev/zero"}, 1, "chunkwell-dump: cannot dump '/dev/zero': a device"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(DumpToolData, ReadsTheShippedDefinitions) {
    TTempDir dir;
    const auto bytes = TChunkBuilder()
                           .Begin("RIFF", "WAVE")
                           .Chunk("fmt ", std::vector<std::uint8_t>(16, 0))
                           .Chunk("data", {})
                           .End()
                           .Bytes();
    const TRun run = RunDump(dir, {"--no-fields", "--defs", CHUNKWELL_DATA_DIR, dir.Write("a.wav", bytes)});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("    0x0000000C: [fmt ]            16 | "), std::string::npos) << run.Out;
    EXPECT_EQ(run.Out.find("Unknown Chunk"), std::string::npos) << "RIFF, WAVE, fmt and data are all named";
}

struct TToolFileCase {
    const char* Name;
    const char* File;
    bool BigEndian;
    std::vector<std::string> Lines; // each must appear as a whole line of the dump
};

class ToolMadeFiles : public ::testing::TestWithParam<TToolFileCase> {};

// Files written by sox, ffmpeg and cwebp (scripts/make-tool-fixtures.sh): the shipped layouts decode
// the values those tools were asked for.
TEST_P(ToolMadeFiles, DecodeToTheValuesTheToolWrote) {
    TTempDir dir;
    const std::string path = std::string(CHUNKWELL_TEST_DATA_DIR) + "/" + GetParam().File;
    std::vector<std::string> args{"--defs", CHUNKWELL_DATA_DIR, path};
    if (GetParam().BigEndian)
        args.insert(args.begin(), "--big-endian");
    const TRun run = RunDump(dir, args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    for (const std::string& line : GetParam().Lines)
        EXPECT_NE(run.Out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << run.Out;
}

TEST(ToolMadeFilesJson, PutsTheFieldsUnderTheirChunk) {
    TTempDir dir;
    const TRun run = RunDump(dir, {"--json", "--defs", CHUNKWELL_DATA_DIR,
                                   std::string(CHUNKWELL_TEST_DATA_DIR) + "/sox-pcm16-mono-8k.wav"});
    ASSERT_EQ(run.ExitCode, 0);
    EXPECT_NE(
        run.Out.find("\"id\":\"fmt \",\"size\":16,\"subId\":\"\\u0001\",\"container\":false,\"valid\":true,"
                     "\"skip\":false,\"name\":\"Format\",\"fields\":[{\"offset\":20,\"size\":2,\"kind\":11,"
                     "\"value\":1,\"text\":\"0x00000014,02:             1 : Format: PCM\"},{\"offset\":22,"),
        std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\"id\":\"data\",\"size\":800,"), std::string::npos);
    EXPECT_NE(run.Out.find("\"fields\":[]}]"), std::string::npos) << "data has no layout";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ToolMadeFiles,
    ::testing::Values(
        TToolFileCase{"SoxWave",
                      "sox-pcm16-mono-8k.wav",
                      false,
                      {"      0x00000014,02:             1 : Format: PCM",
                       "      0x00000016,02:             1 : Channels",
                       "      0x00000018,04:          8000 : Sample Rate (Hz)",
                       "      0x0000001C,04:         16000 : Average Bytes per Second",
                       "      0x00000020,02:             2 : Block Align (bytes per sample frame)",
                       "      0x00000022,02:            16 : Bits per Sample", "Total Chunk Size: 844"}},
        TToolFileCase{
            "FfmpegAvi",
            "ffmpeg-mjpeg-pcm.avi",
            false,
            {"        0x00000020,04:        200000 : Micro Seconds per Frame",
             "        0x00000030,04:             2 : Total Frames (first RIFF only)",
             "        0x00000038,04:             2 : Streams",
             "        0x00000040,04:            16 : Width (pixels)",
             "        0x00000044,04:             8 : Height (pixels)",
             "          0x0000006C,04:          vids : Stream Type (vids, auds, txts, mids)",
             "          0x00000070,04:          MJPG : Handler: Motion JPEG",
             "          0x00000084,04:             5 : Rate",
             "          0x0000008C,04:             2 : Length (in scale units)",
             "          0x000000B0,04:            16 : Width (pixels)",
             "          0x000000B4,04:             8 : Height (pixels, signed: negative = top-down)",
             "          0x000000BC,04:          MJPG : Compression: Motion JPEG",
             "          0x00001154,04:          auds : Stream Type (vids, auds, txts, mids)",
             "          0x0000116C,04:         11025 : Rate",
             "          0x00001194,02:             1 : Format: PCM",
             "          0x00001196,02:             2 : Channels",
             "          0x00001198,04:         11025 : Sample Rate (Hz)",
             "          0x000011A2,02:            16 : Bits per Sample"}},
        TToolFileCase{"CwebpExtended",
                      "cwebp-alpha-20x10.webp",
                      false,
                      {"      0x00000014,01:         Alpha : Flags",
                       "      0x00000018,03:            19 : Canvas Width minus 1 (pixels)",
                       "      0x0000001B,03:             9 : Canvas Height minus 1 (pixels)",
                       "Total Chunk Size: 116"}},
        TToolFileCase{"Img2webpAnimation",
                      "img2webp-anim-8x6.webp",
                      false,
                      {"      0x00000014,01:     Animation : Flags",
                       "      0x0000002A,02:             3 : Loop Count (0 = endless)",
                       "      0x0000003A,03:             7 : Frame Width minus 1",
                       "      0x0000003D,03:             5 : Frame Height minus 1",
                       "      0x00000040,03:           120 : Duration (milliseconds)"}},
        TToolFileCase{"FfmpegBroadcastWave",
                      "ffmpeg-bext.wav",
                      false,
                      {"      0x0000002C,256:     Chunkwell : Description",
                       "      0x0000012C,32:        ffmpeg : Originator",
                       "      0x0000017E,08:         12345 : Time Reference (samples since midnight)",
                       "      0x00000186,02:             1 : Version"}},
        TToolFileCase{"SoxAiff",
                      "sox-stereo-8k.aiff",
                      true,
                      {"  0x00000000: [FORM]           400 | [AIFF] : AIFF Audio",
                       "      0x00000036,02:             2 : Channels",
                       "      0x00000038,04:            80 : Sample Frames",
                       "      0x0000003C,02:            16 : Sample Size (bits)"}},
        TToolFileCase{"Sox8svx",
                      "sox-mono-8k.8svx",
                      true,
                      {"      0x00000014,04:            80 : One-Shot Samples (high octave)",
                       "      0x00000020,02:          8000 : Sample Rate (Hz)",
                       "      0x00000022,01:             1 : Octaves"}}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
