// AVIs whose first bytes are gone, as make-rebuild-forms.py writes them with ffmpeg (MJPEG and PCM),
// rebuilt with --rebuild-from from a sibling of the same writer and settings: the sibling's hdrl, the
// chunks the broken file still holds whole before its frames, and its frame chunks from the first that
// survived whole in a new movi list with no index; ffmpeg decodes the pictures and the sound the broken
// file holds as it decodes them from the intact original.
#include "Decoders.h"
#include "RebuildRun.h"
#include "TailDecoding.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string AviRebuildPath(const std::string& name) {
    return RebuildFormFiles().File("out/" + name + ".avi");
}

std::uint32_t AviLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

struct TAviChunkSeen {
    std::string Id; // a list's ID and type: "LIST hdrl"
    std::size_t Offset = 0;
    std::uint32_t Size = 0;
    [[nodiscard]] std::size_t End() const { return Offset + 8 + Size + Size % 2; }
};

std::string AviIdAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// The chunks of a level from At to End, each by its own size.
std::vector<TAviChunkSeen> AviChunks(const std::vector<std::uint8_t>& avi, std::size_t at, std::size_t end) {
    std::vector<TAviChunkSeen> chunks;
    while (at + 8 <= end) {
        std::string id = AviIdAt(avi, at);
        if (id == "LIST")
            id += " " + AviIdAt(avi, at + 8);
        chunks.push_back({id, at, AviLe32(avi, at + 4)});
        at = chunks.back().End();
    }
    return chunks;
}

const TAviChunkSeen* AviFind(const std::vector<TAviChunkSeen>& chunks, const std::string& id) {
    const auto found =
        std::find_if(chunks.begin(), chunks.end(), [&id](const TAviChunkSeen& c) { return c.Id == id; });
    return found == chunks.end() ? nullptr : &*found;
}

std::vector<std::uint8_t> AviBytes(const std::vector<std::uint8_t>& avi, std::size_t from, std::size_t to) {
    return {avi.begin() + static_cast<std::ptrdiff_t>(from), avi.begin() + static_cast<std::ptrdiff_t>(to)};
}

// ffmpeg's checksum of each picture it decodes.
std::optional<std::vector<std::string>> AviPictureSums(const TTempDir& dir, const std::string& path) {
    const auto ffmpeg = FindProgram("ffmpeg");
    if (!ffmpeg)
        return std::nullopt;
    const TToolRun run = RunTool(
        ffmpeg->c_str(), dir, {"-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-f", "framemd5", "-"});
    if (run.ExitCode != 0)
        return std::nullopt;
    std::vector<std::string> sums;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            sums.push_back(line.substr(line.rfind(',') + 1));
    return sums;
}

struct TAviRebuildCase {
    const char* Damage; // "zeroed" or "random"
    std::size_t Count;  // the bytes destroyed at the start
    std::vector<const char*> Plan;
};

void PrintTo(const TAviRebuildCase& c, std::ostream* out) {
    *out << c.Damage << " " << c.Count;
}

std::vector<TAviRebuildCase> AviRebuildCases() {
    // The movi list header survives 512 and 4096 bytes destroyed, and the JUNK before it is kept.
    const char* junkKept = "  kept of FILE: [JUNK] at 0x000022D0 (1016 bytes)\n";
    const char* afterMovi = ", after the movi list header that survived at 0x000026D0\n";
    return {
        {"zeroed",
         512,
         {junkKept, afterMovi, "  partly destroyed, left out: [LIST] at 0x0000000C (8892 bytes)\n"}},
        {"zeroed", 4096, {junkKept, afterMovi}},
        {"random",
         512,
         {junkKept, afterMovi,
          "  destroyed: bytes of no one value from the start, up to the chunk header that survived at "
          "0x000022D0\n"}},
        // Past the movi list header and into its frames: from the first frame chunk whole after the zeros.
        {"zeroed",
         12288,
         {"  from GOOD: [JUNK] at 0x000022D0 (1016 bytes)\n",
          ", the first frame chunk after the destroyed region whose chain of frames walks on\n"}},
    };
}

