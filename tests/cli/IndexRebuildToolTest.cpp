// chunkwell-edit --rebuild-index on AVIs that real writers left as recordings that stopped, or that were
// cut inside their movi list or their idx1 (make-stopped-avis.py): after the mend of their sizes and the
// rebuild, ffprobe tells each stream's frames and duration, ffmpeg and GStreamer's avidemux read the
// frames the broken file holds byte for byte as they read them before, and the new idx1 lists those
// frames as the intact file's does.
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const TTempDir& StoppedAvis() {
    static const TTempDir dir;
    static const bool made = RunFixtureScript("make-stopped-avis.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

std::string StoppedAviPath(const std::string& writer, const std::string& state) {
    return StoppedAvis().File("out/" + writer + "-" + state + ".avi");
}

enum class TAviDamage { Stopped, CutInMovi, CutInIndex };

struct TRebuiltCase {
    const char* Writer;
    TAviDamage Damage;
};

void PrintTo(const TRebuiltCase& c, std::ostream* out) {
    *out << c.Writer
         << (c.Damage == TAviDamage::Stopped     ? "-stopped"
             : c.Damage == TAviDamage::CutInMovi ? "-cut-movi"
                                                 : "-cut-index");
}

std::string DamageName(TAviDamage damage) {
    return damage == TAviDamage::Stopped     ? "stopped"
           : damage == TAviDamage::CutInMovi ? "cut-movi"
                                             : "cut-index";
}

std::uint32_t RebuiltUint32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) |
           (std::uint32_t{bytes[at + 2]} << 16) | (std::uint32_t{bytes[at + 3]} << 24);
}

// An idx1 entry as a player reads it: the frame's position in the file, its ID and size, and whether it
// is flagged a keyframe.
struct TRebuiltEntry {
    std::string ID;
    std::uint32_t Size = 0;
    bool Key = false;
    bool operator==(const TRebuiltEntry&) const = default;
};

// The entries of the file's idx1 by the frames' positions; the offsets counted from the movi list's
// sub-type or, where its first entry points at no frame so, from the start of the file.
std::map<std::uint64_t, TRebuiltEntry> RebuiltIndexEntries(const std::vector<std::uint8_t>& bytes) {
    std::map<std::uint64_t, TRebuiltEntry> entries;
    std::size_t movi = 0;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = RebuiltUint32At(bytes, at + 4);
        if (std::memcmp(&bytes[at], "LIST", 4) == 0 && std::memcmp(&bytes[at + 8], "movi", 4) == 0)
            movi = at + 8;
        if (std::memcmp(&bytes[at], "idx1", 4) == 0 && at + 8 + size <= bytes.size()) {
            const std::size_t first = at + 8;
            const bool relative =
                size >= 16 && movi + RebuiltUint32At(bytes, first + 8) + 4 <= bytes.size() &&
                std::memcmp(&bytes[movi + RebuiltUint32At(bytes, first + 8)], &bytes[first], 4) == 0;
            for (std::size_t entry = first; entry + 16 <= first + size; entry += 16)
                entries[RebuiltUint32At(bytes, entry + 8) + (relative ? movi : 0)] = {
                    std::string(reinterpret_cast<const char*>(&bytes[entry]), 4),
                    RebuiltUint32At(bytes, entry + 12), (RebuiltUint32At(bytes, entry + 4) & 0x10) != 0};
        }
        at += 8 + size + (size % 2);
    }
    return entries;
}

