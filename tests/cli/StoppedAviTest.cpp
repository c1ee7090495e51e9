// An AVI whose recording stopped: RIFF and LIST movi sizes left at 0 and no idx1. The list runs to the end
// of the file, its frames are its children, and the mend writes only the two sizes, never over a frame.
#include "ChunkBuilder.h"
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

void ZeroSizeField(std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + 4), 0);
}

std::size_t OffsetOfText(const std::vector<std::uint8_t>& bytes, const std::string& text) {
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) -
                                    bytes.begin());
}

// ffmpeg's frame by frame checksums of every stream, or nothing without ffmpeg.
std::optional<std::string> FfmpegFrameSums(const TTempDir& dir, const std::string& path) {
    const auto ffmpeg = FindProgram("ffmpeg");
    if (!ffmpeg)
        return std::nullopt;
    const TToolRun run =
        RunTool(ffmpeg->c_str(), dir, {"-v", "error", "-nostdin", "-i", path, "-f", "framemd5", "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    // The header lines name the input file.
    std::string sums;
    std::size_t at = 0;
    while (at < run.Out.size()) {
        const std::size_t end = std::min(run.Out.find('\n', at), run.Out.size());
        if (run.Out[at] != '#')
            sums += run.Out.substr(at, end - at + 1);
        at = end + 1;
    }
    return sums;
}

std::size_t FrameLineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class StoppedAvi : public ::testing::Test {
protected:
    void SetUp() override {
        Intact = ReadAllBytes(FixturePath("ffmpeg-mjpeg-pcm.avi"));
        ASSERT_FALSE(Intact.empty());
        const std::size_t index = OffsetOfText(Intact, "idx1");
        MoviSizeAt = OffsetOfText(Intact, "movi") - 4;
        ASSERT_LT(index, Intact.size());
        Broken.assign(Intact.begin(), Intact.begin() + static_cast<std::ptrdiff_t>(index));
        ZeroSizeField(Broken, 4);
        ZeroSizeField(Broken, MoviSizeAt);
        // The intact file up to the same cut, with its own sizes: the frames a player finds there.
        Cut.assign(Intact.begin(), Intact.begin() + static_cast<std::ptrdiff_t>(index));
    }

    TTempDir Dir;
    std::vector<std::uint8_t> Intact;
    std::vector<std::uint8_t> Broken;
    std::vector<std::uint8_t> Cut;
    std::size_t MoviSizeAt = 0;
};

TEST_F(StoppedAvi, CheckProposesTheListsTrueSize) {
    const TToolRun check = DumpWithShippedDefs(Dir, {"--check", Dir.Write("stopped.avi", Broken)});
    EXPECT_EQ(check.ExitCode, 3) << check.Out;
    EXPECT_NE(check.Out.find("[LIST] size 0 is a placeholder"), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find("[movi]"), std::string::npos) << check.Out;
    const std::string proposed = std::to_string(Broken.size() - MoviSizeAt - 4);
    EXPECT_NE(check.Out.find("should be " + proposed), std::string::npos) << check.Out;
}

TEST_F(StoppedAvi, MendWritesOnlyTheSizesAndKeepsEveryFrame) {
    const std::string path = Dir.Write("mended.avi", Broken);
    const std::optional<std::string> before = FfmpegFrameSums(Dir, path);
    const TToolRun mend = EditWithShippedDefs(Dir, {"--mend-sizes", path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    const std::vector<std::uint8_t> mended = ReadAllBytes(path);
    ASSERT_EQ(mended.size(), Broken.size());
    for (std::size_t at = 0; at < mended.size(); ++at) {
        const bool sizeField = (at >= 4 && at < 8) || (at >= MoviSizeAt && at < MoviSizeAt + 4);
        if (!sizeField) {
            ASSERT_EQ(mended[at], Broken[at]) << "at " << at;
        }
    }
    EXPECT_EQ(LittleEndian32At(mended, MoviSizeAt), mended.size() - MoviSizeAt - 4);
    EXPECT_EQ(LittleEndian32At(mended, 4), mended.size() - 8);
    EXPECT_EQ(DumpWithShippedDefs(Dir, {"--check", path}).Out.find("movi"), std::string::npos);
    if (!before)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::optional<std::string> after = FfmpegFrameSums(Dir, path);
    const std::optional<std::string> cut = FfmpegFrameSums(Dir, Dir.Write("cut.avi", Cut));
    ASSERT_TRUE(after && cut);
    EXPECT_GT(FrameLineCount(*cut), 2U);
    EXPECT_EQ(*after, *before);
    EXPECT_EQ(*after, *cut);
}

// A writer that wrote its index and never came back to set the list's size: the list ends where the
// index begins, and the mend gives back the writer's file, the index kept.
TEST_F(StoppedAvi, ListOfSizeZeroEndsAtTheIndex) {
    std::vector<std::uint8_t> unset = Intact;
    ZeroSizeField(unset, MoviSizeAt);
    const std::string path = Dir.Write("unset.avi", unset);
    const TToolRun check = DumpWithShippedDefs(Dir, {"--check", path});
    const std::string proposed = std::to_string(LittleEndian32At(Intact, MoviSizeAt));
    EXPECT_NE(
        check.Out.find("[LIST] size 0 is a placeholder its writer did not fill in, should be " + proposed),
        std::string::npos)
        << check.Out;
    ASSERT_EQ(EditWithShippedDefs(Dir, {"--mend-sizes", path}).ExitCode, 0);
    EXPECT_TRUE(ReadAllBytes(path) == Intact);
}

} // namespace