class RebuildFromAvi : public ::testing::TestWithParam<TAviRebuildCase> {
protected:
    void SetUp() override {
        if (!FindProgram("python3") || !FindProgram("ffmpeg"))
            GTEST_SKIP() << "python3 and ffmpeg make the files";
    }

    TTempDir Dir;
};

TEST_P(RebuildFromAvi, TakesTheGoodFilesHeaderListAndTheFramesHeldThatFfmpegDecodes) {
    const TAviRebuildCase& c = GetParam();
    const std::string intactPath = AviRebuildPath("ffmpeg-avi-intact");
    const std::string goodPath = AviRebuildPath("ffmpeg-avi-sibling");
    std::string brokenName = std::string("ffmpeg-avi-") + c.Damage;
    brokenName += "-" + std::to_string(c.Count);
    const std::string brokenPath = AviRebuildPath(brokenName);
    const std::vector<std::uint8_t> intact = ReadAllBytes(intactPath);
    const std::vector<std::uint8_t> good = ReadAllBytes(goodPath);
    const std::vector<std::uint8_t> broken = ReadAllBytes(brokenPath);
    ASSERT_EQ(broken.size(), intact.size());

    // The frames the broken file holds, told from the intact original: from the first frame chunk whose
    // header lies past the destroyed bytes; the sound chunks before it are lost.
    const std::vector<TAviChunkSeen> intactChunks = AviChunks(intact, 12, intact.size());
    const TAviChunkSeen* intactMovi = AviFind(intactChunks, "LIST movi");
    ASSERT_TRUE(intactMovi);
    const std::size_t destroyed =
        std::string(c.Damage) == "zeroed"
            ? static_cast<std::size_t>(
                  std::find_if(broken.begin(), broken.end(), [](std::uint8_t b) { return b != 0; }) -
                  broken.begin())
            : c.Count;
    std::size_t start = intactMovi->End();
    std::size_t lostSound = 0;
    std::size_t lostPictures = 0;
    for (const TAviChunkSeen& frame : AviChunks(intact, intactMovi->Offset + 12, intactMovi->End())) {
        if (frame.Offset >= destroyed) {
            start = frame.Offset;
            break;
        }
        lostSound += frame.Id == "01wb" ? frame.Size : 0;
        lostPictures += frame.Id == "00dc" ? 1 : 0;
    }
    ASSERT_LT(start, intactMovi->End());

    const std::string rebuilt = Dir.File("rebuilt.avi");
    std::vector<std::string> plan(c.Plan.begin(), c.Plan.end());
    plan.emplace_back("(the index among them: a rebuild of the index can add one)\n");
    ASSERT_NO_FATAL_FAILURE(ExpectRebuiltFrom(Dir, goodPath, brokenPath, broken, rebuilt, plan));

    // The sibling's hdrl, the JUNK the broken file still holds whole byte for byte, then movi holding the
    // frame chunks kept as they were, and no index.
    const std::vector<std::uint8_t> result = ReadAllBytes(rebuilt);
    ASSERT_GE(result.size(), 12u);
    EXPECT_EQ(AviIdAt(result, 0), "RIFF");
    EXPECT_EQ(AviIdAt(result, 8), "AVI ");
    EXPECT_EQ(AviLe32(result, 4), result.size() - 8);
    const std::vector<TAviChunkSeen> resultChunks = AviChunks(result, 12, result.size());
    std::vector<std::string> ids;
    for (const TAviChunkSeen& chunk : resultChunks)
        ids.push_back(chunk.Id);
    EXPECT_EQ(ids, (std::vector<std::string>{"LIST hdrl", "JUNK", "LIST movi"}));
    const TAviChunkSeen* resultHdrl = AviFind(resultChunks, "LIST hdrl");
    const std::vector<TAviChunkSeen> goodChunks = AviChunks(good, 12, good.size());
    const TAviChunkSeen* goodHdrl = AviFind(goodChunks, "LIST hdrl");
    const TAviChunkSeen* resultMovi = AviFind(resultChunks, "LIST movi");
    ASSERT_TRUE(resultHdrl && goodHdrl && resultMovi);
    EXPECT_EQ(AviBytes(result, resultHdrl->Offset, resultHdrl->End()),
              AviBytes(good, goodHdrl->Offset, goodHdrl->End()));
    const TAviChunkSeen* intactJunk = AviFind(intactChunks, "JUNK");
    const TAviChunkSeen* resultJunk = AviFind(resultChunks, "JUNK");
    ASSERT_TRUE(intactJunk && resultJunk);
    if (intactJunk->Offset >= destroyed) {
        EXPECT_EQ(AviBytes(result, resultJunk->Offset, resultJunk->End()),
                  AviBytes(broken, intactJunk->Offset, intactJunk->End()));
    }
    EXPECT_EQ(resultMovi->End(), result.size());
    EXPECT_EQ(AviBytes(result, resultMovi->Offset + 12, result.size()),
              AviBytes(intact, start, intactMovi->End()));

    const std::optional<std::vector<std::string>> intactPictures = AviPictureSums(Dir, intactPath);
    const std::optional<std::vector<std::string>> resultPictures = AviPictureSums(Dir, rebuilt);
    ASSERT_TRUE(intactPictures && resultPictures);
    ASSERT_GT(intactPictures->size(), lostPictures);
    EXPECT_EQ(*resultPictures,
              std::vector<std::string>(intactPictures->begin() + static_cast<std::ptrdiff_t>(lostPictures),
                                       intactPictures->end()));
    // 8000 samples of 16-bit mono sound.
    const std::size_t intactSamples = 8000;
    EXPECT_GE(DecodersReadingTheTail(Dir, intactPath, rebuilt, intactSamples, lostSound / 2,
                                     intactSamples - lostSound / 2),
              1);
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, RebuildFromAvi, ::testing::ValuesIn(AviRebuildCases()),
                         [](const ::testing::TestParamInfo<TAviRebuildCase>& info) {
                             std::string damage = info.param.Damage;
                             damage[0] = static_cast<char>(damage[0] - 'a' + 'A');
                             return damage + std::to_string(info.param.Count);
                         });

