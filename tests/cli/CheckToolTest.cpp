// chunkwell-dump --check: the problems of a file, one line each or as a JSON array, and the exit status
// that tells a script whether there were any.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace {

TToolRun RunCheck(const TTempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--check", "--defs", CHUNKWELL_DATA_DIR});
    return RunTool(CHUNKWELL_DUMP_EXE, dir, args);
}

// A WAVE file whose fmt chunk contradicts itself (2 channels of 16 bits: block align 4, byte rate
// 32000) and whose form size counts two bytes too many.
std::vector<std::uint8_t> FaultyWave() {
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE").Header("fmt ", 16).U16(1).U16(2).U32(8000).U32(999).U16(3).U16(16);
    std::vector<std::uint8_t> bytes = b.Chunk("data", std::vector<std::uint8_t>(8, 0)).End().Bytes();
    bytes[4] += 2;
    return bytes;
}

constexpr char FAULTY_WAVE_REPORT[] =
    "0x00000000: [RIFF] form size 46 is not the file size minus 8, should be 44\n"
    "0x0000001C: [fmt ] byte rate 999 is not sample rate 8000 * block align 4 (channels 2 * bytes per "
    "sample 2), should be 32000\n"
    "0x00000020: [fmt ] block align 3 is not channels 2 * bytes per sample 2, should be 4\n";

TEST(CheckTool, PrintsOneLinePerProblemAndExits3) {
    TTempDir dir;
    const TToolRun run = RunCheck(dir, {dir.Write("faulty.wav", FaultyWave())});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Out, FAULTY_WAVE_REPORT);
}

TEST(CheckTool, JsonGainsTheProblemsOnlyWithCheck) {
    TTempDir dir;
    const std::string path = dir.Write("faulty.wav", FaultyWave());
    const TToolRun run = RunCheck(dir, {"--json", path});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_NE(
        run.Out.find(
            "\"problems\":[\n"
            "{\"offset\":0,\"id\":\"RIFF\",\"kind\":\"form-size\",\"text\":\"form size 46 is not the file "
            "size minus 8, should be 44\",\"found\":46,\"chunk\":0,\"expectedSize\":44},\n"
            "{\"offset\":28,\"id\":\"fmt \",\"kind\":\"byte-rate\",\"text\":\"byte rate 999 is not sample "
            "rate 8000 * block align 4 (channels 2 * bytes per sample 2), should be 32000\",\"found\":999,"
            "\"chunk\":1,\"expectedValue\":32000},\n"
            "{\"offset\":32,\"id\":\"fmt \",\"kind\":\"block-align\",\"text\":\"block align 3 is not "
            "channels 2 * bytes per sample 2, should be "
            "4\",\"found\":3,\"chunk\":1,\"expectedValue\":4}]}\n"),
        std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.rfind("{\"file\":", 0), 0u) << "the chunks come first, as without --check";

    const TToolRun plain = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--json", "--defs", CHUNKWELL_DATA_DIR, path});
    EXPECT_EQ(plain.ExitCode, 0);
    EXPECT_EQ(plain.Out.find("problems"), std::string::npos);
    EXPECT_EQ(run.Out.substr(0, run.Out.find(",\n\"problems\"")) + "}\n", plain.Out);
}

TEST(CheckTool, AnEmptyArrayAndExit0WithoutProblems) {
    TTempDir dir;
    const TToolRun run = RunCheck(dir, {"--json", FixturePath("sox-pcm16-mono-8k.wav")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_NE(run.Out.find("\"problems\":[]}\n"), std::string::npos) << run.Out;
}

TEST(CheckTool, BadInputKeepsItsExitStatus) {
    TTempDir dir;
    EXPECT_EQ(RunCheck(dir, {dir.File("missing.wav")}).ExitCode, 1);
    EXPECT_EQ(RunCheck(dir, {}).ExitCode, 2);
}

// What the tool-made files of tests/data really have wrong: sizes that streaming writers leave as
// placeholders, and a copy cut short. Every other file there must report nothing.
const std::map<std::string, std::string>& BrokenFixtures() {
    static const std::map<std::string, std::string> reports{
        {"ffmpeg-pipe-mjpeg-pcm.avi",
         "0x00000000: [RIFF] form size 0xFFFFFFFF is a placeholder, not the file size minus 8, should be "
         "5200\n"
         "0x00000000: [RIFF] AVI of 3 frames has no idx1: players show no duration and seek slowly; rebuild "
         "the index\n"
         "0x00000030: [avih] avih total frames is 0, not the count of the frames found, should be 1\n"
         "0x0000008C: [strh] strh length of stream 0 is 1073741824, not the count of the frames found, "
         "should "
         "be 1\n"
         "0x00000154: [strh] strh length of stream 1 is 1073741824, not the count of the frames found, "
         "should "
         "be 1600\n"
         "0x00000584: [LIST] size 0xFFFFFFFF is a placeholder its writer did not fill in, should be 3788\n"},
        {"ffmpeg-pipe-mono-8k.aiff",
         "0x00000000: [FORM] form size 0 is a placeholder, not the file size minus 8, should be 206\n"
         "0x00000016: [COMM] numSampleFrames 0 does not match the 80 frames of [SSND], should be 80\n"
         "0x00000026: [SSND] size 0 is a placeholder its writer did not fill in, "
         "should be 168\n"},
        {"ffmpeg-pipe-pcm16-8k.wav",
         "0x00000000: [RIFF] form size 0xFFFFFFFF is a placeholder, not the file size minus 8, should be "
         "356\n"
         "0x00000024: [data] size 0xFFFFFFFF is a placeholder its writer did not fill in, should be 320\n"},
        {"ffmpeg-pipe-rf64-pcm16-8k.wav",
         "0x00000014: [ds64] ds64 riffSize 0 disagrees with the file, should be 232\n"
         "0x0000001C: [ds64] ds64 dataSize 0 disagrees with the file, should be "
         "160\n"
         "0x00000024: [ds64] ds64 sampleCount 0 does not match the 80 frames of [data], should be 80\n"},
        {"ffmpeg-truncated-stereo-8k.wav",
         "0x00000000: [RIFF] form size 1636 is not the file size minus 8, should be 436\n"
         "0x00000024: [data] size 1600 runs past the end of the file, should be 400\n"},
    };
    return reports;
}

TEST(CheckTool, ToolMadeFilesReportWhatTheyHaveWrong) {
    TTempDir dir;
    std::size_t broken = 0;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir())) {
        if (!entry.is_regular_file())
            continue;
        const std::string name = entry.path().filename().string();
        const auto report = BrokenFixtures().find(name);
        broken += report != BrokenFixtures().end();
        const TToolRun run = RunCheck(dir, {entry.path().string()});
        EXPECT_EQ(run.ExitCode, report == BrokenFixtures().end() ? 0 : 3) << name;
        EXPECT_EQ(run.Out, report == BrokenFixtures().end() ? "No problems found.\n" : report->second)
            << name;
    }
    EXPECT_EQ(broken, BrokenFixtures().size()) << "a broken fixture is missing from tests/data";
}

} // namespace
