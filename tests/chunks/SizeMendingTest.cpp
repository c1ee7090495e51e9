// The sizes proposed for files cut short or written to a pipe: which fields, their old and new values,
// and that the file those mends make scans without a placeholder or truncated size.
#include "SizeMending.h"
#include "ChunkBuilder.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// "#index ID@offset size@field/width old->new; " per mend.
std::string DescribeMendFields(const std::vector<TSizeMend>& mends) {
    std::string out;
    for (const TSizeMend& m : mends) {
        out.append("#").append(std::to_string(m.ChunkIndex)).append(" ").append(IdText(m.ID));
        out.append("@").append(std::to_string(m.ChunkOffset));
        out.append(" size@")
            .append(std::to_string(m.FieldOffset))
            .append("/")
            .append(std::to_string(m.FieldWidth));
        out.append(" ")
            .append(std::to_string(m.OldSize))
            .append("->")
            .append(std::to_string(m.NewSize))
            .append("; ");
    }
    return out;
}

struct TMendCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool BigEndian = false;
    bool OddPadding = true;
    const char* SkipContainers = ""; // lines of [SkipContainers]
    const char* Mends = "";
    const char* MendsAfterMending = ""; // what a scan of the mended file proposes
};

void PrintTo(const TMendCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<TMendCase> MendCases() {
    std::vector<TMendCase> cases;
    {
        TChunkBuilder b;
        b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 964).Raw(Zeros(20));
        cases.push_back({"WaveCutInsideData", b.Bytes(), false, true, "",
                         "#0 RIFF@0 size@4/4 1000->56; #2 data@36 size@40/4 964->20; "});
    }
    {
        TChunkBuilder b;
        b.Header("RIFF", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back({"StreamedWave", b.Bytes(), false, true, "",
                         "#0 RIFF@0 size@4/4 4294967295->46; #2 data@36 size@40/4 4294967295->10; "});
    }
    // An AVI cut inside its movi list, in the middle of an audio chunk: the header list before it is
    // no last chunk and keeps its size.
    const auto avi = [] {
        TChunkBuilder b;
        b.Header("RIFF", 100000).Raw({'A', 'V', 'I', ' '});
        b.Begin("LIST", "hdrl").Chunk("avih", Zeros(56)).End();
        b.Header("LIST", 50000).Raw({'m', 'o', 'v', 'i'}).Chunk("00dc", Zeros(6));
        b.Header("01wb", 2000).Raw(Zeros(30));
        return b.Bytes();
    };
    cases.push_back({"AviCutInsideMovi", avi(), false, true, "",
                     "#0 RIFF@0 size@4/4 100000->144; #3 LIST@88 size@92/4 50000->56; "
                     "#5 01wb@114 size@118/4 2000->30; "});
    cases.push_back({"AviWithMoviSkipped", avi(), false, true, "movi=frames\n",
                     "#0 RIFF@0 size@4/4 100000->144; #3 LIST@88 size@92/4 50000->56; "});
    {
        // ffmpeg's AIFF to a pipe: FORM and SSND of size 0; sizes are written most significant first.
        TChunkBuilder b(true);
        b.Header("FORM", 0).Raw({'A', 'I', 'F', 'F'}).Chunk("COMM", Zeros(18));
        b.Header("SSND", 0).Raw(Zeros(8)).Raw({1, 2, 3, 4, 5, 6});
        cases.push_back({"StreamedAiff", b.Bytes(), true, true, "",
                         "#0 FORM@0 size@4/4 0->52; #2 SSND@38 size@42/4 0->14; "});
    }
    {
        // ffmpeg's RF64 to a pipe: every ds64 size is 0; the headers keep their 0xFFFFFFFF.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(0, 0).Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back({"StreamedRf64", b.Bytes(), false, true, "",
                         "#0 RF64@0 size@20/8 0->82; #3 data@72 size@28/8 0->10; "});
    }
    {
        // A finished RF64 cut short inside its data: the ds64 sizes run past the file (the scan ignores
        // them) and are mended in place.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(5000, 4900).Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back({"Rf64WithStaleDs64", b.Bytes(), false, true, "",
                         "#0 RF64@0 size@20/8 5000->82; #3 data@72 size@28/8 4900->10; "});
    }
    {
        // Cut inside a list after the data: the scan that ignores the stale ds64 reads data to the end,
        // but its ds64 size fits and stays. Once riffSize is mended the scan reads by ds64 and finds the
        // list cut short.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(5000, 10).Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        b.Header("LIST", 100).Raw({'I', 'N', 'F', 'O'});
        cases.push_back({"Rf64StaleRiffSizeFittingDataSize", b.Bytes(), false, true, "",
                         "#0 RF64@0 size@20/8 5000->94; ", "#4 LIST@90 size@94/4 100->4; "});
    }
    {
        // The last chunk's size stands in the ds64 table.
        TChunkBuilder b;
        b.Header("BW64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(84, 10, {{"big ", 20}}).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        b.Header("big ", 0xFFFFFFFF).Raw(Zeros(6));
        cases.push_back({"Bw64TableEntry", b.Bytes(), false, true, "", "#3 big @78 size@52/8 20->6; "});
    }
    {
        // A placeholder with no ds64 field for it: its header takes the size.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(70, 10).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        b.Header("tail", 0xFFFFFFFF).Raw(Zeros(4));
        cases.push_back(
            {"Rf64ChunkWithoutEntry", b.Bytes(), false, true, "", "#3 tail@66 size@70/4 4294967295->4; "});
    }
    cases.push_back(
        {"SoundWave",
         TChunkBuilder().Begin("RIFF", "WAVE").Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(4)).End().Bytes(),
         false, true, "", ""});
    cases.push_back(
        {"SoundOddDataWithPadByte",
         TChunkBuilder().Begin("RIFF", "WAVE").Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(5)).End().Bytes(),
         false, true, "", ""});
    {
        TChunkBuilder b;
        b.Header("RIFF", 0xFFFFFFFF)
            .Raw({'W', 'A', 'V', 'E'})
            .Chunk("fmt ", Zeros(16))
            .Chunk("data", Zeros(5));
        cases.push_back(
            {"OddDataKeepsItsPadByte", b.Bytes(), false, true, "", "#0 RIFF@0 size@4/4 4294967295->42; "});
    }
    {
        // Cut after an odd count of data bytes: all of them stay data, though no pad byte follows.
        TChunkBuilder b;
        b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 1001).Raw(Zeros(7));
        cases.push_back({"CutAfterAnOddCount", b.Bytes(), false, true, "",
                         "#0 RIFF@0 size@4/4 1000->43; #2 data@36 size@40/4 1001->7; "});
    }
    {
        // Without padding, a byte after the last chunk is its data, unless it is zero fill.
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(5), false).Raw({7}).End();
        cases.push_back(
            {"WithoutPaddingTheLastByteIsData", b.Bytes(), false, false, "", "#2 data@36 size@40/4 5->6; "});
        cases.push_back({"WithoutPaddingAZeroLastByteIsFill",
                         TChunkBuilder()
                             .Begin("RIFF", "WAVE")
                             .Chunk("fmt ", Zeros(16))
                             .Chunk("data", Zeros(5))
                             .End()
                             .Bytes(),
                         false, false, "", ""});
    }
    {
        // A level that ends in bytes read as a chunk of no printable ID is left alone: its "size" may be
        // samples after a size that was too small.
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(4));
        b.Raw({1, 2, 3, 4}).U32(2).Raw({7, 7}).End();
        cases.push_back({"InvalidLastChunk", b.Bytes(), false, true, "", ""});
    }
    {
        // Bytes after the main form may be any junk: they are reported, never mended.
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("data", Zeros(4)).End().Header("id3 ", 500).Raw(Zeros(10));
        cases.push_back({"TrailingChunkCutShort", b.Bytes(), false, true, "", ""});
    }
    return cases;
}

