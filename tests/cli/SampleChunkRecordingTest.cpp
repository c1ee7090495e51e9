// Recordings from real writers, as make-sample-chunk-recordings.py writes them. The float samples of a
// recorder killed mid-write hold printable runs with sizes that fit: none is read as a chunk, and the mend
// changes no sample byte. A chunk of samples whose size was zeroed, left a placeholder or went stale ends
// where the chunks its writer put after the audio begin: the mend gives back the writer's own file.
#include "ChunkBuilder.h"
#include "Decoders.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The path of a recording, made with the others named Stems in a folder of their own the first time a
// test asks: each test program makes only those its tests read. Empty when it could not be made.
std::string SampleChunkRecording(const std::vector<std::string>& stems, const std::string& file) {
    static const TTempDir dir;
    static std::set<std::string> made;
    std::vector<std::string> args;
    for (const std::string& stem : stems)
        if (made.insert(stem).second)
            args.push_back(stem);
    if (!args.empty())
        RunFixtureScript("make-sample-chunk-recordings.py", dir, args);
    return dir.File("out/" + file);
}

// ffmpeg's reading of a file as 32-bit float samples, bit for bit, or nothing without ffmpeg.
std::optional<std::string> FfmpegFloatSamples(const TTempDir& dir, const std::string& path) {
    const auto ffmpeg = FindProgram("ffmpeg");
    if (!ffmpeg)
        return std::nullopt;
    const TToolRun run =
        RunTool(ffmpeg->c_str(), dir, {"-v", "error", "-nostdin", "-i", path, "-f", "f32le", "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return run.Out;
}

std::size_t OffsetOfSampleChunk(const std::vector<std::uint8_t>& bytes, const std::string& id) {
    return static_cast<std::size_t>(std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) -
                                    bytes.begin());
}

// A float recording whose writer was killed after it was fed Fed bytes of samples.
struct TKilledFloat {
    const char* Writer;    // the file names' start: sox-f32 or gst-f32
    std::size_t SamplesAt; // where the writer puts the samples, after its own chunks' headers
    const char* Fed;
};

void PrintTo(const TKilledFloat& killed, std::ostream* out) {
    *out << killed.Writer << " " << killed.Fed;
}

class KilledFloatRecording : public ::testing::TestWithParam<TKilledFloat> {
protected:
    void SetUp() override {
        if (!FindProgram("python3"))
            GTEST_SKIP() << "python3 is not installed";
        const TKilledFloat& killed = GetParam();
        std::string stem = killed.Writer;
        stem += "-killed-";
        stem += killed.Fed;
        std::string intact = killed.Writer;
        intact += "-intact";
        Path = SampleChunkRecording({stem, intact}, stem + ".wav");
        IntactPath = SampleChunkRecording({}, intact + ".wav");
        Broken = ReadAllBytes(Path);
        Intact = ReadAllBytes(IntactPath);
        if (Intact.empty())
            GTEST_SKIP() << killed.Writer << " is not installed";
        ASSERT_GT(Broken.size(), killed.SamplesAt);
        ASSERT_LT(Broken.size(), Intact.size());
    }

    TTempDir Dir;
    std::string Path;
    std::string IntactPath;
    std::vector<std::uint8_t> Broken;
    std::vector<std::uint8_t> Intact;
};

// Every problem names one of the writer's own chunks, and data is proposed all the samples the file holds.
TEST_P(KilledFloatRecording, CheckProposesNoSizeInsideTheSamples) {
    const std::size_t samplesAt = GetParam().SamplesAt;
    const TToolRun check = DumpWithShippedDefs(Dir, {"--check", Path});
    EXPECT_EQ(check.ExitCode, 3) << check.Out;
    std::istringstream lines(check.Out);
    bool dataProposed = false;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_LT(std::stoul(line.substr(0, 10), nullptr, 16), samplesAt) << line;
        if (line.find(": [data] ") == 10) {
            const std::string proposal = "should be " + std::to_string(Broken.size() - samplesAt);
            EXPECT_NE(line.find(proposal), std::string::npos) << line;
            dataProposed = true;
        }
    }
    EXPECT_TRUE(dataProposed) << check.Out;
}

