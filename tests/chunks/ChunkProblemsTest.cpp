// The problems report: one small file per kind of fault, sound files that have none, in both byte orders
// and after a lenient and a strict scan.
#include "ChunkProblems.h"
#include "ChunkBuilder.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <set>

namespace {

constexpr char PROBLEM_DEFINITIONS[] = "[Containers]\n"
                                       "RIFF=RIFF Form\n"
                                       "RIFX=RIFF Form (Big Endian)\n"
                                       "RF64=RF64 Form\n"
                                       "BW64=BW64 Form\n"
                                       "LIST=List\n"
                                       "FORM=IFF Form\n"
                                       "[SkipContainers]\n"
                                       "movi=frame data\n";

struct TFmt {
    std::uint16_t Tag = 1;
    std::uint16_t Channels = 1;
    std::uint32_t SampleRate = 8000;
    std::uint32_t ByteRate = 16000;
    std::uint16_t BlockAlign = 2;
    std::uint16_t Bits = 16;
};

TChunkBuilder& Fmt(TChunkBuilder& builder, const TFmt& fmt = {}) {
    return builder.Header("fmt ", 16)
        .U16(fmt.Tag)
        .U16(fmt.Channels)
        .U32(fmt.SampleRate)
        .U32(fmt.ByteRate)
        .U16(fmt.BlockAlign)
        .U16(fmt.Bits);
}

// A WAVE form with nothing wrong: fmt, data, and a list with an odd-sized, padded string.
std::vector<std::uint8_t> SoundFile(bool bigEndian) {
    TChunkBuilder b(bigEndian);
    b.Begin(bigEndian ? "RIFX" : "RIFF", "WAVE");
    Fmt(b).Chunk("data", {1, 2, 3, 4}).Begin("LIST", "INFO").Chunk("INAM", {'a', 'b', 'c'}).End();
    return b.End().Bytes();
}

struct TDs64Fields {
    std::uint64_t RiffSize = 76;
    std::uint64_t DataSize = 4;
    std::uint32_t Size = 28;
    std::uint32_t TableLength = 0;
    std::vector<std::pair<std::string, std::uint64_t>> Table = {};
};

// An RF64 form as ffmpeg writes it: both 32-bit sizes 0xFFFFFFFF, the real ones in ds64 at 12, fmt at
// 48 and data at 72 with 4 bytes; 84 bytes in all when the table is empty.
std::vector<std::uint8_t> Rf64File(const TDs64Fields& ds64) {
    TChunkBuilder b;
    b.Header("RF64", PLACEHOLDER_SIZE).Raw({'W', 'A', 'V', 'E'}).Header("ds64", ds64.Size);
    b.U64(ds64.RiffSize);
    if (ds64.Size >= 16)
        b.U64(ds64.DataSize);
    if (ds64.Size >= DS64_MINIMUM_SIZE) {
        b.U64(0);
        b.U32(ds64.TableLength);
    }
    for (const auto& [id, size] : ds64.Table) {
        b.Raw(std::vector<std::uint8_t>(id.begin(), id.end()));
        b.U64(size);
    }
    Fmt(b).Header("data", PLACEHOLDER_SIZE).Raw({1, 2, 3, 4});
    return b.Bytes();
}

void SetU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> 8 * i);
}

// An index entry of an AVI idx1 chunk.
TChunkBuilder& IndexEntry(TChunkBuilder& builder, std::string_view id, std::uint32_t offset,
                          std::uint32_t size) {
    return builder
        .Raw({static_cast<std::uint8_t>(id[0]), static_cast<std::uint8_t>(id[1]),
              static_cast<std::uint8_t>(id[2]), static_cast<std::uint8_t>(id[3])})
        .U32(0x10)
        .U32(offset)
        .U32(size);
}

// RIFF AVI with a movi list at 12 whose type lies at 20: "00dc" at 24 with 4 bytes, "01wb" at 36 with 2;
// the list ends at 46, where idx1 begins.
TChunkBuilder AviWithMovi() {
    TChunkBuilder b;
    b.Begin("RIFF", "AVI ").Begin("LIST", "movi").Chunk("00dc", {1, 2, 3, 4}).Chunk("01wb", {5, 6}).End();
    return b;
}

