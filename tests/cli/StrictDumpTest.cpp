// chunkwell-dump with and without --strict: the strict dump is byte for byte the earlier release's
// (tests/data/strict, made by scripts/make-strict-goldens.sh), the default one reads files that streaming
// writers, RF64 and cut copies leave, and sizes and offsets past 4 GiB print in full.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string GOLDEN_DIR = FixturePath("strict");

std::string ReadIfThere(const std::string& path) {
    return std::filesystem::exists(path) ? ReadAllText(path) : std::string();
}

// The fixtures: the files of tests/data, not its folders.
std::vector<std::string> FixtureNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir()))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One golden: NAME[.FLAGS].txt or .json, its standard error in the same name plus ".stderr".
struct TGolden {
    std::string File;    // the golden's own name
    std::string Fixture; // the dumped file in tests/data
    std::vector<std::string> Flags;
};

std::vector<std::string> FlagsOfSuffix(const std::string& suffix) {
    if (suffix == "be")
        return {"--big-endian"};
    if (suffix == "be-nopad")
        return {"--big-endian", "--no-padding"};
    return {};
}

std::vector<TGolden> Goldens() {
    std::vector<TGolden> goldens;
    for (const std::string& fixture : FixtureNames())
        for (const auto& entry : std::filesystem::directory_iterator(GOLDEN_DIR)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind(fixture + ".", 0) != 0 || file.ends_with(".stderr"))
                continue;
            const std::string rest = file.substr(fixture.size() + 1); // txt, json, be.txt, ...
            const std::size_t dot = rest.find('.');
            const std::string suffix = dot == std::string::npos ? "" : rest.substr(0, dot);
            goldens.push_back({file, fixture, FlagsOfSuffix(suffix)});
        }
    std::sort(goldens.begin(), goldens.end(), [](const auto& a, const auto& b) { return a.File < b.File; });
    return goldens;
}

TEST(StrictGoldens, EveryFixtureHasItsTextAndJsonDump) {
    for (const std::string& fixture : FixtureNames()) {
        EXPECT_TRUE(std::filesystem::exists(GOLDEN_DIR + "/" + fixture + ".txt")) << fixture;
        EXPECT_TRUE(std::filesystem::exists(GOLDEN_DIR + "/" + fixture + ".json")) << fixture;
    }
}

void PrintTo(const TGolden& golden, std::ostream* out) {
    *out << golden.File;
}

class StrictDump : public ::testing::TestWithParam<TGolden> {};

TEST_P(StrictDump, PrintsWhatTheEarlierReleasePrinted) {
    const TGolden& golden = GetParam();
    ASSERT_TRUE(golden.File.ends_with(".txt") || golden.File.ends_with(".json")) << golden.File;
    ASSERT_TRUE(!golden.Flags.empty() || golden.File == golden.Fixture + ".txt" ||
                golden.File == golden.Fixture + ".json")
        << "a golden of flags this test does not know: " << golden.File;
    TTempDir dir;
    // The goldens were dumped by bare name from tests/data; here the path is a full one.
    const std::string path = FixturePath(golden.Fixture);
    std::vector<std::string> args{"--strict"};
    args.insert(args.end(), golden.Flags.begin(), golden.Flags.end());
    if (golden.File.ends_with(".json"))
        args.push_back("--json");
    args.insert(args.end(), {"--defs", CHUNKWELL_DATA_DIR, path});
    const TToolRun run = RunTool(CHUNKWELL_DUMP_EXE, dir, args);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(Replaced(run.Out, path, golden.Fixture), ReadAllText(GOLDEN_DIR + "/" + golden.File));
    EXPECT_EQ(Replaced(run.Err, path, golden.Fixture),
              ReadIfThere(GOLDEN_DIR + "/" + golden.File + ".stderr"));
}

INSTANTIATE_TEST_SUITE_P(Goldens, StrictDump, ::testing::ValuesIn(Goldens()), [](const auto& info) {
    std::string name = info.param.File;
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// The JSON's detected form and chunks in short, one line each: "LEVEL OFFSET ID SIZE", and for a chunk
// whose size did not come from its header as it stands " SOURCE HEADERSIZE READSIZE".
struct TShortJson {
    std::string Form;
    std::vector<std::string> Chunks;
};

TShortJson Shortened(const std::string& json) {
    TShortJson shortened;
    static const std::regex form(R"re("detectedForm":\{"id":"(.{4})","bigEndian":(\w+),"padding":(\w+)\})re");
    if (std::smatch match; std::regex_search(json, match, form))
        shortened.Form = match[1].str() + (match[2] == "true" ? " big-endian" : " little-endian") +
                         (match[3] == "true" ? " padded" : " unpadded");
    static const std::regex chunk(
        R"re(^\{"index":\d+,"level":(\d+),"offset":(\d+),"id":"(.{4})","size":(\d+))re"
        R"re((,"sizeSource":"(\w+)","headerSize":(\d+),"readSize":(\d+))?)re");
    std::istringstream lines(json);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, chunk))
            continue;
        std::string text = match[1].str();
        for (int group : {2, 3, 4, 6, 7, 8})
            if (match[group].matched)
                text.append(" ").append(match[group].str());
        shortened.Chunks.push_back(text);
    }
    return shortened;
}

