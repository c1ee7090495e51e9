// Recordings whose writer stopped before it set its sizes, as make-unclosed-recordings.py writes them:
// the samples after the main form are told as samples of its data chunk, mended into it so that the
// decoders read every frame of the intact original, and never cut as trailing bytes. Zero fill and tags
// after a whole recording are still trailing bytes, and cut.
#include "ChunkBuilder.h"
#include "Decoders.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t DATA_SIZE_AT = 40; // the writers put fmt's 16 bytes first: data's size follows

// The recordings, made in a folder of their own once for the whole test program.
const TTempDir& Recordings() {
    static const TTempDir dir;
    static const bool made = RunFixtureScript("make-unclosed-recordings.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

std::string Recording(const std::string& name) {
    return Recordings().File("out/" + name + ".wav");
}

// sox's reading of a file in the samples' own encoding, or nothing without sox.
std::optional<std::string> SoxSamples(const TTempDir& dir, const std::string& path) {
    const auto sox = FindProgram("sox");
    if (!sox)
        return std::nullopt;
    const TToolRun run = RunTool(sox->c_str(), dir, {path, "-t", "raw", "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return run.Out;
}

class UnclosedRecording : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!FindProgram("python3"))
            GTEST_SKIP() << "python3 is not installed";
        Broken = ReadAllBytes(Recording(GetParam()));
        ASSERT_FALSE(Broken.empty());
        // The samples after the size the header kept.
        After = Broken.size() - 44 - LittleEndian32At(Broken, DATA_SIZE_AT);
        ASSERT_GT(After, 0U);
    }

    TTempDir Dir;
    std::vector<std::uint8_t> Broken;
    std::size_t After = 0;
};

TEST_P(UnclosedRecording, CheckTellsTheSamplesAfterTheSize) {
    const TToolRun check = DumpWithShippedDefs(Dir, {"--check", Recording(GetParam())});
    EXPECT_EQ(check.ExitCode, 3); // problems found
    const std::string line = "0x00000024: [data] continues past its size: " + std::to_string(After) +
                             " bytes of samples after it, should be " + std::to_string(Broken.size() - 44) +
                             "\n";
    EXPECT_NE(check.Out.find(line), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find("after the last chunk"), std::string::npos) << check.Out;
}

TEST_P(UnclosedRecording, MendReadsEveryFrameOfTheOriginal) {
    const std::string path = Dir.Write("mended.wav", Broken);
    const TToolRun mend = EditWithShippedDefs(Dir, {"--mend-sizes", path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    const std::string intact = Recording(GetParam() + "-intact");
    // Only the two sizes change: the samples stay as the writer left them.
    const std::vector<std::uint8_t> mended = ReadAllBytes(path);
    ASSERT_EQ(mended.size(), Broken.size());
    for (std::size_t at = 0; at < mended.size(); ++at) {
        const bool sizeField = (at >= 4 && at < 8) || (at >= DATA_SIZE_AT && at < DATA_SIZE_AT + 4);
        if (!sizeField) {
            ASSERT_EQ(mended[at], Broken[at]) << "at " << at;
        }
    }
    EXPECT_EQ(DumpWithShippedDefs(Dir, {"--check", path}).Out.find("continues"), std::string::npos);
    const auto sox = SoxSamples(Dir, path);
    if (!sox)
        GTEST_SKIP() << "sox is not installed";
    EXPECT_TRUE(*sox == *SoxSamples(Dir, intact)) << "sox reads " << sox->size() << " bytes";
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        if (!Opens(decoder, path))
            continue;
        const std::optional<std::string> original = decoder.Decode(Dir, intact);
        // Python's wave reads no float samples; sox dithers them down to 16 bits, differently each time.
        if (!original || decoder.Decode(Dir, intact) != original)
            continue;
        const std::optional<std::string> read = decoder.Decode(Dir, path);
        ASSERT_TRUE(read) << decoder.Name;
        EXPECT_TRUE(*read == *original)
            << decoder.Name << " reads " << read->size() << " bytes of " << original->size();
    }
}

TEST_P(UnclosedRecording, CutTrailingBytesRefusesToDeleteTheSamples) {
    const std::string path = Dir.Write("cut.wav", Broken);
    const TToolRun cut = EditWithShippedDefs(Dir, {path, "--cut-trailing"});
    EXPECT_EQ(cut.ExitCode, 1);
    EXPECT_NE(cut.Err.find("would delete " + std::to_string(After) + " bytes of samples"), std::string::npos)
        << cut.Err;
    EXPECT_NE(cut.Err.find("nothing written"), std::string::npos) << cut.Err;
    EXPECT_TRUE(ReadAllBytes(path) == Broken);
}

INSTANTIATE_TEST_SUITE_P(Writers, UnclosedRecording, ::testing::Values("wave16", "wave8-odd", "float32"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST(UnclosedRecording, OddSamplesLeaveOnlyThePadByteMissing) {
    if (!FindProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TTempDir dir;
    const std::string path = dir.Write("mended.wav", ReadAllBytes(Recording("wave8-odd")));
    ASSERT_EQ(EditWithShippedDefs(dir, {"--mend-sizes", path}).ExitCode, 0);
    // As the writer's own finished file: the odd data ends the file, without its pad byte, which the
    // problem names at the chunk's own offset.
    EXPECT_TRUE(ReadAllBytes(path) == ReadAllBytes(Recording("wave8-odd-intact")));
    EXPECT_EQ(
        DumpWithShippedDefs(dir, {"--check", path}).Out,
        "0x00000024: [data] odd size 25001 and no pad byte before the end of the chunk around it or the "
        "file\n");
}

struct TTrailer {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
};

void PrintTo(const TTrailer& trailer, std::ostream* out) {
    *out << trailer.Name;
}

std::vector<TTrailer> Trailers() {
    std::vector<std::uint8_t> id3v1(128, 0);
    id3v1[0] = 'T';
    id3v1[1] = 'A';
    id3v1[2] = 'G';
    const std::string title = "A title";
    std::copy(title.begin(), title.end(), id3v1.begin() + 3);
    std::vector<std::uint8_t> id3v2{'I', 'D', '3', 4, 0, 0, 0, 0, 0, 10};
    id3v2.resize(20, 0);
    return {{"ZeroFill", std::vector<std::uint8_t>(4096, 0)}, {"Id3v1", id3v1}, {"Id3v2", id3v2}};
}

class TrailerAfterARecording : public ::testing::TestWithParam<TTrailer> {};

// A whole recording ends with its data: what follows the form is reported and cut as before.
TEST_P(TrailerAfterARecording, IsReportedAndCut) {
    if (!FindProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    TTempDir dir;
    const std::vector<std::uint8_t> intact = ReadAllBytes(Recording("wave16-intact"));
    std::vector<std::uint8_t> bytes = intact;
    bytes.insert(bytes.end(), GetParam().Bytes.begin(), GetParam().Bytes.end());
    const std::string path = dir.Write("trailed.wav", bytes);
    const TToolRun check = DumpWithShippedDefs(dir, {"--check", path});
    EXPECT_EQ(check.Out.find("continues"), std::string::npos) << check.Out;
    EXPECT_TRUE(check.Out.find("after the last chunk form no chunk") != std::string::npos ||
                check.Out.find("after the main form") != std::string::npos)
        << check.Out;
    const TToolRun cut = EditWithShippedDefs(dir, {path, "--cut-trailing"});
    EXPECT_EQ(cut.ExitCode, 0) << cut.Err;
    EXPECT_TRUE(ReadAllBytes(path) == intact);
}

INSTANTIATE_TEST_SUITE_P(Trailers, TrailerAfterARecording, ::testing::ValuesIn(Trailers()),
                         [](const ::testing::TestParamInfo<TTrailer>& info) { return info.param.Name; });

} // namespace