// Per problem: kind@offset[ID]:found, "->expected" when known.
std::string DescribeProblems(const std::vector<TChunkProblem>& problems) {
    std::string out;
    for (const TChunkProblem& p : problems) {
        out.append(ProblemKindName(p.Kind)).append("@").append(std::to_string(p.Offset));
        out.append("[").append(IdText(p.ID)).append("]:").append(std::to_string(p.Found));
        if (p.Expected)
            out.append("->").append(std::to_string(*p.Expected));
        out.append("; ");
    }
    return out;
}

class ChunkProblemsTest : public ::testing::Test {
protected:
    void SetUp() override { FDefs = FDir.WriteText("RiffDef.ini", PROBLEM_DEFINITIONS); }

    std::vector<TChunkProblem> Check(const std::vector<std::uint8_t>& bytes, bool lenient,
                                     bool bigEndian = false, bool padding = true) {
        FReader = std::make_unique<TRiffChunkReader>(FDir.Write("input.bin", bytes), FDefs);
        FReader->FLenientSizes = lenient;
        FReader->FBigEndian = bigEndian;
        FReader->FOddPadding = padding;
        FReader->ScanFile(0);
        return FindChunkProblems(*FReader);
    }

    TTempDir FDir;
    std::string FDefs;
    std::unique_ptr<TRiffChunkReader> FReader;
};

struct TProblemCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Lenient;
    const char* Strict; // null: as lenient
    bool BigEndian = false;
};

