// Recordings whose sample count (a fact chunk's, an RF64 ds64's, an AIFF COMM's numSampleFrames) went
// unset or stale with their sizes, as make-counted-recordings.py writes them with sox and ffmpeg: the
// check tells the count, the mend sets it to the frames the samples hold beside the sizes and writes
// nothing else, and the decoders then count and read those frames as they read them from the intact
// original.
#include "Decoders.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The recordings, made in a folder of their own once for the whole test program.
const TTempDir& CountedRecordings() {
    static const TTempDir dir;
    static const bool made = RunFixtureScript("make-counted-recordings.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

std::string CountedRecordingPath(const std::string& name, const std::string& extension) {
    return CountedRecordings().File("out/" + name + extension);
}

struct TCountedRecording {
    const char* Name;
    const char* Extension;   // of the file, by which the decoders open it
    const char* CountLine;   // the start of --check's line for the count, up to its value
    const char* SampleChunk; // the chunk whose frames it counts
    bool BigEndian;          // the count's byte order
    std::size_t DataAt;      // the first byte of the samples
    std::uint32_t FrameBytes;
    std::size_t CountAt;
    std::size_t CountWidth;
    std::vector<std::pair<std::size_t, std::size_t>> Fields; // the fields the mend writes: offset, width
};

void PrintTo(const TCountedRecording& recording, std::ostream* out) {
    *out << recording.Name;
}

std::vector<TCountedRecording> CountedRecordingCases() {
    // sox writes fmt with 18 bytes, then fact, then data; ffmpeg's RF64 ds64, fmt, LIST INFO, data; its
    // AIFF COMM of 18 bytes, then SSND with an offset of 0.
    const char* fact = "0x0000002E: [fact] sample count ";
    const char* ds64 = "0x00000024: [ds64] ds64 sampleCount ";
    const char* comm = "0x00000016: [COMM] numSampleFrames ";
    return {{"sox-float", ".wav", fact, "data", false, 58, 4, 46, 4, {{4, 4}, {46, 4}, {54, 4}}},
            {"sox-float-zeroed", ".wav", fact, "data", false, 58, 4, 46, 4, {{4, 4}, {46, 4}, {54, 4}}},
            {"ffmpeg-rf64", ".wav", ds64, "data", false, 114, 2, 36, 8, {{20, 8}, {28, 8}, {36, 8}}},
            {"ffmpeg-aiff", ".aiff", comm, "SSND", true, 54, 2, 22, 4, {{4, 4}, {22, 4}, {42, 4}}}};
}

std::uint64_t CountedValueAt(const std::vector<std::uint8_t>& bytes, const TCountedRecording& recording) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < recording.CountWidth; ++i) {
        const std::size_t byte = recording.BigEndian ? i : recording.CountWidth - 1 - i;
        value = value << 8 | bytes[recording.CountAt + byte];
    }
    return value;
}

// What a program prints for the file, trimmed, or nothing when it is not installed or fails.
std::optional<std::string> CountedToolSays(const TTempDir& dir, const std::string& program,
                                           std::vector<std::string> args, const std::string& path) {
    const auto exe = FindProgram(program);
    if (!exe)
        return std::nullopt;
    args.push_back(path);
    const TToolRun run = RunTool(exe->c_str(), dir, args);
    if (run.ExitCode != 0)
        return std::nullopt;
    std::string out = run.Out;
    out.erase(std::find_if(out.rbegin(), out.rend(), [](char c) { return c != '\n' && c != ' '; }).base(),
              out.end());
    return out;
}

// sox's reading of a file in the samples' own encoding: float stays float, undithered.
std::optional<std::string> CountedSoxSamples(const TTempDir& dir, const std::string& path) {
    const auto sox = FindProgram("sox");
    if (!sox)
        return std::nullopt;
    const TToolRun run = RunTool(sox->c_str(), dir, {path, "-t", "raw", "-"});
    return run.ExitCode == 0 ? std::optional<std::string>(run.Out) : std::nullopt;
}

class CountedRecording : public ::testing::TestWithParam<TCountedRecording> {
protected:
    void SetUp() override {
        if (!FindProgram("python3") || !FindProgram("sox") || !FindProgram("ffmpeg"))
            GTEST_SKIP() << "python3, sox and ffmpeg make the recordings";
        Broken = ReadAllBytes(CountedRecordingPath(GetParam().Name, GetParam().Extension));
        ASSERT_GT(Broken.size(), GetParam().DataAt);
        Frames = (Broken.size() - GetParam().DataAt) / GetParam().FrameBytes;
    }