// ffmpeg's frame by frame checksums, the header lines (which name the file) left out.
std::string RebuiltFrameSums(const TTempDir& dir, const std::string& path) {
    const TToolRun run = RunTool(FindProgram("ffmpeg")->c_str(), dir,
                                 {"-v", "error", "-nostdin", "-i", path, "-f", "framemd5", "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::istringstream lines(run.Out);
    std::string sums;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            sums += line + '\n';
    return sums;
}

// The sound ffmpeg decodes from the file, as 16-bit samples.
std::string RebuiltSound(const TTempDir& dir, const std::string& path) {
    const TToolRun run = RunTool(FindProgram("ffmpeg")->c_str(), dir,
                                 {"-v", "quiet", "-nostdin", "-i", path, "-map", "0:a", "-f", "s16le", "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return run.Out;
}

// Per stream of the checksums, the frames decoded and the sum of their durations (in the stream's time
// base: a frame each for video, the samples for audio).
std::map<int, std::pair<long, long>> RebuiltDecodedCounts(const std::string& sums) {
    std::map<int, std::pair<long, long>> counts;
    std::istringstream lines(sums);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int stream = 0;
        long dts = 0, pts = 0, duration = 0;
        char comma = 0;
        fields >> stream >> comma >> dts >> comma >> pts >> comma >> duration;
        ++counts[stream].first;
        counts[stream].second += duration;
    }
    return counts;
}

// ffprobe's frame count and duration of each stream, as it reads them from the headers and the index.
std::vector<std::string> RebuiltProbedStreams(const TTempDir& dir, const std::string& path) {
    const TToolRun run =
        RunTool(FindProgram("ffprobe")->c_str(), dir,
                {"-v", "error", "-show_entries", "stream=nb_frames,duration", "-of", "csv=p=0", path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::string> streams;
    std::istringstream lines(run.Out);
    for (std::string line; std::getline(lines, line);)
        streams.push_back(line);
    return streams;
}

// The video frames GStreamer's avidemux reads from the file, one after the other; none without GStreamer.
std::optional<std::vector<std::uint8_t>> RebuiltGstreamerFrames(const TTempDir& dir, const std::string& path,
                                                                const std::string& out) {
    const auto gst = FindProgram("gst-launch-1.0");
    if (!gst)
        return std::nullopt;
    std::string location = "location=";
    location += path;
    std::string sink = "location=";
    sink += dir.File(out);
    const TToolRun run =
        RunTool(gst->c_str(), dir,
                {"-q", "filesrc", location, "!", "avidemux", "name=d", "d.video_0", "!", "filesink", sink});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return ReadAllBytes(dir.File(out));
}

// A stream's line of RebuiltProbedStreams.
std::string RebuiltProbeLine(double seconds, long frames) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f,%ld", seconds, frames);
    return text;
}

class RebuiltAvi : public ::testing::TestWithParam<TRebuiltCase> {
protected:
    void SetUp() override {
        if (!FindProgram("python3") || !FindProgram("ffmpeg") || !FindProgram("ffprobe"))
            GTEST_SKIP() << "python3, ffmpeg and ffprobe make and read the recordings";
        const TRebuiltCase& c = GetParam();
        Broken = ReadAllBytes(StoppedAviPath(c.Writer, DamageName(c.Damage)));
        Intact = ReadAllBytes(StoppedAviPath(c.Writer, "intact"));
        if (Broken.empty() && std::string(c.Writer) == "ffmpeg-h264")
            GTEST_SKIP() << "the installed ffmpeg encodes no H.264";
        ASSERT_FALSE(Broken.empty());
        ASSERT_FALSE(Intact.empty());
    }

    TTempDir Dir;
    std::vector<std::uint8_t> Broken;
    std::vector<std::uint8_t> Intact;
};

TEST_P(RebuiltAvi, MendAndRebuildGivePlayersTheFramesHeld) {
    const TRebuiltCase& c = GetParam();
    const std::string path = Dir.Write("rebuilt.avi", Broken);
    const TToolRun mend = EditWithShippedDefs(Dir, {"--mend-sizes", path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    const std::string mended = Dir.Write("mended.avi", ReadAllBytes(path));
    const std::string before = RebuiltFrameSums(Dir, mended);
    const TToolRun rebuild = EditWithShippedDefs(Dir, {"--rebuild-index", path});
    ASSERT_EQ(rebuild.ExitCode, 0) << rebuild.Err;
    EXPECT_NE(rebuild.Out.find("written and read back with the new index\n"), std::string::npos)
        << rebuild.Out;
    // A chunk of sound cut short never becomes JUNK: its samples stay where players read them.
    EXPECT_FALSE(std::regex_search(rebuild.Out, std::regex("wb\\] at 0x[0-9A-F]{8} becomes \\[JUNK\\]")))
        << rebuild.Out;

    // ffmpeg decodes every frame it decoded before, byte for byte; after them at most the samples of a
    // chunk of sound that the cut left short, which the rebuild keeps as a chunk of the bytes left.
    const std::string after = RebuiltFrameSums(Dir, path);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(after.substr(0, before.size()), before);
    const std::string added = after.substr(std::min(before.size(), after.size()));
    EXPECT_TRUE(added.empty() || (c.Damage == TAviDamage::CutInMovi && added.rfind("1,", 0) == 0 &&
                                  std::count(added.begin(), added.end(), '\n') == 1))
        << added;
    if (const auto gstBefore = RebuiltGstreamerFrames(Dir, mended, "gst-before.bin")) {
        const auto gstAfter = RebuiltGstreamerFrames(Dir, path, "gst-after.bin");
        EXPECT_FALSE(gstBefore->empty());
        EXPECT_TRUE(gstAfter == gstBefore);
    }

    // ffprobe tells each stream's frames and duration: the frames decoded, with the intact file's timing;
    // a recording cut only in its index holds all the intact file's frames.
    const auto decoded = RebuiltDecodedCounts(after);
    const std::vector<std::string> probed = RebuiltProbedStreams(Dir, path);
    const std::vector<std::string> intactProbed =
        RebuiltProbedStreams(Dir, StoppedAviPath(c.Writer, "intact"));
    ASSERT_EQ(probed.size(), intactProbed.size());
    ASSERT_EQ(probed.size(), decoded.size());
    const double intactSeconds = std::stod(intactProbed[0]);
    const long intactFrames = std::stol(intactProbed[0].substr(intactProbed[0].find(',') + 1));
    const long videoFrames = decoded.at(0).first;
    EXPECT_EQ(probed[0], RebuiltProbeLine(intactSeconds * static_cast<double>(videoFrames) /
                                              static_cast<double>(intactFrames),
                                          videoFrames));
    if (c.Damage == TAviDamage::CutInIndex) {
        EXPECT_EQ(probed, intactProbed);
    }
    if (probed.size() > 1) {
        EXPECT_EQ(probed[1], "N/A," + std::to_string(decoded.at(1).second)) << "audio samples";
        const std::string sound = RebuiltSound(Dir, path);
        const std::string intactSound = RebuiltSound(Dir, StoppedAviPath(c.Writer, "intact"));
        EXPECT_GE(sound.size(), RebuiltSound(Dir, mended).size());
        EXPECT_EQ(sound, intactSound.substr(0, sound.size())) << "the sound is the intact file's";
    }

    // The entries name the frames the intact file's entries name there, and all of them.
    const auto entries = RebuiltIndexEntries(ReadAllBytes(path));
    const auto intactEntries = RebuiltIndexEntries(Intact);
    long held = 0;
    for (const auto& [stream, counts] : decoded)
        held += stream == 0 ? counts.first : 0;
    EXPECT_GE(static_cast<long>(entries.size()), held);
    for (const auto& [position, entry] : entries) {
        const auto intact = intactEntries.find(position);
        ASSERT_NE(intact, intactEntries.end()) << "no intact entry at " << position;
        // The last chunk of sound a cut left short is listed with the bytes left of it.
        const bool cutSound = !added.empty() && position == entries.rbegin()->first;
        TRebuiltEntry expected = intact->second;
        if (cutSound) {
            EXPECT_LT(entry.Size, expected.Size) << "at " << position;
            expected.Size = entry.Size;
        }
        EXPECT_EQ(entry, expected) << "at " << position;
    }

    // A second rebuild finds the index and the counts right.
    const TToolRun again = EditWithShippedDefs(Dir, {"--rebuild-index", path});
    EXPECT_EQ(again.ExitCode, 0) << again.Err;
    EXPECT_NE(again.Out.find("nothing to write"), std::string::npos) << again.Out;
}

std::vector<TRebuiltCase> RebuiltCases() {
    std::vector<TRebuiltCase> cases;
    for (const char* writer : {"ffmpeg-mjpeg", "ffmpeg-mpeg4", "ffmpeg-h264", "gst-avimux"})
        for (const TAviDamage damage : {TAviDamage::Stopped, TAviDamage::CutInMovi, TAviDamage::CutInIndex})
            cases.push_back({writer, damage});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Writers, RebuiltAvi, ::testing::ValuesIn(RebuiltCases()));

void RebuiltPutUint32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The bytes before the idx1, which ends the file.
std::vector<std::uint8_t> RebuiltWithoutIndex(const std::vector<std::uint8_t>& bytes) {
    const std::string tag = "idx1";
    const auto at = std::find_end(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    return {bytes.begin(), at};
}

struct TRefusedRebuild {
    const char* Name;
    const char* Refusal;
    // The intact MJPEG recording changed so: Replaced's text at the first place it occurs, by its own.
    std::string From;
    std::string To;
};

std::vector<std::uint8_t> RebuiltReplacedAt(std::vector<std::uint8_t> bytes, const std::string& from,
                                            const std::string& to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    EXPECT_NE(at, bytes.end()) << from;
    if (at != bytes.end())
        std::copy(to.begin(), to.end(), at);
    return bytes;
}

// Files the rebuild cannot take: each refused with its reason, and not a byte written.
TEST(RebuiltAviRefusals, EachSaysWhyAndWritesNothing) {
    if (!FindProgram("python3") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3 and ffmpeg make the recordings";
    const std::vector<std::uint8_t> intact = ReadAllBytes(StoppedAviPath("ffmpeg-mjpeg", "intact"));
    ASSERT_FALSE(intact.empty());
    // The first frame's size, a frame of 00dc after it in ffmpeg's interleaving.
    const std::size_t firstFrame =
        static_cast<std::size_t>(
            std::search(intact.begin(), intact.end(), std::begin("movi00dc"), std::end("movi00dc") - 1) -
            intact.begin()) +
        4;
    std::string frameHeader(reinterpret_cast<const char*>(&intact[firstFrame]), 8);
    std::string brokenHeader = frameHeader;
    brokenHeader[4] = '\xF0'; // a size that leads into the middle of a frame
    const std::vector<TRefusedRebuild> cases = {
        {"not an AVI", "not an AVI", "AVI LIST", "WAVELIST"},
        {"no movi", "has no LIST movi", "movi00dc", "mova00dc"},
        {"frames that do not walk", "do not lead one to the next", frameHeader, brokenHeader},
        {"OpenDML", "OpenDML indexes are not rebuilt", "JUNK", "indx"},
    };
    TTempDir dir;
    for (const TRefusedRebuild& c : cases) {
        const std::vector<std::uint8_t> bytes = RebuiltReplacedAt(intact, c.From, c.To);
        const std::string path = dir.Write("refused.avi", bytes);
        const TToolRun run = EditWithShippedDefs(dir, {"--rebuild-index", path});
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        EXPECT_NE(run.Err.find(c.Refusal), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << c.Name << ": " << run.Err;
        EXPECT_TRUE(ReadAllBytes(path) == bytes) << c.Name;
    }
    // GStreamer's avimux killed leaves its first sizes, which hold no frame: the mend has to come first.
    const std::vector<std::uint8_t> gst = ReadAllBytes(StoppedAviPath("gst-avimux", "stopped"));
    if (!gst.empty()) {
        const std::string path = dir.Write("gst.avi", gst);
        const TToolRun run = EditWithShippedDefs(dir, {"--rebuild-index", path});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find("mend the sizes first"), std::string::npos) << run.Err;
        EXPECT_TRUE(ReadAllBytes(path) == gst);
    }
    // Sizes that hold the first ten frames alone, each landing on a header: the frames after the form
    // are no size to mend, and an index at the form's end would go before them.
    std::vector<std::uint8_t> shortForm = RebuiltWithoutIndex(intact);
    const std::size_t movi = firstFrame - 12;
    std::size_t at = firstFrame;
    for (int frame = 0; frame < 10; ++frame)
        at += 8 + RebuiltUint32At(shortForm, at + 4) + RebuiltUint32At(shortForm, at + 4) % 2;
    RebuiltPutUint32(shortForm, movi + 4, static_cast<std::uint32_t>(at - movi - 8));
    RebuiltPutUint32(shortForm, 4, static_cast<std::uint32_t>(at - 8));
    const std::string shortPath = dir.Write("short.avi", shortForm);
    const TToolRun run = EditWithShippedDefs(dir, {"--rebuild-index", shortPath});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find("frames follow the RIFF form ([00dc] at "), std::string::npos) << run.Err;
    EXPECT_TRUE(ReadAllBytes(shortPath) == shortForm);
}

TEST(RebuiltAviDryRun, PrintsThePlanAndWritesNothing) {
    if (!FindProgram("python3") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3 and ffmpeg make the recordings";
    TTempDir dir;
    const std::vector<std::uint8_t> broken = ReadAllBytes(StoppedAviPath("ffmpeg-mpeg4", "cut-index"));
    const std::string path = dir.Write("dry.avi", broken);
    const TToolRun run = EditWithShippedDefs(dir, {"--dry-run", "--rebuild-index", path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("idx1: 132 entries, offsets from the movi list's sub-type\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("flags kept from the old index for 65 of its 65 entries\n"), std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("(vids FMP4): 100 frames, 9 keyframes; keyframes by the VOP coding type\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("(dry run: nothing written)\n"), std::string::npos) << run.Out;
    EXPECT_TRUE(ReadAllBytes(path) == broken);
    // With --output, the new version goes to NEW and FILE stays as it is.
    const std::string copy = dir.File("copy.avi");
    const TToolRun written = EditWithShippedDefs(dir, {"--rebuild-index", "--output", copy, path});
    EXPECT_EQ(written.ExitCode, 0) << written.Err;
    EXPECT_TRUE(ReadAllBytes(path) == broken);
    EXPECT_TRUE(ReadAllBytes(copy) == ReadAllBytes(StoppedAviPath("ffmpeg-mpeg4", "intact")));
}

} // namespace

namespace {

// The check tells what players lack in a recording that stopped, and nothing of it once rebuilt; the
// strict check stays as it was.
TEST(RebuiltAviCheck, TellsNoIndexAndWrongCountsUntilRebuilt) {
    if (!FindProgram("python3") || !FindProgram("ffmpeg"))
        GTEST_SKIP() << "python3 and ffmpeg make the recordings";
    TTempDir dir;
    const std::string path =
        dir.Write("checked.avi", ReadAllBytes(StoppedAviPath("ffmpeg-mjpeg", "stopped")));
    ASSERT_EQ(EditWithShippedDefs(dir, {"--mend-sizes", path}).ExitCode, 0);
    const TToolRun check = DumpWithShippedDefs(dir, {"--check", path});
    EXPECT_EQ(check.ExitCode, 3);
    EXPECT_EQ(check.Out,
              "0x00000000: [RIFF] AVI of 131 frames has no idx1: players show no duration and seek "
              "slowly; rebuild the index\n"
              "0x00000030: [avih] avih total frames is 0, not the count of the frames found, should be "
              "100\n"
              "0x0000008C: [strh] strh length of stream 0 is 0, not the count of the frames found, "
              "should be 100\n"
              "0x00001174: [strh] strh length of stream 1 is 0, not the count of the frames found, "
              "should be 31744\n");
    const TToolRun json = DumpWithShippedDefs(dir, {"--check", "--json", path});
    EXPECT_NE(json.Out.find("\"avi-no-index\""), std::string::npos) << json.Out;
    EXPECT_NE(json.Out.find("\"avi-frame-count\""), std::string::npos) << json.Out;
    const TToolRun strict = DumpWithShippedDefs(dir, {"--check", "--strict", path});
    EXPECT_EQ(strict.Out.find("idx1"), std::string::npos) << strict.Out;
    EXPECT_EQ(strict.Out.find("frames"), std::string::npos) << strict.Out;

    ASSERT_EQ(EditWithShippedDefs(dir, {"--rebuild-index", path}).ExitCode, 0);
    const TToolRun rebuilt = DumpWithShippedDefs(dir, {"--check", path});
    EXPECT_EQ(rebuilt.ExitCode, 0) << rebuilt.Out;
}

} // namespace

namespace {

TEST(RebuiltAviCommandLine, RefusesWhatDoesNotGoWithTheRebuild) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--rebuild-index"}, "FILE is missing"},
        {{"--rebuild-index", "a.avi", "b.avi"}, "--rebuild-index takes FILE alone"},
        {{"--rebuild-index", "--mend-sizes", "a.avi"}, "--rebuild-index is a change of its own"},
        {{"--rebuild-index", "--strict", "a.avi"}, "--rebuild-index reads an AVI leniently"},
        {{"--rebuild-index", "--rebuild-as", "8000,1,16", "--output", "b.wav", "a.avi"},
         "--rebuild-index and a rebuild of a WAVE cannot go together"},
    };
    TTempDir dir;
    for (const auto& [args, refusal] : cases) {
        const TToolRun run = EditWithShippedDefs(dir, args);
        EXPECT_EQ(run.ExitCode, 2) << refusal;
        EXPECT_NE(run.Err.find(refusal), std::string::npos) << run.Err;
    }
}

} // namespace
