#include "ChunkBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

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

TEST_F(DumpTool, PrintsTheTreeAndTheNotices) {
    const TRun run = RunDump(FDir, Args({}));
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "[" + FFile +
                           "]            47 : Input File\n"
                           "  0x00000000: [RIFF]            38 | [WAVE] : Wave Audio\n"
                           "    0x0000000C: [fmt ]             4 | Format\n"
                           "    0x00000018: [LIST]            14 | [INFO] : Info \"List\"\n"
                           "      0x00000024: [IN_M]             1 | Unknown Chunk\n"
                           "Chunks: 4\n"
                           "Total Chunk Size: 46\n");
    EXPECT_EQ(run.Err,
              "Chunk Size Notice: The combined size of all chunks did not match the size of the input "
              "file.\n\nTotal Chunk Size = 46\nFile size = 47\n"
              "Temp Error: Main Chunk + 8 = 46 bytes\nFile size = 47\n");
}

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
                      TExitCase{"Directory", {"DIR"}, 1, "chunkwell-dump: cannot open"}),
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
        TToolFileCase{
            "CwebpExtended",
            "cwebp-alpha-20x10.webp",
            false,
            {"      0x00000014,01:            16 : Flags (0x20 ICC, 0x10 alpha, 8 Exif, 4 XMP, 2 animation)",
             "      0x00000018,03:            19 : Canvas Width minus 1 (pixels)",
             "      0x0000001B,03:             9 : Canvas Height minus 1 (pixels)", "Total Chunk Size: 116"}},
        TToolFileCase{
            "Img2webpAnimation",
            "img2webp-anim-8x6.webp",
            false,
            {"      0x00000014,01:             2 : Flags (0x20 ICC, 0x10 alpha, 8 Exif, 4 XMP, 2 animation)",
             "      0x0000002A,02:             3 : Loop Count (0 = endless)",
             "      0x0000003A,03:             7 : Frame Width minus 1",
             "      0x0000003D,03:             5 : Frame Height minus 1",
             "      0x00000040,03:           120 : Duration (milliseconds)"}},
        TToolFileCase{"FfmpegBroadcastWave",
                      "ffmpeg-bext.wav",
                      false,
                      {"      0x0000002C,128:          Chun : Description, bytes 1-128",
                       "      0x0000012C,32:          ffmp : Originator",
                       "      0x0000017E,04:         12345 : Time Reference, Low (samples since midnight)",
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