TEST_P(KilledFloatRecording, MendChangesNoSampleAndFfmpegReadsEveryFrameLeft) {
    const std::size_t samplesAt = GetParam().SamplesAt;
    const std::string path = Dir.Write("mended.wav", Broken);
    const TToolRun mend = EditWithShippedDefs(Dir, {"--mend-sizes", path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    const std::vector<std::uint8_t> mended = ReadAllBytes(path);
    ASSERT_EQ(mended.size(), Broken.size());
    const auto samples = static_cast<std::ptrdiff_t>(samplesAt);
    EXPECT_TRUE(std::equal(mended.begin() + samples, mended.end(), Intact.begin() + samples))
        << "a sample byte changed";
    EXPECT_EQ(LittleEndian32At(mended, samplesAt - 4), Broken.size() - samplesAt);
    const std::optional<std::string> read = FfmpegFloatSamples(Dir, path);
    if (!read)
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::optional<std::string> original = FfmpegFloatSamples(Dir, IntactPath);
    ASSERT_TRUE(original);
    // Whole frames of four bytes: the writer was killed in the middle of one.
    EXPECT_EQ(read->size(), (Broken.size() - samplesAt) / 4 * 4);
    EXPECT_TRUE(original->compare(0, read->size(), *read) == 0) << "ffmpeg reads other samples";
}

// sox writes fmt of 18 bytes and fact before data; GStreamer's wavenc fmt of 16 bytes alone.
INSTANTIATE_TEST_SUITE_P(
    KillPoints, KilledFloatRecording,
    ::testing::Values(TKilledFloat{"sox-f32", 58, "200000"}, TKilledFloat{"sox-f32", 58, "700000"},
                      TKilledFloat{"sox-f32", 58, "1300000"}, TKilledFloat{"sox-f32", 58, "2100000"},
                      TKilledFloat{"gst-f32", 44, "200000"}, TKilledFloat{"gst-f32", 44, "700000"},
                      TKilledFloat{"gst-f32", 44, "1300000"}, TKilledFloat{"gst-f32", 44, "2100000"}),
    [](const ::testing::TestParamInfo<TKilledFloat>& info) {
        std::string name = info.param.Writer[0] == 's' ? "Sox" : "Gstreamer";
        name += info.param.Fed;
        return name;
    });

// A damage done to the size of the chunk of samples (or of a list), and to the form's size with it.
struct TSampleSizeDamage {
    std::string Name;
    const char* Stem; // the recording's file name without its extension
    const char* Extension;
    const char* DamagedId; // data or SSND, or a LIST
    bool BigEndian;
    // The size written over the chunk's, from the size it had.
    std::uint32_t (*Damage)(std::uint32_t size);
    bool FormZeroed = false;
};

void PrintTo(const TSampleSizeDamage& damage, std::ostream* out) {
    *out << damage.Name;
}

std::uint32_t ZeroedSampleSize(std::uint32_t) {
    return 0;
}
std::uint32_t AllOnesSampleSize(std::uint32_t) {
    return 0xFFFFFFFF;
}
std::uint32_t HighBitSampleSize(std::uint32_t) {
    return 0x80000000;
}
std::uint32_t StaleShortSampleSize(std::uint32_t size) {
    return size - 256;
}
std::uint32_t SampleSizeIntoTheChunkAfter(std::uint32_t size) {
    return size + 2;
}
std::uint32_t SampleSizePastTheEnd(std::uint32_t size) {
    return size + 65536;
}

std::vector<TSampleSizeDamage> SampleSizeDamages() {
    std::vector<TSampleSizeDamage> damages;
    const struct {
        const char* Prefix;
        const char* Stem;
        const char* Extension;
        const char* Id;
        bool BigEndian;
    } files[] = {{"GstreamerListAfterFloatData", "gst-f32-tags", ".wav", "data", false},
                 {"FfmpegPeaksAfterData", "ffmpeg-s16-peak", ".wav", "data", false},
                 {"FfmpegId3AfterSsnd", "ffmpeg-s16-id3", ".aiff", "SSND", true}};
    const struct {
        const char* Suffix;
        std::uint32_t (*Damage)(std::uint32_t);
        bool FormZeroed;
    } kinds[] = {{"Zeroed", ZeroedSampleSize, false},
                 {"AllOnes", AllOnesSampleSize, false},
                 {"HighBit", HighBitSampleSize, false},
                 {"StaleShort", StaleShortSampleSize, false},
                 {"IntoTheChunkAfter", SampleSizeIntoTheChunkAfter, false},
                 {"PastTheEnd", SampleSizePastTheEnd, false},
                 {"ZeroedWithTheForm", ZeroedSampleSize, true}};
    for (const auto& file : files)
        for (const auto& kind : kinds) {
            std::string name = file.Prefix;
            name += kind.Suffix;
            damages.push_back(
                {name, file.Stem, file.Extension, file.Id, file.BigEndian, kind.Damage, kind.FormZeroed});
        }
    // A list of size 0 holds its children, before the samples and after them.
    damages.push_back(
        {"FfmpegListBeforeDataZeroed", "ffmpeg-s16-peak", ".wav", "LIST", false, ZeroedSampleSize});
    damages.push_back(
        {"GstreamerListAfterDataZeroed", "gst-f32-tags", ".wav", "LIST", false, ZeroedSampleSize});
    return damages;
}

void PutSampleSize(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t size, bool bigEndian) {
    for (std::size_t i = 0; i < 4; ++i) {
        const std::size_t shift = 8 * (bigEndian ? 3 - i : i);
        bytes[at + i] = static_cast<std::uint8_t>(size >> shift);
    }
}

std::uint32_t SampleSizeAt(const std::vector<std::uint8_t>& bytes, std::size_t at, bool bigEndian) {
    std::uint32_t size = 0;
    for (std::size_t i = 0; i < 4; ++i)
        size = size << 8 | bytes[at + (bigEndian ? i : 3 - i)];
    return size;
}

class DamagedSampleSize : public ::testing::TestWithParam<TSampleSizeDamage> {};

TEST_P(DamagedSampleSize, MendGivesBackTheWritersFile) {
    const TSampleSizeDamage& damage = GetParam();
    if (!FindProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    std::string file = damage.Stem;
    file += damage.Extension;
    const std::string original = SampleChunkRecording({damage.Stem}, file);
    const std::vector<std::uint8_t> intact = ReadAllBytes(original);
    if (intact.empty())
        GTEST_SKIP() << "the writer of " << file << " is not installed";
    const std::size_t sizeAt = OffsetOfSampleChunk(intact, damage.DamagedId) + 4;
    ASSERT_LT(sizeAt + 4, intact.size());
    std::vector<std::uint8_t> broken = intact;
    PutSampleSize(broken, sizeAt, damage.Damage(SampleSizeAt(intact, sizeAt, damage.BigEndian)),
                  damage.BigEndian);
    if (damage.FormZeroed)
        PutSampleSize(broken, 4, 0, damage.BigEndian);
    ASSERT_FALSE(broken == intact);

    TTempDir dir;
    std::string name = "damaged";
    name += damage.Extension;
    const std::string path = dir.Write(name, broken);
    const TToolRun check = DumpWithShippedDefs(dir, {"--check", path});
    EXPECT_EQ(check.ExitCode, 3) << check.Out;
    const TToolRun mend = EditWithShippedDefs(dir, {"--mend-sizes", path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    // Only the sizes are written, each back to what the writer wrote: the chunks after the samples stay
    // byte for byte.
    EXPECT_TRUE(ReadAllBytes(path) == intact) << check.Out;
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", path}).Out, "No problems found.\n");
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        if (!Opens(decoder, path))
            continue;
        const std::optional<std::string> expected = decoder.Decode(dir, original);
        // Python's wave reads no float samples; sox dithers them down to 16 bits, differently each time.
        if (!expected || decoder.Decode(dir, original) != expected)
            continue;
        const std::optional<std::string> read = decoder.Decode(dir, path);
        ASSERT_TRUE(read) << decoder.Name;
        EXPECT_TRUE(*read == *expected)
            << decoder.Name << " reads " << read->size() << " bytes of " << expected->size();
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, DamagedSampleSize, ::testing::ValuesIn(SampleSizeDamages()),
                         [](const ::testing::TestParamInfo<TSampleSizeDamage>& info) {
                             return info.param.Name;
                         });

} // namespace