// A GOOD with fewer streams than the broken file's frames name and a file with no frame chunk after its
// destroyed region are refused, and nothing is written.
TEST(RebuildFromAviRefusals, WriteNothing) {
    if (!FindProgram("python3") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3 and ffmpeg make the files";
    TTempDir dir;
    const std::string newPath = dir.File("new.avi");
    std::vector<std::uint8_t> framesGone = ReadAllBytes(AviRebuildPath("ffmpeg-avi-intact"));
    std::fill(framesGone.begin(), framesGone.end() - 600, std::uint8_t{0});
    const std::string sibling = AviRebuildPath("ffmpeg-avi-sibling");
    const std::string videoOnly = AviRebuildPath("ffmpeg-avi-video-only");
    const std::vector<std::tuple<std::string, std::string, std::string>> refusals = {
        {videoOnly, AviRebuildPath("ffmpeg-avi-zeroed-512"),
         "' holds frames of stream 1, and '" + videoOnly +
             "' has 1 stream: a file of other settings: nothing written\n"},
        {sibling, dir.Write("frames-gone.avi", framesGone),
         "' holds no frame chunk whose chain of frames walks on after its destroyed region: nothing "
         "written\n"},
    };
    for (const auto& [goodFile, file, message] : refusals) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> before = ReadAllBytes(file);
        const TToolRun run =
            RunTool(CHUNKWELL_EDIT_EXE, dir, {"--rebuild-from", goodFile, "--output", newPath, file});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err.rfind("chunkwell-edit: '" + file, 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
        EXPECT_EQ(ReadAllBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(newPath));
    }
}

} // namespace
