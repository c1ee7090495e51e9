// Two documents held against each other: chunks matched by path and place among the siblings of their
// ID, the rows in tree order with their marks, the differences in words.
#include "ChunkCompare.h"
#include "ChunkBuilder.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

// Each test scans one pair of files from a temporary directory that also holds the definitions,
// then reads the comparison with FGood and FFile at hand, since the rows refer to chunks by their
// index in those documents.
class ChunkCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS);
        // Fields of 2, 2 and 4 bytes cover the 8 bytes that Format() makes, so Sample Rate starts
        // at byte 4 of the data.
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n2=4\t0\tSample Rate\n");
    }
    // Compares File with Good, both scanned with their fields decoded.
    TComparison Compare(const std::vector<std::uint8_t>& good, const std::vector<std::uint8_t>& file) {
        // The tuples carry pointers because an initializer list copies its elements; this way the
        // loop scans the two members themselves.
        for (auto [document, bytes, name] :
             {std::tuple{&FGood, &good, "good.wav"}, std::tuple{&FFile, &file, "file.wav"}}) {
            // Little-endian, pad bytes after odd sizes, lenient sizes. The options must be set
            // before the scan, and the fields decoded after it, or the comparison would have no
            // field values to tell.
            document->SetScanOptions({false, true, true});
            document->Scan(FDir.Write(name, *bytes));
            document->DecodeAllFields(false);
        }
        return CompareDocuments(FGood, FFile);
    }
    std::vector<std::string> Lines(const TComparison& comparison) const {
        std::vector<std::string> lines;
        for (const TChunkDifference& difference : comparison.Differences)
            lines.push_back(DifferenceText(difference));
        return lines;
    }

    // Declared before the documents because both are built from its path; members are destroyed in
    // reverse, so the directory also outlasts them.
    TTempDir FDir;
    TChunkDocument FGood{FDir.Path() + "/"};
    TChunkDocument FFile{FDir.Path() + "/"};
};

// The data of a fmt chunk: format 1, one channel, and the rate with its low byte first, so 48000
// (0xBB80) becomes 80 BB 00 00.
std::vector<std::uint8_t> Format(std::uint32_t rate) {
    return {1,
            0,
            1,
            0,
            static_cast<std::uint8_t>(rate),
            static_cast<std::uint8_t>(rate >> 8),
            static_cast<std::uint8_t>(rate >> 16),
            static_cast<std::uint8_t>(rate >> 24)};
}

TEST_F(ChunkCompareTest, ChunksMovedAmongOtherSiblingsStillMatch) {
    const auto good = TChunkBuilder()
                          .Begin("RIFF", "WAVE")
                          .Chunk("fmt ", Format(8000))
                          .Begin("LIST", "INFO")
                          .Chunk("INAM", TextBytes("name"))
                          .End()
                          .Chunk("data", TextBytes("abcd"))
                          .End()
                          .Bytes();
    const auto moved = TChunkBuilder()
                           .Begin("RIFF", "WAVE")
                           .Begin("LIST", "INFO")
                           .Chunk("INAM", TextBytes("name"))
                           .End()
                           .Chunk("data", TextBytes("abcd"))
                           .Chunk("fmt ", Format(8000))
                           .End()
                           .Bytes();
    const TComparison comparison = Compare(good, moved);
    EXPECT_TRUE(comparison.Same()) << testing::PrintToString(Lines(comparison));
    // RIFF, fmt, LIST, INAM and data, one row for each pair; a chunk left without its match would
    // add a row.
    ASSERT_EQ(comparison.Rows.size(), 5u);
    for (const TCompareRow& row : comparison.Rows) {
        ASSERT_TRUE(row.Good && row.File);
        // fmt starts at 12 in the good file and at 48 in the moved one, behind a LIST of 24 bytes
        // and a data chunk of 12. Comparing the two conditions demands that both places stand in
        // the same row.
        EXPECT_EQ(FGood.Chunks()[*row.Good].Offset == 12, FFile.Chunks()[*row.File].Offset == 48);
        EXPECT_EQ(row.Marks, COMPARE_SAME);
    }
}

TEST_F(ChunkCompareTest, TellsEachDifferenceInTreeOrder) {
    const auto good = TChunkBuilder()
                          .Begin("RIFF", "WAVE")
                          .Chunk("fmt ", Format(48000))
                          .Chunk("JUNK", TextBytes("1"))
                          .Chunk("JUNK", TextBytes("2"))
                          .Chunk("data", TextBytes("abcdefgh"))
                          .End()
                          .Bytes();
    const auto file = TChunkBuilder()
                          .Begin("RIFF", "WAVE")
                          .Chunk("fmt ", Format(44100))
                          .Chunk("JUNK", TextBytes("1"))
                          .Chunk("bext", TextBytes("new!"))
                          .Chunk("data", TextBytes("abcdXfg"))
                          .End()
                          .Bytes();
    const TComparison comparison = Compare(good, file);
    // A JUNK of 1 byte takes 10 with its header and pad byte, so the good file has chunks at 12,
    // 28, 38 and 48 and ends at 64: size 56. In the other, bext takes 12 bytes at 38, data moves
    // to 50 and ends, padded, at 66: size 58. Moving alone gives no line. Where an extra and a
    // missing chunk fall between the same neighbours, the extra one comes first.
    const std::vector<std::string> expected = {
        "RIFF:WAVE  0x00000000  0x00000000  size 56 -> 58",
        "RIFF:WAVE/fmt   0x0000000C  0x0000000C  data differ from byte 4",
        "RIFF:WAVE/fmt   0x0000000C  0x0000000C  field \"Sample Rate\" 48000 -> 44100",
        "RIFF:WAVE/bext  -  0x00000026  extra",
        "RIFF:WAVE/JUNK#2  0x00000026  -  missing",
        "RIFF:WAVE/data  0x00000030  0x00000032  size 8 -> 7",
        "RIFF:WAVE/data  0x00000030  0x00000032  data differ from byte 4",
    };
    EXPECT_EQ(Lines(comparison), expected);
    // A row per pair and per chunk without a match, marked; each chunk of the file has its row.
    ASSERT_EQ(comparison.Rows.size(), 6u);
    // The marks are bits that combine: fmt keeps its size, but its bytes and its decoded rate
    // differ.
    EXPECT_EQ(comparison.Rows[1].Marks, unsigned{COMPARE_BYTES | COMPARE_FIELDS});
    EXPECT_EQ(comparison.Rows[2].Marks, unsigned{COMPARE_SAME});
    EXPECT_EQ(comparison.Rows[3].Marks, unsigned{COMPARE_ONLY});
    EXPECT_FALSE(comparison.Rows[3].Good);
    EXPECT_FALSE(comparison.Rows[4].File);
    // KnownChunks.ini lists no fields for data, so its change shows in size and bytes only.
    EXPECT_EQ(comparison.Rows[5].Marks, unsigned{COMPARE_SIZE | COMPARE_BYTES});
    for (std::size_t chunk = 0; chunk < FFile.Chunks().size(); ++chunk)
        EXPECT_EQ(comparison.Rows[comparison.FileRow[chunk]].File, chunk);
}