std::vector<TProblemCase> ProblemFileCases() {
    std::vector<TProblemCase> cases;
    cases.push_back({"SoundFile", SoundFile(false), "", nullptr});
    cases.push_back({"BigEndianSoundFile", SoundFile(true), "", nullptr, true});
    {
        // 64 bytes follow the header, not 66.
        std::vector<std::uint8_t> bytes = SoundFile(false);
        SetU32(bytes, 4, 66);
        cases.push_back({"FormSize", bytes, "form-size@0[RIFF]:66->64; ", nullptr});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Begin("LIST", "test").Header("abcd", 40).Raw({1, 2, 3, 4}).End();
        b.Chunk("efgh", {1, 2}).End();
        cases.push_back({"PastParent", b.Bytes(), "past-parent@24[abcd]:40->4; ", nullptr});
    }
    {
        // A strict scan does not list a chunk whose size exceeds the file: the report reads its header.
        const auto bytes = TChunkBuilder().Header("abcd", 100).Raw({1, 2, 3, 4}).Bytes();
        cases.push_back({"PastFile", bytes, "past-file@0[abcd]:100->4; ", nullptr});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Header("data", PLACEHOLDER_SIZE).Raw(std::vector<std::uint8_t>(10, 7)).End();
        cases.push_back({"PlaceholderSize", b.Bytes(), "placeholder-size@12[data]:4294967295->10; ",
                         "past-file@12[data]:4294967295->10; "});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("abcd", {1, 2, 3}, false).End();
        // Named at the chunk, the offset Add Pad Byte takes; a strict scan names the missing byte.
        cases.push_back({"MissingPad", b.Bytes(), "missing-pad@12[abcd]:3; ", "missing-pad@23[abcd]:3; "});
    }
    {
        // As the usual .sf3 converter writes a soundfont: the odd sample chunk ends its list without a
        // pad byte, and the next list starts right after. Each is named at its own offset, the list
        // before the chunk it holds; a strict scan names the missing byte and reads the next header's
        // first byte as the list's pad.
        TChunkBuilder b;
        b.Header("RIFF", 4 + 12 + 8 + 5 + 12 + 20).Raw({'s', 'f', 'b', 'k'});
        b.Header("LIST", 4 + 8 + 5).Raw({'s', 'd', 't', 'a'}).Header("smpl", 5).Raw({1, 2, 3, 4, 5});
        b.Header("LIST", 4 + 20).Raw({'p', 'd', 't', 'a'}).Chunk("phdr", {9, 9}).Chunk("pbag", {8, 8});
        b.Raw({0});
        cases.push_back({"ListEndingInAChunkWithoutItsPad", b.Bytes(),
                         "no-pad-before-next@12[LIST]:17; missing-pad@24[smpl]:5; ",
                         "form-size@0[RIFF]:61->62; missing-pad@37[smpl]:5; nonzero-pad@37[LIST]:76; "
                         "unlisted-bytes@38[IST_]:31; "});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("abcd", {1, 2, 3}, false).Raw({'A'}).Chunk("efgh", {}).End();
        cases.push_back({"NonZeroPad", b.Bytes(), "nonzero-pad@23[abcd]:65; ", nullptr});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("abcd", {1, 2}).End().Chunk("junk", {3, 4});
        // Read leniently, a form that holds its children has the right size: the bytes after it are the
        // fault. The strict check still weighs the form against the file.
        cases.push_back({"TrailingChunk", b.Bytes(), "trailing-chunk@22[junk]:2; ",
                         "form-size@0[RIFF]:14->24; trailing-chunk@22[junk]:2; "});
    }
    {
        // A second RIFF form continues the first, as the AVIX forms of a large AVI do.
        TChunkBuilder b;
        b.Begin("RIFF", "AVI ").Chunk("abcd", {1, 2}).End().Begin("RIFF", "AVIX").Chunk("efgh", {3, 4}).End();
        cases.push_back({"FormSeries", b.Bytes(), "", nullptr});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE")
            .Begin("LIST", "test")
            .Chunk("abcd", {1, 2})
            .Raw(std::vector<std::uint8_t>(6, 0));
        cases.push_back(
            {"UnlistedBytesInAList", b.End().End().Bytes(), "unlisted-bytes@34[____]:6; ", nullptr});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("abcd", {1, 2}).End().Raw({'x', 'y', 'z'});
        cases.push_back({"UnlistedBytesAtTheEnd", b.Bytes(), "unlisted-bytes@22[xyz]:3; ",
                         "form-size@0[RIFF]:14->17; unlisted-bytes@22[xyz]:3; "});
    }
    {
        TChunkBuilder b;
        b.Begin("RF64", "WAVE");
        Fmt(b).Chunk("data", {1, 2, 3, 4}).End();
        cases.push_back({"Ds64Missing", b.Bytes(), "ds64-missing@0[RF64]:0; ", nullptr});
    }
    // A strict scan does not read ds64 sizes: it lists nothing of an RF64 form whose size is 0xFFFFFFFF,
    // and finds nothing wrong with that.
    cases.push_back({"Rf64", Rf64File({}), "", nullptr});
    cases.push_back({"Ds64RiffSize", Rf64File({.RiffSize = 90}), "ds64-riff-size@20[ds64]:90->76; ", ""});
    cases.push_back({"Ds64DataSize", Rf64File({.DataSize = 100}),
                     "ds64-data-size@28[ds64]:100->4; ds64-sample-count@36[ds64]:0->2; ", ""});
    // ffmpeg's RF64 to a pipe leaves every ds64 size at 0.
    cases.push_back({"Ds64SizesLeftZero", Rf64File({.RiffSize = 0, .DataSize = 0}),
                     "ds64-riff-size@20[ds64]:0->76; ds64-data-size@28[ds64]:0->4; "
                     "ds64-sample-count@36[ds64]:0->2; ",
                     ""});
    cases.push_back({"Ds64TooShort", Rf64File({.Size = 16}),
                     "ds64-too-short@12[ds64]:16; placeholder-size@60[data]:4294967295->4; ", ""});
    cases.push_back(
        {"Ds64TableTooLong", Rf64File({.TableLength = 1000}), "ds64-table-too-long@44[ds64]:1000; ", ""});
    cases.push_back(
        {"Ds64EntryPastFile",
         Rf64File({.RiffSize = 88, .Size = 40, .TableLength = 1, .Table = {{"abcd", 1ull << 40}}}),
         "ds64-past-file@48[abcd]:1099511627776; ", ""});
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE");
        Fmt(b, {.Channels = 2, .ByteRate = 999, .BlockAlign = 3})
            .Chunk("data", std::vector<std::uint8_t>(8, 0));
        cases.push_back({"FmtFields", b.End().Bytes(),
                         "byte-rate@28[fmt ]:999->32000; block-align@32[fmt ]:3->4; ", nullptr});
    }
    {
        // The fields are read in the file's byte order.
        TChunkBuilder b(true);
        b.Begin("RIFX", "WAVE");
        Fmt(b, {.Channels = 2, .ByteRate = 999, .BlockAlign = 3})
            .Chunk("data", std::vector<std::uint8_t>(8, 0));
        cases.push_back({"BigEndianFmtFields", b.End().Bytes(),
                         "byte-rate@28[fmt ]:999->32000; block-align@32[fmt ]:3->4; ", nullptr, true});
    }
    {
        // Only PCM-like tags: an ADPCM block align says nothing about the sample size.
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE");
        Fmt(b, {.Tag = 0x11, .ByteRate = 4055, .BlockAlign = 256, .Bits = 4}).Chunk("data", {1, 2, 3});
        cases.push_back({"CompressedFmt", b.End().Bytes(), "", nullptr});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE");
        Fmt(b).Chunk("data", {1, 2, 3, 4, 5});
        cases.push_back({"DataPartialFrame", b.End().Bytes(), "data-partial-block@36[data]:5; ", nullptr});
    }
    {
        // Offsets count from the movi type at 20: 4 is 00dc. Four entries miss the list: one past its end,
        // one whose size runs past it, one before its first chunk, one far off.
        TChunkBuilder b = AviWithMovi();
        b.Header("idx1", 5 * 16);
        IndexEntry(b, "00dc", 4, 4);
        IndexEntry(b, "00dc", 100, 4);
        IndexEntry(b, "01wb", 16, 50);
        IndexEntry(b, "01wb", 2, 2);
        IndexEntry(b, "00dc", 0x10000, 4);
        cases.push_back({"IndexOutsideMovi", b.End().Bytes(),
                         "index-outside-movi-count@46[idx1]:4; index-outside-movi@70[00dc]:120; "
                         "index-outside-movi@86[01wb]:36; index-outside-movi@102[01wb]:22; ",
                         nullptr});
    }
    {
        // A first offset at or past the movi list's own position makes every offset a file position.
        TChunkBuilder b = AviWithMovi();
        b.Header("idx1", 2 * 16);
        IndexEntry(b, "00dc", 24, 4);
        IndexEntry(b, "01wb", 36, 2);
        cases.push_back({"AbsoluteIndex", b.End().Bytes(), "", nullptr});
    }
    return cases;
}

