// AIFF and AIFF-C files whose first bytes are gone, as make-rebuild-forms.py writes them with sox and
// ffmpeg, rebuilt with --rebuild-from from a sibling of the same writer and settings: big-endian sizes,
// COMM's frame count that of the frames kept, the metadata the broken file still holds whole kept byte for
// byte, and every decoder reading the frames the broken file holds as it reads them from the original.
#include "Decoders.h"
#include "RebuildRun.h"
#include "TailDecoding.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::string AiffRebuildPath(const std::string& name) {
    return RebuildFormFiles().File("out/" + name);
}

struct TAiffChunk {
    std::string Id;
    std::size_t Offset = 0;
    std::uint32_t Size = 0;
};

std::uint32_t AiffBe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// The chunks of a FORM up to and with SSND, each by its big-endian size.
std::vector<TAiffChunk> AiffChunks(const std::vector<std::uint8_t>& form) {
    std::vector<TAiffChunk> chunks;
    for (std::size_t at = 12; at + 8 <= form.size();) {
        chunks.push_back({std::string(form.begin() + static_cast<std::ptrdiff_t>(at),
                                      form.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                          at, AiffBe32(form, at + 4)});
        if (chunks.back().Id == "SSND")
            break;
        at += 8 + std::size_t{chunks.back().Size} + chunks.back().Size % 2;
    }
    return chunks;
}

const TAiffChunk* AiffFind(const std::vector<TAiffChunk>& chunks, const std::string& id) {
    const auto found =
        std::find_if(chunks.begin(), chunks.end(), [&id](const TAiffChunk& c) { return c.Id == id; });
    return found == chunks.end() ? nullptr : &*found;
}

std::vector<std::uint8_t> AiffChunkBytes(const std::vector<std::uint8_t>& form, const TAiffChunk& chunk) {
    return {form.begin() + static_cast<std::ptrdiff_t>(chunk.Offset),
            form.begin() + static_cast<std::ptrdiff_t>(chunk.Offset + 8 + chunk.Size)};
}

struct TAiffRebuildCase {
    const char* Name;
    const char* Extension;
    const char* Damage; // "zeroed" or "random"
    std::size_t Count;  // the bytes destroyed at the start
    std::uint32_t BlockAlign;
    std::vector<const char*> Plan; // lines the plan must hold
};

void PrintTo(const TAiffRebuildCase& c, std::ostream* out) {
    *out << c.Name << " " << c.Damage << " " << c.Count;
}

std::vector<TAiffRebuildCase> AiffRebuildCases() {
    std::vector<TAiffRebuildCase> cases;
    for (const std::size_t count : {512, 4096}) {
        cases.push_back(
            {"sox-aiff", ".aiff", "zeroed", count, 4, {"  from GOOD: [COMT] at 0x0000000C (26 bytes)\n"}});
        cases.push_back({"ffmpeg-aiff-24",
                         ".aiff",
                         "zeroed",
                         count,
                         6,
                         {"  from GOOD: [COMM] at 0x0000000C (18 bytes)\n"}});
        cases.push_back({"ffmpeg-aifc",
                         ".aifc",
                         "zeroed",
                         count,
                         4,
                         {"  from GOOD: [FVER] at 0x0000000C (4 bytes)\n",
                          "  from GOOD: [COMM] at 0x00000018 (24 bytes)\n"}});
    }
    // COMM and SSND lie past the first 512 bytes: the COMM that survived is kept, the samples start after
    // the SSND header, and the ANNO the region reaches into is the sibling's.
    for (const char* damage : {"zeroed", "random"})
        cases.push_back(
            {"ffmpeg-aiff-meta",
             ".aiff",
             damage,
             512,
             4,
             {"  from GOOD: [ANNO] at 0x00000036 (760 bytes)\n",
              "  kept of FILE: [COMM] at 0x00000336 (18 bytes)\n",
              "  samples start at 0x00000360, after the SSND header that survived at 0x00000350\n"}});
    cases.push_back(
        {"ffmpeg-aiff-meta", ".aiff", "zeroed", 4096, 4, {"  from GOOD: [COMM] at 0x00000336 (18 bytes)\n"}});
    return cases;
}

class RebuildFromAiff : public ::testing::TestWithParam<TAiffRebuildCase> {
protected:
    void SetUp() override {
        if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
            GTEST_SKIP() << "python3, sox and ffmpeg make the files";
    }

    TTempDir Dir;
};

TEST_P(RebuildFromAiff, TakesTheGoodFilesChunksAndTheFramesHeldThatEveryDecoderReads) {
    const TAiffRebuildCase& c = GetParam();
    const std::string name = c.Name;
    const std::string intactPath = AiffRebuildPath(name + "-intact" + c.Extension);
    const std::string goodPath = AiffRebuildPath(name + "-sibling" + c.Extension);
    std::string brokenName = name + "-" + c.Damage;
    brokenName += "-" + std::to_string(c.Count) + c.Extension;
    const std::string brokenPath = AiffRebuildPath(brokenName);
    const std::vector<std::uint8_t> intact = ReadAllBytes(intactPath);
    const std::vector<std::uint8_t> broken = ReadAllBytes(brokenPath);
    ASSERT_EQ(broken.size(), intact.size());

    // Where the frames the broken file holds start, told from the intact original: after the SSND header
    // where that survived, else the first whole frame after the destroyed bytes.
    const std::vector<TAiffChunk> intactChunks = AiffChunks(intact);
    const TAiffChunk* intactSsnd = AiffFind(intactChunks, "SSND");
    const TAiffChunk* intactComm = AiffFind(intactChunks, "COMM");
    ASSERT_TRUE(intactSsnd && intactComm);
    const std::size_t samples = intactSsnd->Offset + 16 + AiffBe32(intact, intactSsnd->Offset + 8);
    const std::size_t destroyed =
        std::string(c.Damage) == "zeroed"
            ? static_cast<std::size_t>(
                  std::find_if(broken.begin(), broken.end(), [](std::uint8_t b) { return b != 0; }) -
                  broken.begin())
            : c.Count;
    std::size_t start = samples;
    if (intactSsnd->Offset < destroyed)
        start = samples + (destroyed - samples + c.BlockAlign - 1) / c.BlockAlign * c.BlockAlign;
    const std::size_t frames = (intactSsnd->Offset + 8 + intactSsnd->Size - start) / c.BlockAlign;

    const std::string rebuilt = Dir.File(std::string("rebuilt") + c.Extension);
    std::vector<std::string> plan(c.Plan.begin(), c.Plan.end());
    char startLine[64];
    std::snprintf(startLine, sizeof startLine, "  samples start at 0x%.8zX, ", start);
    plan.emplace_back(startLine);
    ASSERT_NO_FATAL_FAILURE(ExpectRebuiltFrom(Dir, goodPath, brokenPath, broken, rebuilt, plan));

    // The original's chunks and sizes, COMM counting the frames kept, SSND holding them right after its
    // offset and block size of 0, byte for byte.
    const std::vector<std::uint8_t> result = ReadAllBytes(rebuilt);
    ASSERT_GE(result.size(), 12u);
    EXPECT_TRUE(std::equal(result.begin(), result.begin() + 4, "FORM"));
    EXPECT_EQ(AiffBe32(result, 4), result.size() - 8);
    const std::vector<TAiffChunk> resultChunks = AiffChunks(result);
    ASSERT_EQ(resultChunks.size(), intactChunks.size());
    for (std::size_t i = 0; i + 1 < resultChunks.size(); ++i) {
        EXPECT_EQ(resultChunks[i].Id, intactChunks[i].Id);
        EXPECT_EQ(resultChunks[i].Size, intactChunks[i].Size) << resultChunks[i].Id;
    }
    const TAiffChunk* resultComm = AiffFind(resultChunks, "COMM");
    const TAiffChunk* resultSsnd = AiffFind(resultChunks, "SSND");
    ASSERT_TRUE(resultComm && resultSsnd);
    EXPECT_EQ(AiffBe32(result, resultComm->Offset + 10), frames);
    EXPECT_EQ(resultSsnd->Size, 8 + frames * c.BlockAlign);
    EXPECT_EQ(AiffBe32(result, resultSsnd->Offset + 8), 0u);
    EXPECT_EQ(AiffBe32(result, resultSsnd->Offset + 12), 0u);
    ASSERT_EQ(result.size(), resultSsnd->Offset + 16 + frames * c.BlockAlign + frames * c.BlockAlign % 2);
    EXPECT_TRUE(std::equal(result.begin() + static_cast<std::ptrdiff_t>(resultSsnd->Offset + 16),
                           result.begin() +
                               static_cast<std::ptrdiff_t>(resultSsnd->Offset + 16 + frames * c.BlockAlign),
                           intact.begin() + static_cast<std::ptrdiff_t>(start)));
    // Each chunk the broken file still holds whole before its samples is in the result as it was (COMM's
    // count aside, when frames are lost).
    for (const TAiffChunk& chunk : intactChunks) {
        if (chunk.Offset < destroyed || chunk.Id == "SSND")
            continue;
        const TAiffChunk* kept = AiffFind(resultChunks, chunk.Id);
        ASSERT_TRUE(kept) << chunk.Id;
        std::vector<std::uint8_t> expected = AiffChunkBytes(broken, chunk);
        if (chunk.Id == "COMM")
            std::copy(result.begin() + static_cast<std::ptrdiff_t>(kept->Offset + 10),
                      result.begin() + static_cast<std::ptrdiff_t>(kept->Offset + 14), expected.begin() + 10);
        EXPECT_EQ(AiffChunkBytes(result, *kept), expected) << chunk.Id;
    }

    const std::size_t intactFrames = (intactSsnd->Offset + 8 + intactSsnd->Size - samples) / c.BlockAlign;
    const std::size_t skipped = (start - samples) / c.BlockAlign;
    EXPECT_GE(DecodersReadingTheTail(Dir, intactPath, rebuilt, intactFrames, skipped, frames), 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, RebuildFromAiff, ::testing::ValuesIn(AiffRebuildCases()),
                         [](const ::testing::TestParamInfo<TAiffRebuildCase>& info) {
                             std::string name = info.param.Name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             std::string damage = info.param.Damage;
                             damage[0] = static_cast<char>(damage[0] - 'a' + 'A');
                             return name + damage + std::to_string(info.param.Count);
                         });

// A GOOD of other settings than the COMM the broken file still holds, random bytes over the SSND header
// and a file with nothing after its destroyed region are refused, and nothing is written.
TEST(RebuildFromAiffRefusals, WriteNothing) {
    if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3, sox and ffmpeg make the files";
    TTempDir dir;
    const std::string newPath = dir.File("new.aiff");
    const std::string allZeros = dir.Write("zeros.aiff", std::vector<std::uint8_t>(8192, 0));
    const std::string other = AiffRebuildPath("ffmpeg-aiff-24-sibling.aiff");
    const std::vector<std::tuple<std::string, std::string, std::string>> refusals = {
        {other, AiffRebuildPath("ffmpeg-aiff-meta-zeroed-512.aiff"),
         "' at 0x00000336 differs from that of '" + other + "', a file of other settings: nothing written\n"},
        {AiffRebuildPath("ffmpeg-aifc-sibling.aifc"), AiffRebuildPath("ffmpeg-aifc-random-512.aifc"),
         "' starts with bytes of no one value, and no chunk header after them leads to its samples: the "
         "rebuild "
         "needs to know where the samples start: nothing written\n"},
        {AiffRebuildPath("sox-aiff-sibling.aiff"), allZeros,
         "' holds no sample frame after its destroyed region: nothing written\n"},
    };
    for (const auto& [good, file, message] : refusals) {
        SCOPED_TRACE(file);
        const std::vector<std::uint8_t> before = ReadAllBytes(file);
        const TToolRun run =
            RunTool(CHUNKWELL_EDIT_EXE, dir, {"--rebuild-from", good, "--output", newPath, file});
        EXPECT_EQ(run.ExitCode, 1);
        const std::string expected = "chunkwell-edit: ";
        EXPECT_EQ(run.Err.rfind(expected, 0), 0u) << run.Err;
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
        EXPECT_EQ(ReadAllBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(newPath));
    }
}

} // namespace