    TTempDir Dir;
    std::vector<std::uint8_t> Broken;
    std::uint64_t Frames = 0;
};

TEST_P(CountedRecording, CheckTellsTheCountOfTheFramesHeld) {
    const TCountedRecording& c = GetParam();
    const TToolRun check = DumpWithShippedDefs(Dir, {"--check", CountedRecordingPath(c.Name, c.Extension)});
    EXPECT_EQ(check.ExitCode, 3); // problems found
    const std::string frames = std::to_string(Frames);
    std::string line = c.CountLine;
    line += std::to_string(CountedValueAt(Broken, c));
    line += " does not match the " + frames;
    line += " frames of [";
    line += c.SampleChunk;
    line += "], should be " + frames + "\n";
    EXPECT_NE(check.Out.find(line), std::string::npos) << check.Out;
}

TEST_P(CountedRecording, MendSetsTheCountAndTheDecodersReadEveryFrameHeld) {
    const TCountedRecording& c = GetParam();
    const std::string path = Dir.Write(std::string("mended") + c.Extension, Broken);
    const TToolRun mend = EditWithShippedDefs(Dir, {"--mend-sizes", path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    EXPECT_NE(mend.Out.find(" sample count\n"), std::string::npos) << mend.Out;
    EXPECT_NE(mend.Out.find("\n2 sizes and 1 sample count written\n"), std::string::npos) << mend.Out;
    const std::vector<std::uint8_t> mended = ReadAllBytes(path);
    ASSERT_EQ(mended.size(), Broken.size());
    for (std::size_t at = 0; at < mended.size(); ++at) {
        const bool field = std::any_of(c.Fields.begin(), c.Fields.end(), [&](const auto& f) {
            return at >= f.first && at < f.first + f.second;
        });
        if (!field) {
            ASSERT_EQ(mended[at], Broken[at]) << "at " << at;
        }
    }
    EXPECT_EQ(CountedValueAt(mended, c), Frames);
    const TToolRun check = DumpWithShippedDefs(Dir, {"--check", path});
    EXPECT_EQ(check.Out.find("sample count"), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find("sampleCount"), std::string::npos) << check.Out;
    EXPECT_EQ(check.Out.find("numSampleFrames"), std::string::npos) << check.Out;

    // soxi and ffprobe count the frames the data holds.
    const std::string frames = std::to_string(Frames);
    if (const auto soxi = CountedToolSays(Dir, "soxi", {"-s"}, path)) {
        EXPECT_EQ(*soxi, frames);
    }
    if (const auto ffprobe = CountedToolSays(
            Dir, "ffprobe", {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0"}, path)) {
        EXPECT_EQ(*ffprobe, frames);
    }

    // Every decoder reads those frames as it reads them from the intact original, which holds the same
    // samples and, where the writer was killed, more after them.
    const std::string intact = CountedRecordingPath(std::string(c.Name) + "-intact", c.Extension);
    const std::vector<std::uint8_t> intactBytes = ReadAllBytes(intact);
    const std::uint64_t intactFrames = (intactBytes.size() - c.DataAt) / c.FrameBytes;
    ASSERT_TRUE(std::equal(Broken.begin() + static_cast<std::ptrdiff_t>(c.DataAt), Broken.end(),
                           intactBytes.begin() + static_cast<std::ptrdiff_t>(c.DataAt)));
    std::vector<TNamedDecoder> decoders = InstalledDecoders();
    decoders.push_back({"sox in the samples' encoding", {".wav"}, CountedSoxSamples});
    int compared = 0;
    for (const TNamedDecoder& decoder : decoders) {
        const std::optional<std::string> original = decoder.Decode(Dir, intact);
        // Python's wave reads neither float nor RF64; sox dithers float down to 16 bits, differently
        // each time.
        if (!Opens(decoder, path) || !original || decoder.Decode(Dir, intact) != original)
            continue;
        const std::optional<std::string> read = decoder.Decode(Dir, path);
        ASSERT_TRUE(read) << decoder.Name;
        EXPECT_EQ(read->size() * intactFrames, original->size() * Frames)
            << decoder.Name << " reads " << read->size() << " bytes of " << original->size();
        EXPECT_TRUE(original->compare(0, read->size(), *read) == 0) << decoder.Name;
        ++compared;
    }
    EXPECT_GE(compared, 2);
}

INSTANTIATE_TEST_SUITE_P(Writers, CountedRecording, ::testing::ValuesIn(CountedRecordingCases()),
                         [](const ::testing::TestParamInfo<TCountedRecording>& info) {
                             std::string name = info.param.Name;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

} // namespace