class ProblemCases : public ChunkProblemsTest, public ::testing::WithParamInterface<TProblemCase> {};

TEST_P(ProblemCases, AfterALenientScan) {
    EXPECT_EQ(DescribeProblems(Check(GetParam().Bytes, true, GetParam().BigEndian)), GetParam().Lenient);
}

TEST_P(ProblemCases, AfterAStrictScan) {
    const char* expected = GetParam().Strict ? GetParam().Strict : GetParam().Lenient;
    EXPECT_EQ(DescribeProblems(Check(GetParam().Bytes, false, GetParam().BigEndian)), expected);
}

INSTANTIATE_TEST_SUITE_P(Files, ProblemCases, ::testing::ValuesIn(ProblemFileCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ChunkProblemsTest, ProblemsNameTheirChunk) {
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE").Chunk("fmt ", {}).Header("data", PLACEHOLDER_SIZE).Raw({1, 2}).End();
    const auto problems = Check(b.Bytes(), true);
    ASSERT_EQ(problems.size(), 1u);
    ASSERT_TRUE(problems[0].Chunk);
    EXPECT_EQ(*problems[0].Chunk, 2u);
    EXPECT_EQ(IdText(FReader->FChunks[2].ID), "data");
    // A strict scan does not list the chunk: its problem belongs to none.
    const auto strict = Check(b.Bytes(), false);
    ASSERT_EQ(strict.size(), 1u);
    EXPECT_FALSE(strict[0].Chunk);
}

TEST_F(ChunkProblemsTest, WithoutPaddingOddSizesAreNoFault) {
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE").Chunk("abcd", {1, 2, 3}, false).Chunk("efgh", {1}, false).End();
    EXPECT_EQ(DescribeProblems(Check(b.Bytes(), true, false, false)), "");
    // Read with padding, the lenient scan finds the next header right after the odd data and says the
    // pad byte is missing; the strict scan takes the next header's first byte for the pad.
    EXPECT_EQ(DescribeProblems(Check(b.Bytes(), true, false, true)),
              "no-pad-before-next@12[abcd]:3; missing-pad@23[efgh]:1; ");
    EXPECT_EQ(DescribeProblems(Check(b.Bytes(), false, false, true)),
              "nonzero-pad@23[abcd]:101; unlisted-bytes@24[fgh_]:8; ");
}

TEST_F(ChunkProblemsTest, FaultyDs64ChunksCostNoHugeAllocation) {
    // Every count and size as large as its field holds.
    TChunkBuilder b;
    b.Header("RF64", PLACEHOLDER_SIZE).Raw({'W', 'A', 'V', 'E'}).Header("ds64", PLACEHOLDER_SIZE);
    b.U64(UINT64_MAX);
    b.U64(UINT64_MAX);
    b.U64(UINT64_MAX);
    b.U32(UINT32_MAX).Header("data", PLACEHOLDER_SIZE).Raw({1, 2});
    // The ds64 chunk's own size cannot come from its table, and its data chunk lies inside the bytes the
    // lenient scan gives it.
    EXPECT_EQ(DescribeProblems(Check(b.Bytes(), true)),
              "placeholder-size@12[ds64]:4294967295->38; ds64-riff-size@20[ds64]:18446744073709551615->50; "
              "ds64-data-size@28[ds64]:18446744073709551615; ds64-table-too-long@44[ds64]:4294967295; ");
    // The strict scan lists nothing and reads no ds64.
    EXPECT_EQ(DescribeProblems(Check(b.Bytes(), false)), "");
}

TEST_F(ChunkProblemsTest, ManyBadIndexEntriesGiveFewProblems) {
    constexpr std::uint32_t ENTRIES = 100000;
    TChunkBuilder b = AviWithMovi();
    b.Header("idx1", ENTRIES * 16);
    for (std::uint32_t k = 0; k < ENTRIES; ++k)
        IndexEntry(b, "00dc", k % 2 == 0 ? 4 : 1000 + k, 4);
    const auto problems = Check(b.End().Bytes(), true);
    ASSERT_EQ(problems.size(), 1 + LISTED_INDEX_PROBLEMS);
    EXPECT_EQ(problems[0].Kind, TProblemKind::IndexOutsideMoviCount);
    EXPECT_EQ(problems[0].Found, ENTRIES / 2);
    EXPECT_EQ(problems[0].Reference, ENTRIES);
    EXPECT_EQ(ProblemText(problems[0]), "50000 of 100000 idx1 entries point outside the movi list");
}

// Channels set to 1 in a stereo file of 16 bits: the byte rate still equals sample rate * the block align
// field, but the frame the channels and the sample width make is 2 bytes. Each problem names the values
// it compared, so that the user sees why.
TEST_F(ChunkProblemsTest, FmtProblemsNameTheValuesTheyCompared) {
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE");
    Fmt(b, {.Channels = 1, .SampleRate = 44100, .ByteRate = 176400, .BlockAlign = 4})
        .Chunk("data", std::vector<std::uint8_t>(8, 0));
    const auto problems = Check(b.End().Bytes(), true);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(ProblemText(problems[0]),
              "byte rate 176400 is not sample rate 44100 * block align 2 (channels 1 * "
              "bytes per sample 2), should be 88200");
    EXPECT_EQ(ProblemText(problems[1]), "block align 4 is not channels 1 * bytes per sample 2, should be 2");
}

TEST_F(ChunkProblemsTest, AFileThatCannotBeOpenedHasNoProblems) {
    TRiffChunkReader reader(FDir.File("missing.wav"), FDefs);
    reader.FFileSize = 100;
    EXPECT_TRUE(FindChunkProblems(reader).empty());
}

TEST(ProblemText, SaysWhatIsWrongAndWhatTheSizeShouldBe) {
    TChunkProblem problem;
    problem.Kind = TProblemKind::PastFile;
    problem.Found = 1600;
    problem.Expected = 400;
    EXPECT_EQ(ProblemText(problem), "size 1600 runs past the end of the file, should be 400");
    problem.Kind = TProblemKind::NonZeroPad;
    problem.Found = 0x41;
    problem.Expected.reset();
    EXPECT_EQ(ProblemText(problem), "pad byte after the odd size is 0x41, not 0");
    problem.Kind = TProblemKind::Ds64TableTooLong;
    problem.Found = 5000;
    problem.Reference = 6000;
    EXPECT_EQ(ProblemText(problem), "ds64 table length 5000 is above the 4096 entries read");
    problem.Reference = 2;
    EXPECT_EQ(ProblemText(problem), "ds64 table length 5000 reaches past the chunk, which holds 2 entries");
}

TEST(ProblemKindName, IsDistinctForEveryKind) {
    std::set<std::string_view> names;
    const auto last = static_cast<int>(TProblemKind::Rf64FitsInRiff);
    for (int kind = 0; kind <= last; ++kind) {
        const std::string_view name = ProblemKindName(static_cast<TProblemKind>(kind));
        EXPECT_NE(name, "unknown");
        EXPECT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string_view::npos)
            << name;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), static_cast<std::size_t>(last + 1));
}

} // namespace
