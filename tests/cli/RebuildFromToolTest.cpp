// Recordings whose first bytes are gone, as make-rebuild-recordings.py writes them with sox and ffmpeg,
// rebuilt with --rebuild-from from a sibling of the same writer and settings: the sibling's chunks
// before its samples stand for those lost, the chunks the broken file still holds whole are kept, and
// every decoder reads the frames the broken file holds as it reads them from the intact original.
#include "Decoders.h"
#include "RebuildRun.h"
#include "SyncShim.h"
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
#include <utility>
#include <vector>

namespace {

const TTempDir& GoodRebuildRecordings() {
    static const TTempDir dir;
    static const bool made = RunFixtureScript("make-rebuild-recordings.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

std::string GoodRebuildPath(const std::string& name) {
    return GoodRebuildRecordings().File("out/" + name + ".wav");
}

struct TRebuildFromCase {
    const char* Name;
    std::size_t Zeroed; // the bytes destroyed at the start of the intact original
    std::uint32_t BlockAlign;
    std::vector<const char*> Plan; // lines the plan must hold
    // The generator's file of those bytes overwritten ("random", "foreign"); without it the test zeroes them.
    const char* Overwritten = nullptr;
};

void PrintTo(const TRebuildFromCase& c, std::ostream* out) {
    *out << c.Name << " " << c.Zeroed << " " << (c.Overwritten ? c.Overwritten : "zeroed");
}

std::vector<TRebuildFromCase> RebuildFromCases() {
    std::vector<TRebuildFromCase> cases;
    for (const std::size_t zeroed : {512, 4096}) {
        cases.push_back({"sox-16", zeroed, 4, {"  from GOOD: [fmt ] at 0x0000000C (16 bytes)\n"}});
        cases.push_back({"ffmpeg-16", zeroed, 4, {"  from GOOD: [fmt ] at 0x0000000C (16 bytes)\n"}});
        cases.push_back({"ffmpeg-24x6", zeroed, 18, {"  from GOOD: [fmt ] at 0x0000000C (40 bytes)\n"}});
        cases.push_back({"sox-float", zeroed, 8, {"  from GOOD: [fact] at 0x00000026 (4 bytes)\n"}});
        cases.push_back({"ffmpeg-rf64", zeroed, 4, {"  from GOOD: [ds64] at 0x0000000C (28 bytes)\n"}});
    }
    // The zeros reach just past the bext chunk: the LIST after it is kept, and the samples start after
    // the data header that survived.
    cases.push_back({"ffmpeg-meta",
                     512,
                     4,
                     {"  from GOOD: [bext] at 0x00000024 (602 bytes)\n",
                      "  kept of FILE: [LIST] at 0x00000286 (234 bytes)\n",
                      ", after the data header that survived at 0x00000378\n"}});
    // The zeros end inside the LIST: it is left out and named, and the sibling's stands for it.
    cases.push_back({"ffmpeg-meta",
                     700,
                     4,
                     {"  from GOOD: [LIST] at 0x00000286 (234 bytes)\n",
                      "  partly destroyed, left out: [LIST] at 0x00000286 (234 bytes)\n"}});
    cases.push_back({"ffmpeg-meta", 4096, 4, {"  from GOOD: [LIST] at 0x00000286 (234 bytes)\n"}});
    // Bytes of no one value end where the LIST that survived them starts, whose chain leads to the data
    // header: random bytes, and the start of another recording whose own data header leads nowhere here.
    for (const char* overwritten : {"random", "foreign"})
        cases.push_back(
            {"ffmpeg-meta",
             512,
             4,
             {"  destroyed: bytes of no one value from the start, up to the chunk header that survived "
              "at 0x00000286\n",
              "  from GOOD: [bext] at 0x00000024 (602 bytes)\n",
              "  kept of FILE: [LIST] at 0x00000286 (234 bytes)\n",
              ", after the data header that survived at 0x00000378\n"},
             overwritten});
    return cases;
}

std::uint32_t GoodRebuildLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::uint64_t GoodRebuildLe64(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return GoodRebuildLe32(bytes, at) | std::uint64_t{GoodRebuildLe32(bytes, at + 4)} << 32;
}

// Where the data of the first chunk named Id of a WAVE starts, walking its chunks from the form's.
std::optional<std::size_t> GoodRebuildChunkData(const std::vector<std::uint8_t>& wave,
                                                const std::string& id) {
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        if (std::equal(id.begin(), id.end(), wave.begin() + static_cast<std::ptrdiff_t>(at)))
            return at + 8;
        const std::uint32_t size = GoodRebuildLe32(wave, at + 4);
        at += 8 + std::size_t{size} + size % 2;
    }
    return std::nullopt;
}

// The ID and size of each chunk of a WAVE up to data, and where data's samples start.
std::pair<std::vector<std::pair<std::string, std::uint32_t>>, std::size_t>
GoodRebuildChunks(const std::vector<std::uint8_t>& wave) {
    std::vector<std::pair<std::string, std::uint32_t>> chunks;
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        const std::uint32_t size = GoodRebuildLe32(wave, at + 4);
        chunks.emplace_back(std::string(wave.begin() + static_cast<std::ptrdiff_t>(at),
                                        wave.begin() + static_cast<std::ptrdiff_t>(at + 4)),
                            size);
        if (chunks.back().first == "data")
            return {chunks, at + 8};
        at += 8 + size + size % 2;
    }
    return {chunks, 0};
}

class RebuildFrom : public ::testing::TestWithParam<TRebuildFromCase> {
protected:
    void SetUp() override {
        if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
            GTEST_SKIP() << "python3, sox and ffmpeg make the recordings";
    }