TEST_F(ChunkCompareTest, AMissingListIsOneLineWithARowForEachChunkInIt) {
    const auto good = TChunkBuilder()
                          .Begin("RIFF", "WAVE")
                          .Begin("LIST", "INFO")
                          .Chunk("INAM", TextBytes("name"))
                          .Chunk("ISFT", TextBytes("tool"))
                          .End()
                          .Chunk("data", TextBytes("ab"))
                          .End()
                          .Bytes();
    const auto file = TChunkBuilder().Begin("RIFF", "WAVE").Chunk("data", TextBytes("ab")).End().Bytes();
    const TComparison comparison = Compare(good, file);
    // The list takes 36 bytes, 12 of its own and two chunks of 12, hence 50 -> 14. INAM and ISFT
    // get no line, since the line of their list covers them.
    EXPECT_EQ(Lines(comparison), (std::vector<std::string>{"RIFF:WAVE  0x00000000  0x00000000  size 50 -> 14",
                                                           "RIFF:WAVE/LIST:INFO  0x0000000C  -  missing"}));
    ASSERT_EQ(comparison.Rows.size(), 5u);
    for (std::size_t row = 1; row <= 3; ++row)
        EXPECT_EQ(comparison.Rows[row].Marks, unsigned{COMPARE_ONLY});
}

// One of many siblings of an ID deleted: the places after it shift, but the pairs are taken from both ends.
TEST_F(ChunkCompareTest, AChunkDeletedAmongManyOfItsIdIsOneLine) {
    TChunkBuilder good;
    TChunkBuilder file;
    good.Begin("RIFF", "AVI ").Begin("LIST", "movi");
    file.Begin("RIFF", "AVI ").Begin("LIST", "movi");
    for (int frame = 0; frame < 100; ++frame) {
        // Sizes run from 1 to 7 and each frame is filled with its own number, so neighbours differ
        // in both. Pairing by place alone would report the frames after the gap as changed.
        const std::vector<std::uint8_t> data(1 + frame % 7, static_cast<std::uint8_t>(frame));
        good.Chunk("00dc", data);
        if (frame != 40)
            file.Chunk("00dc", data);
    }
    good.End().End();
    file.End().End();
    const std::vector<std::string> lines = Lines(Compare(good.Bytes(), file.Bytes()));
    ASSERT_EQ(lines.size(), 3u) << testing::PrintToString(lines);
    // The two lines before are the sizes of RIFF and of the movi list. Places count from 1, so
    // frame 40 is #41. It starts at 522 (0x20A): 24 bytes of list headers, five rounds of seven
    // frames at 88 bytes each, and 58 for the next five.
    EXPECT_EQ(lines[2], "RIFF:AVI /LIST:movi/00dc#41  0x0000020A  -  missing");
}

// Lists nested as deep as a crafted file makes them: no walk recurses, and a path stays short.
TEST_F(ChunkCompareTest, DeepNestingNeitherRecursesNorGrowsThePath) {
    // At this depth a function that calls itself once a level would likely exhaust the stack.
    constexpr std::uint32_t depth = 200000;
    std::vector<std::uint8_t> good = TChunkBuilder::DeepNesting(depth);
    // A list header takes 12 bytes with the sub-type at 8, so the byte changed below is at 12 *
    // 199999 + 8 = 2399996. No size changes with it.
    std::vector<std::uint8_t> file = good;
    // The innermost list's sub-type differs: it is missing in one file and extra in the other.
    file[12 * (depth - 1) + 8] = 'X';
    const TComparison comparison = Compare(good, file);
    ASSERT_EQ(comparison.Differences.size(), 2u);
    const std::string& path = comparison.Differences[0].Path;
    // Searching backwards from position 0 matches a prefix only. The message is cut to 80
    // characters in case the path did grow.
    EXPECT_EQ(path.rfind(".../", 0), 0u) << path.substr(0, 80);
    EXPECT_LT(path.size(), 32u * 12);
    // The 199999 outer lists pair up; the innermost takes two rows, one missing and one extra.
    EXPECT_EQ(comparison.Rows.size(), depth + 1);
}

} // namespace