struct TLenientCase {
    const char* Name;
    const char* File;
    std::vector<std::string> Options;
    const char* Form; // empty: none detected
    std::vector<std::string> Chunks;
};

void PrintTo(const TLenientCase& lenientCase, std::ostream* out) {
    *out << lenientCase.Name;
}

class LenientDump : public ::testing::TestWithParam<TLenientCase> {};

TEST_P(LenientDump, ShowsTheWholeFile) {
    TTempDir dir;
    std::vector<std::string> args = GetParam().Options;
    args.insert(args.end(), {"--json", "--defs", CHUNKWELL_DATA_DIR, FixturePath(GetParam().File)});
    const TToolRun run = RunTool(CHUNKWELL_DUMP_EXE, dir, args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TShortJson shortened = Shortened(run.Out);
    EXPECT_EQ(shortened.Form, GetParam().Form);
    EXPECT_EQ(shortened.Chunks, GetParam().Chunks) << run.Out;
}

INSTANTIATE_TEST_SUITE_P(
    ToolMadeFiles, LenientDump,
    ::testing::Values(
        // 364 bytes: a 44-byte header and 320 data bytes, both sizes 0xFFFFFFFF.
        TLenientCase{"FfmpegWaveToAPipe",
                     "ffmpeg-pipe-pcm16-8k.wav",
                     {},
                     "RIFF little-endian padded",
                     {"0 0 RIFF 4294967295 placeholder 4294967295 356", "1 12 fmt  16",
                      "1 36 data 4294967295 placeholder 4294967295 320"}},
        // 5208 bytes with no idx1; movi lists its frames as the window does, not at all.
        TLenientCase{"FfmpegAviToAPipe",
                     "ffmpeg-pipe-mjpeg-pcm.avi",
                     {},
                     "RIFF little-endian padded",
                     {"0 0 RIFF 4294967295 placeholder 4294967295 5200", "1 12 LIST 368", "2 24 avih 56",
                      "2 88 LIST 192", "3 100 strh 56", "3 164 strf 40", "3 212 vprp 68", "2 288 LIST 92",
                      "3 300 strh 56", "3 364 strf 16", "1 388 JUNK 1016",
                      "1 1412 LIST 4294967295 placeholder 4294967295 3788"}},
        // 240 bytes: 28 bytes of ds64 hold the RIFF size 232 and the data size 160.
        TLenientCase{"FfmpegRf64",
                     "ffmpeg-rf64-pcm16-8k.wav",
                     {},
                     "RF64 little-endian padded",
                     {"0 0 RF64 232 ds64 4294967295 232", "1 12 ds64 28", "1 48 fmt  16",
                      "1 72 data 160 ds64 4294967295 160"}},
        // The same to a pipe: the ds64 sizes are all 0, placeholders as a header's 0 is.
        TLenientCase{"FfmpegRf64ToAPipe",
                     "ffmpeg-pipe-rf64-pcm16-8k.wav",
                     {},
                     "RF64 little-endian padded",
                     {"0 0 RF64 0 placeholder 4294967295 232", "1 12 ds64 28", "1 48 fmt  16",
                      "1 72 data 0 placeholder 4294967295 160"}},
        // 444 of 1644 bytes: the data chunk holds 400 of its 1600 bytes.
        TLenientCase{
            "WaveCutShort",
            "ffmpeg-truncated-stereo-8k.wav",
            {},
            "RIFF little-endian padded",
            {"0 0 RIFF 1636 truncated 1636 436", "1 12 fmt  16", "1 36 data 1600 truncated 1600 400"}},
        // 214 bytes, FORM and SSND sizes 0: SSND holds its 8 bytes of offset and block size and 160 samples.
        TLenientCase{"FfmpegAiffToAPipe",
                     "ffmpeg-pipe-mono-8k.aiff",
                     {},
                     "FORM big-endian padded",
                     {"0 0 FORM 0 placeholder 0 206", "1 12 COMM 18", "1 38 SSND 0 placeholder 0 168"}},
        TLenientCase{"SoxAiff",
                     "sox-stereo-8k.aiff",
                     {},
                     "FORM big-endian padded",
                     {"0 0 FORM 400", "1 12 COMT 26", "1 46 COMM 18", "1 72 SSND 328"}},
        TLenientCase{"Sox8svx",
                     "sox-mono-8k.8svx",
                     {},
                     "FORM big-endian padded",
                     {"0 0 FORM 172", "1 12 VHDR 20", "1 40 ANNO 32", "1 80 CHAN 4", "1 92 BODY 80"}},
        // Tracks of odd size 53, 76 and 36 follow each other without pad bytes.
        TLenientCase{"Abc2midi",
                     "abc2midi-two-voices.mid",
                     {},
                     "MThd big-endian unpadded",
                     {"0 0 MThd 6", "0 14 MTrk 53", "0 75 MTrk 76", "0 159 MTrk 36"}},
        // A byte order or padding option given turns detection off, not lenient sizes: the AIFF read
        // little-endian claims 0x90010000 and 0x1A000000 bytes for FORM and COMT.
        TLenientCase{
            "LittleEndianGiven",
            "sox-stereo-8k.aiff",
            {"--little-endian"},
            "",
            {"0 0 FORM 2415984640 truncated 2415984640 400", "1 12 COMT 436207616 truncated 436207616 388"}},
        TLenientCase{
            "PaddingGiven",
            "sox-stereo-8k.aiff",
            {"--padding"},
            "",
            {"0 0 FORM 2415984640 truncated 2415984640 400", "1 12 COMT 436207616 truncated 436207616 388"}},
        // The MIDI file read little-endian: MThd claims 0x06000000 bytes and is read to the file's end.
        TLenientCase{"NoPaddingGiven",
                     "abc2midi-two-voices.mid",
                     {"--no-padding"},
                     "",
                     {"0 0 MThd 100663296 truncated 100663296 195"}},
        // --strict reads it as the earlier release did: a FORM of 0x90010000 bytes is no chunk at all.
        TLenientCase{"Strict", "sox-stereo-8k.aiff", {"--strict"}, "", {}}),
    [](const auto& info) { return std::string(info.param.Name); });

// An RF64 of 5 GiB of sound data, a hole in a sparse file, and a chunk after it: offsets and sizes
// past 32 bits print in full, and the scan reads headers only, so it ends at once.
class HugeRf64 : public ::testing::Test {
protected:
    static constexpr std::uint64_t DATA_SIZE = 5ull << 30;
    static constexpr std::uint64_t DATA_OFFSET = 72; // RF64 12, ds64 8 + 28, fmt 8 + 16
    static constexpr std::uint64_t JUNK_OFFSET = DATA_OFFSET + 8 + DATA_SIZE;
    static constexpr std::uint64_t FILE_SIZE = JUNK_OFFSET + 12;

    void SetUp() override {
        TChunkBuilder head;
        head.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Header("ds64", 28);
        U64(head, FILE_SIZE - 8);
        U64(head, DATA_SIZE);
        U64(head, DATA_SIZE / 2); // sample frames of 16-bit mono
        head.U32(0);              // no table
        head.Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
        head.Header("data", 0xFFFFFFFF);
        ASSERT_EQ(head.Bytes().size(), DATA_OFFSET + 8);
        FPath = FDir.Write("huge.wav", head.Bytes());
        const auto junk = TChunkBuilder().Chunk("JUNK", {1, 2, 3, 4}).Bytes();
        const int fd = open(FPath.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        const ssize_t written = pwrite(fd, junk.data(), junk.size(), static_cast<off_t>(JUNK_OFFSET));
        close(fd);
        ASSERT_EQ(written, static_cast<ssize_t>(junk.size()));
        ASSERT_EQ(std::filesystem::file_size(FPath), FILE_SIZE);
    }
    static void U64(TChunkBuilder& builder, std::uint64_t value) {
        builder.U32(static_cast<std::uint32_t>(value)).U32(static_cast<std::uint32_t>(value >> 32));
    }
    TToolRun Dump(std::vector<std::string> options) const {
        options.insert(options.end(), {"--defs", CHUNKWELL_DATA_DIR, FPath});
        return RunTool(CHUNKWELL_DUMP_EXE, FDir, options);
    }
    TTempDir FDir;
    std::string FPath;
};

TEST_F(HugeRf64, TextShowsFullSizesAndOffsets) {
    const TToolRun run = Dump({"--no-fields"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "") << "the sizes add up to the file's";
    EXPECT_EQ(run.Out, "[" + FPath +
                           "]    5368709212 : Input File\n"
                           "  0x00000000: [RF64]    5368709204 | [WAVE] : Wave Audio\n"
                           "    0x0000000C: [ds64]            28 | 64-bit Data Sizes\n"
                           "    0x00000030: [fmt ]            16 | Format\n"
                           "    0x00000048: [data]    5368709120 | Data\n"
                           "    0x140000050: [JUNK]             4 | Junk (Filler)\n"
                           "Chunks: 5\n"
                           "Total Chunk Size: 5368709212\n");
}

TEST_F(HugeRf64, JsonShowsFullSizesAndOffsets) {
    const TToolRun run = Dump({"--json"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const TShortJson shortened = Shortened(run.Out);
    EXPECT_EQ(shortened.Form, "RF64 little-endian padded");
    const std::vector<std::string> chunks{"0 0 RF64 5368709204 ds64 4294967295 5368709204", "1 12 ds64 28",
                                          "1 48 fmt  16", "1 72 data 5368709120 ds64 4294967295 5368709120",
                                          "1 5368709200 JUNK 4"};
    EXPECT_EQ(shortened.Chunks, chunks) << run.Out;
    EXPECT_NE(run.Out.find("\"totalChunkSize\":5368709212,\"notices\":[]}"), std::string::npos) << run.Out;
}

} // namespace