    TTempDir Dir;
};

TEST_P(RebuildFrom, TakesTheGoodFilesChunksAndTheFramesHeldThatEveryDecoderReads) {
    const TRebuildFromCase& c = GetParam();
    const std::string intactPath = GoodRebuildPath(std::string(c.Name) + "-intact");
    const std::string goodPath = GoodRebuildPath(std::string(c.Name) + "-sibling");
    const std::vector<std::uint8_t> intact = ReadAllBytes(intactPath);
    std::vector<std::uint8_t> broken = intact;
    std::fill(broken.begin(), broken.begin() + static_cast<std::ptrdiff_t>(c.Zeroed), std::uint8_t{0});
    std::string brokenPath = Dir.Write("broken.wav", broken);
    if (c.Overwritten) {
        brokenPath =
            GoodRebuildPath(std::string(c.Name) + "-" + c.Overwritten + "-" + std::to_string(c.Zeroed));
        broken = ReadAllBytes(brokenPath);
        ASSERT_EQ(broken.size(), intact.size());
        ASSERT_TRUE(std::equal(broken.begin() + static_cast<std::ptrdiff_t>(c.Zeroed), broken.end(),
                               intact.begin() + static_cast<std::ptrdiff_t>(c.Zeroed)));
    }

    // Where the samples the broken file holds start, told from the intact original: after its data
    // header where that survived, else the first whole frame after the zeros.
    const auto [intactChunks, samples] = GoodRebuildChunks(intact);
    ASSERT_GT(samples, 0u);
    const std::size_t firstKept =
        c.Overwritten ? c.Zeroed
                      : static_cast<std::size_t>(std::find_if(broken.begin(), broken.end(),
                                                              [](std::uint8_t b) { return b != 0; }) -
                                                 broken.begin());
    std::size_t start = samples;
    if (samples - 8 < firstKept)
        start = samples +
                (std::max(firstKept, samples) - samples + c.BlockAlign - 1) / c.BlockAlign * c.BlockAlign;
    const std::size_t frames = (broken.size() - start) / c.BlockAlign;

    const std::string rebuilt = Dir.File("rebuilt.wav");
    std::vector<std::string> plan(c.Plan.begin(), c.Plan.end());
    char startLine[64];
    std::snprintf(startLine, sizeof startLine, "  samples start at 0x%.8zX, ", start);
    plan.emplace_back(startLine);
    ASSERT_NO_FATAL_FAILURE(ExpectRebuiltFrom(Dir, goodPath, brokenPath, broken, rebuilt, plan));

    // The intact original's chunks, the data size that of the frames held, the samples byte for byte.
    const std::vector<std::uint8_t> result = ReadAllBytes(rebuilt);
    auto [resultChunks, resultSamples] = GoodRebuildChunks(result);
    ASSERT_GT(resultSamples, 0u);
    // An RF64's 32-bit sizes stay 0xFFFFFFFF, its ds64 chunk holding the true ones; fact counts frames.
    const bool rf64 = std::equal(result.begin(), result.begin() + 4, "RF64");
    std::vector<std::pair<std::string, std::uint32_t>> expected = intactChunks;
    if (!rf64)
        expected.back().second = static_cast<std::uint32_t>(frames * c.BlockAlign);
    EXPECT_EQ(resultChunks, expected);
    EXPECT_EQ(GoodRebuildLe32(result, 4), rf64 ? 0xFFFFFFFF : result.size() - 8);
    if (const auto ds64 = GoodRebuildChunkData(result, "ds64")) {
        EXPECT_EQ(GoodRebuildLe64(result, *ds64), result.size() - 8);
        EXPECT_EQ(GoodRebuildLe64(result, *ds64 + 8), frames * c.BlockAlign);
        EXPECT_EQ(GoodRebuildLe64(result, *ds64 + 16), frames);
    } else {
        EXPECT_FALSE(rf64);
    }
    if (const auto fact = GoodRebuildChunkData(result, "fact")) {
        EXPECT_EQ(GoodRebuildLe32(result, *fact), frames);
    }
    ASSERT_EQ(result.size(), resultSamples + frames * c.BlockAlign);
    EXPECT_TRUE(std::equal(result.begin() + static_cast<std::ptrdiff_t>(resultSamples), result.end(),
                           intact.begin() + static_cast<std::ptrdiff_t>(start)));

    const std::size_t intactFrames = (intact.size() - samples) / c.BlockAlign;
    const std::size_t skipped = (start - samples) / c.BlockAlign;
    EXPECT_GE(DecodersReadingTheTail(Dir, intactPath, rebuilt, intactFrames, skipped, frames), 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, RebuildFrom, ::testing::ValuesIn(RebuildFromCases()),
                         [](const ::testing::TestParamInfo<TRebuildFromCase>& info) {
                             std::string name = info.param.Name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             std::string damage = info.param.Overwritten ? info.param.Overwritten : "zeroed";
                             damage[0] = static_cast<char>(damage[0] - 'a' + 'A');
                             return name + damage + std::to_string(info.param.Zeroed);
                         });

// A GOOD of other settings than the fmt FILE still holds, a FILE with nothing after its destroyed
// region, a GOOD that is no WAVE and a FILE whose random first bytes hide where its samples start are
// refused, and nothing is written.
TEST(RebuildFromRefusals, WriteNothing) {
    if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3, sox and ffmpeg make the recordings";
    TTempDir dir;
    std::vector<std::uint8_t> headerGone = ReadAllBytes(GoodRebuildPath("ffmpeg-meta-intact"));
    std::fill(headerGone.begin(), headerGone.begin() + 12, std::uint8_t{0});
    const std::string fmtSurvives = dir.Write("fmt-survives.wav", headerGone);
    const std::string allZeros = dir.Write("zeros.wav", std::vector<std::uint8_t>(8192, 0));
    const std::string notWave = dir.Write("not.wav", std::vector<std::uint8_t>(64, 'x'));
    const std::string other = GoodRebuildPath("ffmpeg-24x6-sibling");
    const std::string sibling = GoodRebuildPath("ffmpeg-meta-sibling");
    const std::string newPath = dir.File("new.wav");
    const std::string noStart =
        "' starts with bytes of no one value, and no chunk header after them leads to its "
        "samples: the rebuild needs to know where the samples start: nothing written\n";
    const std::vector<std::tuple<std::string, std::string, std::string>> refusals = {
        {other, fmtSurvives,
         "' at 0x0000000C differs from that of '" + other + "', a file of other settings: nothing written\n"},
        {sibling, allZeros, "holds no sample frame after its destroyed region: nothing written\n"},
        {notWave, fmtSurvives, "' is no RIFF WAVE, AIFF or AVI: nothing written\n"},
        // Random bytes over the data header: where they end, and the samples start, is not guessed.
        {GoodRebuildPath("sox-16-sibling"), GoodRebuildPath("sox-16-random-512"), noStart},
        {sibling, GoodRebuildPath("ffmpeg-meta-random-4096"), noStart},
    };
    for (const auto& [good, file, message] : refusals) {
        SCOPED_TRACE(good + " " + file);
        const std::vector<std::uint8_t> before = ReadAllBytes(file);
        const TToolRun run =
            RunTool(CHUNKWELL_EDIT_EXE, dir, {"--rebuild-from", good, "--output", newPath, file});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
        EXPECT_EQ(ReadAllBytes(file), before);
        EXPECT_FALSE(std::filesystem::exists(newPath));
    }
    const TToolRun both =
        RunTool(CHUNKWELL_EDIT_EXE, dir,
                {"--rebuild-from", sibling, "--rebuild-as", "16000,2,16", "--output", newPath, fmtSurvives});
    EXPECT_EQ(both.ExitCode, 2);
    EXPECT_EQ(both.Err.rfind("chunkwell-edit: --rebuild-as and --rebuild-from cannot go together\n", 0), 0u)
        << both.Err;
    const TToolRun withRf64 = RunTool(
        CHUNKWELL_EDIT_EXE, dir, {"--rebuild-from", sibling, "--to-rf64", "--output", newPath, fmtSurvives});
    EXPECT_EQ(withRf64.ExitCode, 2);
    EXPECT_EQ(withRf64.Err.rfind("chunkwell-edit: --to-rf64 and a rebuild cannot go together\n", 0), 0u)
        << withRf64.Err;
    EXPECT_FALSE(std::filesystem::exists(newPath));
}

// When the disk fails the rebuild's own write, neither rebuild leaves a file at NEW or beside it, nor
// changes FILE, and each says why.
TEST(RebuildWriteFails, LeavesNothingAndSaysWhy) {
    if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3, sox and ffmpeg make the recordings";
    const std::string brokenPath = GoodRebuildPath("ffmpeg-meta-zeroed-512");
    const std::vector<std::uint8_t> broken = ReadAllBytes(brokenPath);
    // With an unnamed file for the new version, and with a named one beside NEW where none can be made.
    const std::vector<std::vector<std::string>> shimSettings = {
        {"CHUNKWELL_TEST_FSYNC=fail"}, {"CHUNKWELL_TEST_FSYNC=fail", "CHUNKWELL_TEST_NO_TMPFILE=1"}};
    for (const std::vector<std::string>& settings : shimSettings)
        for (const std::vector<std::string>& rebuild :
             {std::vector<std::string>{"--rebuild-from", GoodRebuildPath("ffmpeg-meta-sibling")},
              std::vector<std::string>{"--rebuild-as", "16000,2,16"}}) {
            SCOPED_TRACE(rebuild[0] + " " + settings.back());
            TTempDir dir;
            const std::string newPath = dir.File("new.wav");
            std::vector<std::string> args = rebuild;
            args.insert(args.end(), {"--output", newPath, brokenPath});
            TToolInput input;
            input.Environment = SyncShimEnvironment(CHUNKWELL_SYNC_SHIM, settings);
            const TToolRun run = RunTool(CHUNKWELL_EDIT_EXE, dir, args, input);
            EXPECT_EQ(run.ExitCode, 1);
            std::string message = "chunkwell-edit: '" + newPath;
            message += "' was not written: the new version could not be written (Input/output error)\n";
            EXPECT_NE(run.Err.find(message), std::string::npos) << run.Err;
            EXPECT_NE(run.Out.find("  samples start at 0x00000380, "), std::string::npos) << run.Out;
            EXPECT_EQ(run.Out.find("written and read back"), std::string::npos) << run.Out;
            EXPECT_FALSE(std::filesystem::exists(newPath));
            // The tool's own output and error, caught by the test, are all there is in the folder.
            std::vector<std::string> left;
            for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
                left.push_back(entry.path().filename().string());
            std::sort(left.begin(), left.end());
            EXPECT_EQ(left, (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
            EXPECT_EQ(ReadAllBytes(brokenPath), broken);
        }
}

} // namespace
