// The lenient size rules: files written by tools that could not seek back (placeholder sizes), files cut
// short, and RF64/BW64 forms whose sizes live in their ds64 chunk.
#include "ChunkBuilder.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct TLenientCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool BigEndian;
    // Per chunk: ID@offset/level, then the size source when marked, the declared and the walked size.
    const char* Lenient;
    const char* Strict;
};

std::string DescribeChunks(const TChunkList& chunks) {
    std::string out;
    for (const TRiffChunk& c : chunks) {
        out.append(IdText(c.ID)).append("@").append(std::to_string(c.Offset));
        out.append("/").append(std::to_string(c.Level));
        if (IsSizeMarked(c))
            out.append(" ").append(SizeSourceName(c.SizeSource()));
        out.append(" ").append(std::to_string(chunks.LongSize(c)));
        out.append("/").append(std::to_string(c.WalkSize())).append("; ");
    }
    return out;
}

std::vector<TLenientCase> LenientCases() {
    std::vector<TLenientCase> cases;
    {
        // ffmpeg's WAVE to a pipe: both sizes stay 0xFFFFFFFF.
        TChunkBuilder b;
        b.Header("RIFF", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back(
            {"StreamedWave", b.Bytes(), false,
             "RIFF@0/0 placeholder 4294967295/46; fmt @12/1 16/16; data@36/1 placeholder 4294967295/10; ",
             ""});
    }
    {
        // A top-level container of size 0, as some streaming writers leave it.
        TChunkBuilder b;
        b.Header("RIFF", 0).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(4));
        cases.push_back({"TopLevelContainerOfSizeZero", b.Bytes(), false,
                         "RIFF@0/0 placeholder 0/16; fmt @12/1 4/4; ", "RIFF@0/0 0/0; "});
    }
    {
        // A recording cut short inside its data.
        TChunkBuilder b;
        b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 964).Raw(Zeros(20));
        cases.push_back({"CutShort", b.Bytes(), false,
                         "RIFF@0/0 truncated 1000/56; fmt @12/1 16/16; data@36/1 truncated 964/20; ", ""});
    }
    {
        // A child running past its list, which lies inside the file: the list's sibling stays listed.
        TChunkBuilder b;
        b.Header("LIST", 16).Raw({'I', 'N', 'F', 'O'}).Header("INAM", 100).Raw(Zeros(4));
        b.Chunk("next", Zeros(200));
        cases.push_back({"ChildPastItsParent", b.Bytes(), false,
                         "LIST@0/0 16/16; INAM@12/1 truncated 100/4; next@24/0 200/200; ",
                         "LIST@0/0 16/16; INAM@12/1 100/100; next@24/0 200/200; "});
    }
    {
        // ffmpeg's AIFF to a pipe: FORM of size 0, SSND of size 0 followed by its offset, block size
        // and samples, which form no chunk header.
        TChunkBuilder b(true);
        b.Header("FORM", 0).Raw({'A', 'I', 'F', 'F'}).Chunk("COMM", Zeros(18));
        b.Header("SSND", 0).Raw(Zeros(8)).Raw({1, 2, 3, 4, 5, 6});
        cases.push_back({"StreamedAiff", b.Bytes(), true,
                         "FORM@0/0 placeholder 0/52; COMM@12/1 18/18; SSND@38/1 placeholder 0/14; ",
                         "FORM@0/0 0/0; "});
    }
    {
        // A size of 0 followed by a valid header is an empty chunk, also in a container read to its end.
        TChunkBuilder b;
        b.Header("RIFF", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Header("empt", 0).Chunk("next", Zeros(2));
        cases.push_back({"EmptyChunkBeforeAValidOne", b.Bytes(), false,
                         "RIFF@0/0 placeholder 4294967295/22; empt@12/1 0/0; next@20/1 2/2; ", ""});
    }
    {
        // Inside a container of correct size, a size of 0 is taken as it stands.
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Header("empt", 0).Raw(Zeros(8)).End();
        cases.push_back({"EmptyChunkInASoundContainer", b.Bytes(), false, "RIFF@0/0 20/20; empt@12/1 0/0; ",
                         "RIFF@0/0 20/20; empt@12/1 0/0; "});
    }
    {
        // An RF64 with its sizes in ds64; a table entry for another chunk of 0xFFFFFFFF.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(82, 10, {{"junk", 4}});
        b.Header("junk", 0xFFFFFFFF).Raw(Zeros(4)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back({"Rf64", b.Bytes(), false,
                         "RF64@0/0 ds64 82/82; ds64@12/1 40/40; junk@60/1 ds64 4/4; data@72/1 ds64 10/10; ",
                         ""});
    }
    {
        // A ds64 dataSize past the form's end, inside the file: read to the form's end, its own size kept.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(52, 20).Header("data", 0xFFFFFFFF).Raw(Zeros(4)).Raw(Zeros(16));
        cases.push_back({"Rf64DataPastItsForm", b.Bytes(), false,
                         "RF64@0/0 ds64 52/52; ds64@12/1 28/28; data@48/1 truncated 20/4; ", ""});
    }
    {
        // A ds64 riffSize short of a child that ends with the file: the form holds it, its own size kept.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(52, 0).Chunk("fmt ", Zeros(16));
        cases.push_back({"Rf64ShortOfItsLastChild", b.Bytes(), false,
                         "RF64@0/0 children 52/64; ds64@12/1 28/28; fmt @48/1 16/16; ", ""});
    }
    {
        // ffmpeg's RF64 to a pipe: the sizes stand in ds64, which keeps them all at 0.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(0, 0).Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back(
            {"StreamedRf64", b.Bytes(), false,
             "RF64@0/0 placeholder 0/82; ds64@12/1 28/28; fmt @48/1 16/16; data@72/1 placeholder 0/10; ",
             ""});
    }
    {
        // A BW64 whose ds64 is too short: it is ignored and the sizes read as placeholders.
        TChunkBuilder b;
        b.Header("BW64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Chunk("ds64", Zeros(20));
        b.Header("data", 0xFFFFFFFF).Raw(Zeros(4));
        cases.push_back(
            {"Bw64WithAShortDs64", b.Bytes(), false,
             "BW64@0/0 placeholder 4294967295/44; ds64@12/1 20/20; data@40/1 placeholder 4294967295/4; ",
             ""});
    }
    {
        // A table count far past the chunk: ignored, nothing allocated for it.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(52, 4, {}, 0xFFFFFFF0).Header("data", 0xFFFFFFFF).Raw(Zeros(4));
        cases.push_back(
            {"Rf64WithATableCountPastItsChunk", b.Bytes(), false,
             "RF64@0/0 placeholder 4294967295/52; ds64@12/1 28/28; data@48/1 placeholder 4294967295/4; ",
             ""});
    }
    {
        // A ds64 claiming more than the file holds: ignored.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
        b.Ds64(52, 0x100000000).Header("data", 0xFFFFFFFF).Raw(Zeros(4));
        cases.push_back(
            {"Rf64WithADs64PastTheFile", b.Bytes(), false,
             "RF64@0/0 placeholder 4294967295/52; ds64@12/1 28/28; data@48/1 placeholder 4294967295/4; ",
             ""});
    }
    {
        // Garbage is still refused: an ID that is not valid ends its level as before.
        TChunkBuilder b;
        b.Header("RIFF", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(2));
        b.Raw({1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0});
        cases.push_back({"InvalidIdEndsTheLevel", b.Bytes(), false,
                         "RIFF@0/0 placeholder 4294967295/24; fmt @12/1 2/2; ", ""});
    }
    // A recorder killed after it wrote its sizes: the form ends with its samples, more of them follow.
    const std::vector<std::uint8_t> samples{0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0x08, 0x89, 0x0A};
    const auto recording = [&](const char* type, const char* dataId, bool bigEndian,
                               const std::vector<std::uint8_t>& after) {
        TChunkBuilder b(bigEndian);
        b.Begin(bigEndian ? "FORM" : "RIFF", type).Chunk("fmt ", Zeros(16)).Chunk(dataId, {1, 2, 3, 4}).End();
        return b.Raw(after).Bytes();
    };
    const char* asWritten = "RIFF@0/0 40/40; fmt @12/1 16/16; data@36/1 4/4; ";
    cases.push_back({"SamplesAfterTheForm", recording("WAVE", "data", false, samples), false,
                     "RIFF@0/0 children 40/50; fmt @12/1 16/16; data@36/1 continued 4/14; ", asWritten});
    cases.push_back({"SamplesAfterAnAiff", recording("AIFF", "SSND", true, samples), true,
                     "FORM@0/0 children 40/50; fmt @12/1 16/16; SSND@36/1 continued 4/14; ",
                     "FORM@0/0 40/40; fmt @12/1 16/16; SSND@36/1 4/4; "});
    {
        // An RF64 form's sizes lie in its ds64 chunk; its data goes on over the samples after it the same.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Ds64(4 + 36 + 24 + 12, 4);
        b.Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw({1, 2, 3, 4}).Raw(samples);
        cases.push_back(
            {"SamplesAfterAnRf64Form", b.Bytes(), false,
             "RF64@0/0 children 76/86; ds64@12/1 28/28; fmt @48/1 16/16; data@72/1 continued 4/14; ", ""});
    }
    {
        // A recorder whose header was last written early, with the chunks it wrote at the close after the
        // samples it wrote since (ffmpeg's levl, GStreamer's LIST INFO): the samples continue the data up
        // to those chunks, which the form holds.
        std::vector<std::uint8_t> after = samples;
        const std::vector<std::uint8_t> list =
            TChunkBuilder().Begin("LIST", "INFO").Chunk("INAM", {'a', 'b'}).End().Bytes();
        after.insert(after.end(), list.begin(), list.end());
        cases.push_back(
            {"SamplesAndChunksAfterTheForm", recording("WAVE", "data", false, after), false,
             "RIFF@0/0 children 40/72; fmt @12/1 16/16; data@36/1 continued 4/14; LIST@58/1 14/14; "
             "INAM@70/2 2/2; ",
             asWritten});
    }
    // What is no sample data: zero fill, a tag, a header (if cut or with a damaged ID) and the bytes after
    // a form that holds no samples or does not end with them.
    cases.push_back(
        {"ZeroFillAfterTheForm", recording("WAVE", "data", false, Zeros(10)), false, asWritten, asWritten});
    cases.push_back({"Id3v2AfterTheForm",
                     recording("WAVE", "data", false, {'I', 'D', '3', 4, 0, 0, 0, 0, 0, 2, 0, 0}), false,
                     asWritten, asWritten});
    // Four printable bytes that the definitions do not name, with a size that runs past the file, are more
    // of the samples: a chunk's header would have a size that fits or an ID of its own.
    cases.push_back(
        {"UnnamedPrintableIdAfterTheForm",
         recording("WAVE", "data", false, {'a', 'b', 'c', 'd', 0x85, 0x06, 0x87, 0x08, 0x89, 0x0A}), false,
         "RIFF@0/0 children 40/50; fmt @12/1 16/16; data@36/1 continued 4/14; ", asWritten});
    cases.push_back({"DamagedIdEndingTheFileAfterTheForm",
                     recording("WAVE", "data", false, {1, 'b', 'c', 'd', 2, 0, 0, 0, 0x89, 0x0A}), false,
                     "RIFF@0/0 40/40; fmt @12/1 16/16; data@36/1 4/4; _bcd@48/0 2/2; ",
                     "RIFF@0/0 40/40; fmt @12/1 16/16; data@36/1 4/4; _bcd@48/0 2/2; "});
    cases.push_back({"SamplesAfterAFormOfAnotherType", recording("TEST", "data", false, samples), false,
                     asWritten, asWritten});
    const char* endsWithJunk = "RIFF@0/0 40/40; fmt @12/1 16/16; JUNK@36/1 4/4; ";
    cases.push_back({"SamplesAfterAFormThatEndsWithAnotherChunk", recording("WAVE", "JUNK", false, samples),
                     false, endsWithJunk, endsWithJunk});
    return cases;
}

class LenientScanTest : public ::testing::TestWithParam<TLenientCase> {
protected:
    std::string Scan(bool lenient) {
        const TLenientCase& c = GetParam();
        TRiffChunkReader reader(FDir.Write("input.bin", c.Bytes),
                                FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        reader.FBigEndian = c.BigEndian;
        reader.FOddPadding = true;
        reader.FLenientSizes = lenient;
        reader.ScanFile(0);
        return DescribeChunks(reader.FChunks);
    }

    TTempDir FDir;
};

TEST_P(LenientScanTest, ListsTheStructure) {
    EXPECT_EQ(Scan(true), GetParam().Lenient);
}

TEST_P(LenientScanTest, StrictScanTakesTheHeadersAsTheyStand) {
    EXPECT_EQ(Scan(false), GetParam().Strict);
}

INSTANTIATE_TEST_SUITE_P(Files, LenientScanTest, ::testing::ValuesIn(LenientCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Each chunk is read once however the placeholders nest: a crafted file of a hundred thousand lists,
// each of placeholder size or claiming more than is left, lists every level.
TEST(LenientScan, NestedPlaceholdersAndTruncatedLevelsStayLinear) {
    constexpr std::uint32_t DEPTH = 100000;
    for (const std::uint32_t size : {0xFFFFFFFFu, 0x7FFFFFF0u}) {
        TChunkBuilder b;
        for (std::uint32_t level = 0; level < DEPTH; ++level)
            b.Header("LIST", size).Raw({'d', 'e', 'e', 'p'});
        b.Chunk("leaf", Zeros(2));
        TTempDir dir;
        TRiffChunkReader reader(dir.Write("deep.bin", b.Bytes()),
                                dir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        reader.FLenientSizes = true;
        reader.ScanFile(0);
        ASSERT_EQ(reader.FChunks.size(), DEPTH + 1);
        const TRiffChunk& leaf = reader.FChunks.back();
        EXPECT_EQ(leaf.Level, static_cast<std::int32_t>(DEPTH));
        EXPECT_EQ(leaf.WalkSize(), 2u);
        EXPECT_EQ(reader.FChunks.front().WalkSize(), b.Bytes().size() - 8);
    }
}

} // namespace
