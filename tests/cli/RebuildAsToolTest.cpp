// Recordings whose first 512 or 4096 bytes are gone, as make-rebuild-recordings.py writes them with sox
// and ffmpeg: --rebuild-as writes their samples under a new header of the settings they were recorded
// with, from the first whole frame the broken file still holds, and every decoder then reads those
// frames as it reads them from the intact original. Refused command lines and files write nothing.
#include "Decoders.h"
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
#include <vector>

namespace {

const TTempDir& RebuildRecordings() {
    static const TTempDir dir;
    static const bool made = RunFixtureScript("make-rebuild-recordings.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

std::string RebuildRecordingPath(const std::string& name) {
    return RebuildRecordings().File("out/" + name + ".wav");
}

struct TRebuildAsCase {
    const char* Name;
    const char* Settings; // as --rebuild-as takes them
    std::size_t Zeroed;   // the bytes destroyed at the start
    std::uint32_t BlockAlign;
    std::size_t FmtSize;           // of the fmt chunk the writer wrote, which the rebuild's must equal
    const char* Damage = "zeroed"; // how the generator destroyed them: "zeroed", "random", "foreign"
};

void PrintTo(const TRebuildAsCase& c, std::ostream* out) {
    *out << c.Name << " " << c.Damage << " " << c.Zeroed;
}

std::vector<TRebuildAsCase> RebuildAsCases() {
    std::vector<TRebuildAsCase> cases;
    for (const std::size_t zeroed : {512, 4096}) {
        cases.push_back({"sox-16", "16000,2,16", zeroed, 4, 16});
        cases.push_back({"ffmpeg-16", "16000,2,16", zeroed, 4, 16});
        cases.push_back({"ffmpeg-24x6", "16000,6,24", zeroed, 18, 40});
        cases.push_back({"ffmpeg-meta", "16000,2,16", zeroed, 4, 16});
    }
    // Bytes of no one value up to the LIST whose chain leads to the data header that survived.
    for (const char* damage : {"random", "foreign"})
        cases.push_back({"ffmpeg-meta", "16000,2,16", 512, 4, 16, damage});
    return cases;
}

std::uint32_t RebuildLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

// The offset of the header of the first chunk named Id of a WAVE, walking its chunks from the form's.
std::optional<std::size_t> RebuildChunkAt(const std::vector<std::uint8_t>& wave, const std::string& id) {
    for (std::size_t at = 12; at + 8 <= wave.size();
         at += 8 + RebuildLe32(wave, at + 4) + RebuildLe32(wave, at + 4) % 2)
        if (std::equal(id.begin(), id.end(), wave.begin() + static_cast<std::ptrdiff_t>(at)))
            return at;
    return std::nullopt;
}

std::string RebuildHex(std::uint64_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%.8llX", static_cast<unsigned long long>(value));
    return text;
}

// sox's reading in the samples' own encoding: 24 bits stay 24 bits, undithered.
class RebuildAs : public ::testing::TestWithParam<TRebuildAsCase> {
protected:
    void SetUp() override {
        if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
            GTEST_SKIP() << "python3, sox and ffmpeg make the recordings";
    }

    TTempDir Dir;
};

TEST_P(RebuildAs, WritesTheFramesHeldUnderANewHeaderThatEveryDecoderReads) {
    const TRebuildAsCase& c = GetParam();
    const std::string intactPath = RebuildRecordingPath(std::string(c.Name) + "-intact");
    std::string brokenName = c.Name;
    brokenName += std::string("-") + c.Damage + "-" + std::to_string(c.Zeroed);
    const std::string brokenPath = RebuildRecordingPath(brokenName);
    const std::vector<std::uint8_t> intact = ReadAllBytes(intactPath);
    const std::vector<std::uint8_t> broken = ReadAllBytes(brokenPath);
    ASSERT_EQ(intact.size(), broken.size());

    // Where the samples the broken file still holds start, told from the intact original's layout,
    // which the tool never sees: after the data header where it survives, else the first whole frame
    // after the zeros.
    const auto dataHeader = RebuildChunkAt(intact, "data");
    const auto fmtHeader = RebuildChunkAt(intact, "fmt ");
    ASSERT_TRUE(dataHeader && fmtHeader);
    ASSERT_EQ(RebuildLe32(intact, *fmtHeader + 4), c.FmtSize);
    const std::size_t samples = *dataHeader + 8;
    const bool zeroed = std::string(c.Damage) == "zeroed";
    const std::size_t firstKept =
        zeroed ? static_cast<std::size_t>(
                     std::find_if(broken.begin(), broken.end(), [](std::uint8_t b) { return b != 0; }) -
                     broken.begin())
               : c.Zeroed;
    std::size_t start = samples;
    if (*dataHeader < firstKept)
        start = samples +
                (std::max(firstKept, samples) - samples + c.BlockAlign - 1) / c.BlockAlign * c.BlockAlign;
    const std::size_t frames = (broken.size() - start) / c.BlockAlign;
    ASSERT_GT(frames, 0u);

    const std::string rebuilt = Dir.File("rebuilt.wav");
    const TToolRun run =
        RunTool(CHUNKWELL_EDIT_EXE, Dir, {"--rebuild-as", c.Settings, "--output", rebuilt, brokenPath});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("  samples start at " + RebuildHex(start) + ", "), std::string::npos) << run.Out;
    std::string kept = "  kept: " + std::to_string(frames);
    kept += " frames of " + std::to_string(c.BlockAlign);
    EXPECT_NE(run.Out.find(kept), std::string::npos) << run.Out;
    EXPECT_EQ(ReadAllBytes(brokenPath), broken);

    // The writer's own fmt, the samples byte for byte, and sizes that say them.
    const std::vector<std::uint8_t> result = ReadAllBytes(rebuilt);
    const auto resultFmt = RebuildChunkAt(result, "fmt ");
    const auto resultData = RebuildChunkAt(result, "data");
    ASSERT_TRUE(resultFmt && resultData);
    EXPECT_TRUE(std::equal(intact.begin() + static_cast<std::ptrdiff_t>(*fmtHeader),
                           intact.begin() + static_cast<std::ptrdiff_t>(*fmtHeader + 8 + c.FmtSize),
                           result.begin() + static_cast<std::ptrdiff_t>(*resultFmt)));
    EXPECT_EQ(RebuildLe32(result, 4), result.size() - 8);
    EXPECT_EQ(RebuildLe32(result, *resultData + 4), frames * c.BlockAlign);
    ASSERT_EQ(result.size(), *resultData + 8 + frames * c.BlockAlign);
    EXPECT_TRUE(std::equal(result.begin() + static_cast<std::ptrdiff_t>(*resultData + 8), result.end(),
                           intact.begin() + static_cast<std::ptrdiff_t>(start)));

    const std::size_t intactFrames = (intact.size() - samples) / c.BlockAlign;
    const std::size_t skipped = (start - samples) / c.BlockAlign;
    EXPECT_GE(DecodersReadingTheTail(Dir, intactPath, rebuilt, intactFrames, skipped, frames), 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, RebuildAs, ::testing::ValuesIn(RebuildAsCases()),
                         [](const ::testing::TestParamInfo<TRebuildAsCase>& info) {
                             std::string name = info.param.Name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             std::string damage = info.param.Damage;
                             damage[0] = static_cast<char>(damage[0] - 'a' + 'A');
                             return name + damage + std::to_string(info.param.Zeroed);
                         });

struct TRebuildAsRefusal {
    const char* Name;
    std::vector<std::string> Args; // @FILE and @NEW stand for the paths of the files in the test's folder
    int ExitCode;
    const char* Message; // the start of standard error's first line
};

// Each refused without a byte written: FILE as it was, no NEW.
TEST(RebuildAsRefusals, WriteNothing) {
    const std::vector<TRebuildAsRefusal> refusals = {
        {"no output",
         {"--rebuild-as", "16000,2,16", "@FILE"},
         2,
         "chunkwell-edit: a rebuild never writes over FILE: it needs --output NEW"},
        {"bad settings",
         {"--rebuild-as", "16000,2", "--output", "@NEW", "@FILE"},
         2,
         "chunkwell-edit: '16000,2' is no RATE,CHANNELS,BITS[,float]: three or four parts"},
        {"float of 24 bits",
         {"--rebuild-as", "16000,2,24,float", "--output", "@NEW", "@FILE"},
         2,
         "chunkwell-edit: '16000,2,24,float' is no RATE,CHANNELS,BITS[,float]: float samples have 32 or 64 "
         "bits"},
        {"with a change of structure",
         {"--rebuild-as", "16000,2,16", "--output", "@NEW", "@FILE", "--cut-trailing"},
         2,
         "chunkwell-edit: a rebuild goes alone with --output and --dry-run"},
        {"output over FILE",
         {"--rebuild-as", "16000,2,16", "--output", "@FILE", "@FILE"},
         1,
         "chunkwell-edit: '@FILE' was not written: "},
        {"dry run", {"--rebuild-as", "16000,2,16", "--dry-run", "--output", "@NEW", "@FILE"}, 0, ""},
    };
    TTempDir dir;
    std::vector<std::uint8_t> broken(4096, 0);
    for (std::size_t at = 512; at < broken.size(); ++at)
        broken[at] = static_cast<std::uint8_t>(at * 7 + 1);
    const std::string brokenPath = dir.Write("broken.wav", broken);
    const std::string newPath = dir.File("new.wav");
    const auto withPaths = [&](std::string text) {
        return Replaced(Replaced(std::move(text), "@FILE", brokenPath), "@NEW", newPath);
    };
    std::string dryRunOut;
    for (const TRebuildAsRefusal& refusal : refusals) {
        SCOPED_TRACE(refusal.Name);
        std::vector<std::string> args;
        for (const std::string& arg : refusal.Args)
            args.push_back(withPaths(arg));
        const TToolRun run = RunTool(CHUNKWELL_EDIT_EXE, dir, args);
        EXPECT_EQ(run.ExitCode, refusal.ExitCode);
        EXPECT_EQ(run.Err.rfind(withPaths(refusal.Message), 0), 0u) << run.Err;
        dryRunOut = run.Out;
        EXPECT_EQ(ReadAllBytes(brokenPath), broken);
        EXPECT_FALSE(std::filesystem::exists(newPath));
    }
    // The last, the dry run, printed the plan.
    EXPECT_NE(
        dryRunOut.find("  samples start at 0x00000200, the first whole frame after the destroyed region\n"),
        std::string::npos)
        << dryRunOut;
    EXPECT_NE(dryRunOut.find("\n(dry run: nothing written)\n"), std::string::npos) << dryRunOut;
}

// A file of nothing but the destroyed run holds no frame to keep.
TEST(RebuildAsRefusals, AFileWithNoFrameAfterTheDestroyedRegion) {
    TTempDir dir;
    for (const std::size_t size : {std::size_t{4096}, std::size_t{4098}}) {
        std::vector<std::uint8_t> bytes(size, 0);
        if (size == 4098)
            bytes[4096] = 1; // the frame it starts is cut short
        const std::string path = dir.Write("gone.wav", bytes);
        const TToolRun run =
            RunTool(CHUNKWELL_EDIT_EXE, dir, {"--rebuild-as", "16000,2,16", "--output", "NEW", path});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find("holds no sample frame after its destroyed region: nothing written\n"),
                  std::string::npos)
            << run.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("new.wav")));
    }
}

// Random bytes over the data header hide where the samples start: the rebuild refuses to guess.
TEST(RebuildAsRefusals, BytesOfNoOneValueWithNoHeaderLeadingToTheSamples) {
    if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3, sox and ffmpeg make the recordings";
    TTempDir dir;
    const std::string newPath = dir.File("new.wav");
    for (const char* name : {"sox-16-random-512", "ffmpeg-24x6-random-512", "ffmpeg-meta-random-4096"}) {
        SCOPED_TRACE(name);
        const std::string path = RebuildRecordingPath(name);
        const std::vector<std::uint8_t> before = ReadAllBytes(path);
        const TToolRun run =
            RunTool(CHUNKWELL_EDIT_EXE, dir, {"--rebuild-as", "16000,2,16", "--output", newPath, path});
        EXPECT_EQ(run.ExitCode, 1);
        std::string message = "chunkwell-edit: '" + path;
        message +=
            "' starts with bytes of no one value, and no chunk header after them leads to its samples: the "
            "rebuild needs to know where the samples start: nothing written\n";
        EXPECT_EQ(run.Err, message);
        EXPECT_EQ(ReadAllBytes(path), before);
        EXPECT_FALSE(std::filesystem::exists(newPath));
    }
}

} // namespace
