// chunkwell-dump --compare on pairs of files that tools made: the lines, the JSON and the exit status.
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

namespace {

// Compares pairs of files that differ in one known way, or not at all, and expects the tool to
// name that difference: exit status 0 without differences, 4 with some, 1 for a missing file and 2
// for a bad command line. Most pairs are a fixture and a copy changed in memory or by the edit
// tool, written to the test's temporary folder. LinesEndedByNewline splits the report so that
// whole lists of lines can be compared. It drops text after the last newline, so a report whose
// final line is not ended comes out one line short.
std::vector<std::string> LinesEndedByNewline(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(CompareTool, AFileAgainstItselfHasNoDifferences) {
    TTempDir dir;
    const TToolRun run = DumpWithShippedDefs(
        dir, {"--compare", FixturePath("ffmpeg-mjpeg-pcm.avi"), FixturePath("ffmpeg-mjpeg-pcm.avi")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "No differences.\n");
}

TEST(CompareTool, AWaveAndTheSameWaveCutShort) {
    TTempDir dir;
    std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath("sox-pcm16-mono-8k.wav"));
    // Keeps the 44 bytes of headers and 400 of the 800 bytes of samples. The stored sizes are left
    // at 836 and 800, so just the sizes as read can differ.
    bytes.resize(444);
    const std::string cut = dir.Write("cut.wav", bytes);
    const TToolRun run = DumpWithShippedDefs(dir, {"--compare", FixturePath("sox-pcm16-mono-8k.wav"), cut});
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    // The lenient reading takes the cut sizes to the end of the file; the data that are there agree.
    EXPECT_EQ(LinesEndedByNewline(run.Out),
              (std::vector<std::string>{
                  "RIFF:WAVE  0x00000000  0x00000000  size 836 -> 836 (read 836 -> 436)",
                  "RIFF:WAVE/data  0x00000024  0x00000024  size 800 -> 800 (read 800 -> 400)"}))
        << run.Out;
}

TEST(CompareTool, AnAviWithAnExtraJunkChunk) {
    TTempDir dir;
    // The insertion changes the file it is given, so it works on a copy and the fixture stays as
    // the good side of the comparison.
    const std::string path = dir.Write("junk.avi", ReadAllBytes(FixturePath("ffmpeg-mjpeg-pcm.avi")));
    // A complete chunk: the ID, the little-endian size 4 and four zero bytes, 12 bytes in all.
    // Both enclosing sizes in the expected lines grow by that: 28916 to 28928 and 8892 to 8904.
    const std::string junk = dir.Write("junk.chunk", {'J', 'U', 'N', 'K', 4, 0, 0, 0, 0, 0, 0, 0});
    ASSERT_EQ(EditWithShippedDefs(dir, {path, "0x18", "--insert-after", junk}).ExitCode, 0);
    const TToolRun run = DumpWithShippedDefs(dir, {"--compare", FixturePath("ffmpeg-mjpeg-pcm.avi"), path});
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    // The chunks behind the new one all move by 12 bytes, yet the list has no lines for them: a
    // changed offset alone is no difference. The dash stands for the place the extra chunk lacks
    // in the first file.
    EXPECT_EQ(LinesEndedByNewline(run.Out),
              (std::vector<std::string>{
                  "RIFF:AVI   0x00000000  0x00000000  size 28916 -> 28928",
                  "RIFF:AVI /LIST:hdrl  0x0000000C  0x0000000C  size 8892 -> 8904",
                  "RIFF:AVI /LIST:hdrl/JUNK  -  0x00000058  extra",
              }))
        << run.Out;
}

TEST(CompareTool, AnAiffWithAnotherSampleRate) {
    TTempDir dir;
    std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath("sox-stereo-8k.aiff"));
    // The 80-bit sample rate of COMM at 0x3E: 8000 Hz has the exponent 0x400B, 16000 Hz 0x400C.
    ASSERT_EQ(bytes[0x3F], 0x0B);
    // One more in the exponent doubles the rate while the mantissa stays the same.
    bytes[0x3F] = 0x0C;
    const std::string path = dir.Write("rate.aiff", bytes);
    const TToolRun run = DumpWithShippedDefs(dir, {"--compare", FixturePath("sox-stereo-8k.aiff"), path});
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    // One changed byte gives two lines, one for the raw data and one for the decoded field. Byte 9
    // counts from the chunk's data: 0x2E + 8 + 9 = 0x3F.
    EXPECT_EQ(LinesEndedByNewline(run.Out),
              (std::vector<std::string>{
                  "FORM:AIFF/COMM  0x0000002E  0x0000002E  data differ from byte 9",
                  "FORM:AIFF/COMM  0x0000002E  0x0000002E  field \"Sample Rate (Hz)\" 8000 -> 16000",
              }))
        << run.Out;
}

// A field that repeats is named as the tree names it, with its repeat and number.
TEST(CompareTool, ACuePointMovedIsNamedByItsNumber) {
    TTempDir dir;
    // Builds the fixture with a cue chunk of three points appended: a count of 4 bytes and three
    // points of 24 bytes, 76 bytes in all. The first two points stay at 100 and 200, so two files
    // built this way differ only in the third.
    const auto cued = [](std::uint32_t thirdPosition) {
        std::vector<std::uint8_t> cue = {3, 0, 0, 0};
        for (std::uint32_t point = 1; point <= 3; ++point) {
            const std::uint32_t position = point == 3 ? thirdPosition : point * 100;
            // The position is stored twice, as the second and the last word, so a moved cue
            // changes both.
            const std::uint32_t words[] = {point, position, 0x61746164, 0, 0, position};
            for (const std::uint32_t word : words)
                for (int byte = 0; byte < 4; ++byte)
                    cue.push_back(static_cast<std::uint8_t>(word >> (8 * byte)));
        }
        std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath("sox-pcm16-mono-8k.wav"));
        // Must be computed before the chunk is appended, while bytes still has the fixture's
        // length. The 8 taken off is the RIFF header, which the form size leaves out; the 8 added
        // is the new chunk's header: 844 - 8 + 8 + 76 = 920.
        const std::uint32_t riff = static_cast<std::uint32_t>(bytes.size() - 8 + 8 + cue.size());
        for (int byte = 0; byte < 4; ++byte)
            bytes[4 + byte] = static_cast<std::uint8_t>(riff >> (8 * byte));
        // The size fits in its low byte because 76 is below 256; more than ten points would need
        // the second byte as well. The size is even, so no padding byte follows.
        bytes.insert(bytes.end(), {'c', 'u', 'e', ' ', static_cast<std::uint8_t>(cue.size()), 0, 0, 0});
        bytes.insert(bytes.end(), cue.begin(), cue.end());
        return bytes;
    };
    const std::string good = dir.Write("good.wav", cued(300));
    const std::string moved = dir.Write("moved.wav", cued(350));
    const TToolRun run = DumpWithShippedDefs(dir, {"--compare", good, moved});
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    // Searches for this one line instead of comparing the whole report, since the second copy of
    // the position differs too.
    EXPECT_NE(run.Out.find("field \"Cue Point 3: Position (sample frame)\" 300 -> 350"), std::string::npos)
        << run.Out;
}