class SizeMendingTest : public ::testing::TestWithParam<TMendCase> {
protected:
    void Scan(const std::vector<std::uint8_t>& bytes) {
        const TMendCase& c = GetParam();
        FReader = std::make_unique<TRiffChunkReader>(
            FDir.Write("input.bin", bytes),
            FDir.WriteText("RiffDef.ini", std::string(FORM_DEFINITIONS) +
                                              "[Chunks]\nid3 =ID3 Tag\n[SkipContainers]\n" +
                                              c.SkipContainers));
        FReader->FBigEndian = c.BigEndian;
        FReader->FOddPadding = c.OddPadding;
        FReader->FLenientSizes = true;
        FReader->ScanFile(0);
    }

    TTempDir FDir;
    std::unique_ptr<TRiffChunkReader> FReader;
};

TEST_P(SizeMendingTest, ProposesTheSizesThatReachTheParentsEnd) {
    Scan(GetParam().Bytes);
    EXPECT_EQ(DescribeMendFields(ProposeSizeMends(*FReader)), GetParam().Mends);
}

// The mends put where the file holds their old bytes give a file whose lenient scan reads every size as
// written and (but for a case that says otherwise) proposes nothing more.
TEST_P(SizeMendingTest, MendedFileNeedsNoMore) {
    const TMendCase& c = GetParam();
    Scan(c.Bytes);
    std::vector<std::uint8_t> bytes = c.Bytes;
    for (const TSizeMend& mend : ProposeSizeMends(*FReader)) {
        const auto at = static_cast<std::ptrdiff_t>(mend.FieldOffset);
        const std::vector<std::uint8_t> old = EncodeOldSize(mend, c.BigEndian);
        ASSERT_LE(mend.FieldOffset + old.size(), bytes.size());
        ASSERT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + mend.FieldWidth), old)
            << IdText(mend.ID) << " at " << mend.ChunkOffset;
        const std::vector<std::uint8_t> now = EncodeSizeMend(mend, c.BigEndian);
        std::copy(now.begin(), now.end(), bytes.begin() + at);
    }
    Scan(bytes);
    const TMendPlan plan = PlanSizeMends(*FReader);
    const std::string more = DescribeMendFields(plan.Mends);
    EXPECT_EQ(more, c.MendsAfterMending);
    if (!more.empty() || !plan.LeftOut.empty())
        return;
    for (const TRiffChunk& chunk : FReader->FChunks) {
        EXPECT_TRUE(chunk.SizeSource() == TSizeSource::Header || chunk.SizeSource() == TSizeSource::Ds64)
            << IdText(chunk.ID) << " at " << chunk.Offset << ": " << SizeSourceName(chunk.SizeSource());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SizeMendingTest, ::testing::ValuesIn(MendCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SizeMendEncoding, WidthAndByteOrder) {
    TSizeMend header;
    header.FieldWidth = HEADER_SIZE_WIDTH;
    header.OldSize = 0xFFFFFFFF;
    header.NewSize = 0x01020304;
    EXPECT_EQ(EncodeSizeMend(header, false), (std::vector<std::uint8_t>{4, 3, 2, 1}));
    EXPECT_EQ(EncodeSizeMend(header, true), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(EncodeOldSize(header, true), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    TSizeMend ds64 = header;
    ds64.FieldWidth = DS64_SIZE_WIDTH;
    ds64.NewSize = 0x0102030405060708;
    EXPECT_EQ(EncodeSizeMend(ds64, false), (std::vector<std::uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(EncodeSizeMend(ds64, true), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(EncodeOldSize(ds64, false), (std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

// Each chunk is looked at a fixed number of times, however deep or wide the file: a hundred thousand
// nested lists of placeholder size each get a size, and of a million siblings only the last.
TEST(SizeMendingScale, DeepAndWideFilesStayLinear) {
    constexpr std::uint32_t DEPTH = 100000;
    TChunkBuilder deep;
    for (std::uint32_t level = 0; level < DEPTH; ++level)
        deep.Header("LIST", 0xFFFFFFFF).Raw({'d', 'e', 'e', 'p'});
    deep.Chunk("leaf", Zeros(2));
    constexpr std::uint32_t WIDTH = 1000000;
    TChunkBuilder wide;
    wide.Header("RIFF", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
    for (std::uint32_t i = 0; i < WIDTH; ++i)
        wide.Chunk("abcd", Zeros(2));
    wide.Header("last", 1000).Raw(Zeros(2));

    TTempDir dir;
    const std::string definitions = dir.WriteText("RiffDef.ini", FORM_DEFINITIONS);
    for (const auto* bytes : {&deep.Bytes(), &wide.Bytes()}) {
        TRiffChunkReader reader(dir.Write("scaled.bin", *bytes), definitions);
        reader.FLenientSizes = true;
        reader.ScanFile(0);
        const std::vector<TSizeMend> mends = ProposeSizeMends(reader);
        const bool isDeep = bytes == &deep.Bytes();
        ASSERT_EQ(mends.size(), isDeep ? DEPTH : 2u);
        EXPECT_EQ(mends.front().NewSize, bytes->size() - 8);
        EXPECT_EQ(mends.back().ChunkIndex, reader.FChunks.size() - (isDeep ? 2 : 1));
        EXPECT_EQ(mends.back().NewSize, isDeep ? 14u : 2u);
    }
}

// Past 4 GiB (a sparse file: only the headers are written): a header cannot take a size above
// 0xFFFFFFFE, a ds64 field can.
class LargeFileMends : public ::testing::Test {
protected:
    std::vector<TSizeMend> Propose(const std::vector<std::uint8_t>& head, std::uint64_t fileSize) {
        const std::string path = FDir.Write("large.bin", head);
        std::error_code error;
        std::filesystem::resize_file(path, fileSize, error);
        if (error)
            return {};
        TRiffChunkReader reader(path, FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        reader.FLenientSizes = true;
        reader.FOddPadding = true;
        reader.ScanFile(0);
        return ProposeSizeMends(reader);
    }

    TTempDir FDir;
};

TEST_F(LargeFileMends, HeaderTakesNoSizeAbove0xFFFFFFFE) {
    TChunkBuilder b;
    b.Header("RIFF", 0xFFFFFFFF)
        .Raw({'W', 'A', 'V', 'E'})
        .Chunk("fmt ", Zeros(16))
        .Header("data", 0xFFFFFFFF);
    // The RIFF would need exactly 0xFFFFFFFF, the placeholder itself; the data chunk fits.
    const std::uint64_t fileSize = 0xFFFFFFFFull + 8;
    EXPECT_EQ(DescribeMendFields(Propose(b.Bytes(), fileSize)),
              "#2 data@36 size@40/4 4294967295->4294967259; ");
    // A gibibyte more: neither fits.
    EXPECT_EQ(DescribeMendFields(Propose(b.Bytes(), fileSize + (1ull << 30))), "");
}

TEST_F(LargeFileMends, Ds64FieldTakesAny64BitSize) {
    TChunkBuilder b;
    b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
    b.Ds64(0, 0).Header("data", 0xFFFFFFFF);
    const std::uint64_t fileSize = 6ull << 30;
    EXPECT_EQ(DescribeMendFields(Propose(b.Bytes(), fileSize)),
              "#0 RF64@0 size@20/8 0->" + std::to_string(fileSize - 8) + "; #2 data@48 size@28/8 0->" +
                  std::to_string(fileSize - 56) + "; ");
}

} // namespace