// ffmpeg and sox write the same audio with other chunks around it: the data agree, the chunks differ.
TEST(CompareTool, FfmpegAndSoxWavesOfTheSameAudio) {
    const auto sox = FindProgram("sox");
    const auto ffmpeg = FindProgram("ffmpeg");
    if (!sox || !ffmpeg)
        GTEST_SKIP() << "sox and ffmpeg are needed (scripts/install-deps.sh installs them)";
    TTempDir dir;
    const std::string bySox = dir.File("sox.wav");
    const std::string byFfmpeg = dir.File("ffmpeg.wav");
    ASSERT_EQ(RunTool(sox->c_str(), dir,
                      {"-n", "-r", "8000", "-b", "16", "-c", "1", bySox, "synth", "0.1", "sine", "440"})
                  .ExitCode,
              0);
    // Encoding to 16-bit PCM again, the format sox wrote, keeps the sample bytes unchanged, which
    // the last expectation of this test depends on.
    ASSERT_EQ(
        RunTool(ffmpeg->c_str(), dir, {"-v", "error", "-nostdin", "-i", bySox, "-c:a", "pcm_s16le", byFfmpeg})
            .ExitCode,
        0);
    const TToolRun run = DumpWithShippedDefs(dir, {"--json", "--compare", bySox, byFfmpeg});
    EXPECT_EQ(run.ExitCode, 4) << run.Err;
    EXPECT_NE(run.Out.find("\"differences\":["), std::string::npos) << run.Out;
    // ffmpeg adds its INFO list; no data chunk's bytes differ.
    EXPECT_NE(run.Out.find("{\"path\":\"RIFF:WAVE/LIST:INFO\",\"kind\":\"extra\",\"goodOffset\":null"),
              std::string::npos)
        << run.Out;
    EXPECT_EQ(run.Out.find("\"path\":\"RIFF:WAVE/data\",\"kind\":\"data\""), std::string::npos) << run.Out;
}

TEST(CompareTool, ErrorsAndBadCommandLines) {
    TTempDir dir;
    const TToolRun missing =
        DumpWithShippedDefs(dir, {"--compare", dir.File("none.wav"), FixturePath("sox-pcm16-mono-8k.wav")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_NE(missing.Err.find("none.wav"), std::string::npos) << missing.Err;
    // An error leaves standard output empty, so a script does not take half a report for a result.
    EXPECT_EQ(missing.Out, "");
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--compare", FixturePath("sox-pcm16-mono-8k.wav")}).ExitCode, 2);
    // Two files are given here, so the status 2 comes from joining --check with --compare and not
    // from a missing argument.
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", "--compare", FixturePath("sox-pcm16-mono-8k.wav"),
                                        FixturePath("sox-pcm16-mono-8k.wav")})
                  .ExitCode,
              2);
}

} // namespace
