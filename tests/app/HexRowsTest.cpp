// The hex pane's rows: the bytes of a chunk, a field and the root as the pane lays them out, the kinds of
// the header and pad bytes, offsets past 4 GiB, a file that shrank or vanished after the scan, the copied
// text, and selecting the node that holds a byte.
#include "HexRows.h"
#include "CommandsFixture.h"
#include "HexSource.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

// One letter a position: the byte's kind, or "-" where the row holds no cell.
std::string Kinds(const THexRow& row) {
    std::string kinds;
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        kinds += !row.Present[k] ? '-' : "DISTPFU"[static_cast<int>(row.Cells[k].Kind)];
    return kinds;
}

std::vector<std::string> Lines(const THexRows& rows) {
    std::vector<std::string> lines;
    for (const THexRow& row : rows.Rows(0, 100))
        lines.push_back(row.Line());
    return lines;
}

class HexRowsTest : public CommandsFixture {
protected:
    // Nodes: 0 the root, 1 RIFF, 2 "fmt " at 12, 3 a field at 22 of "fmt ", 4 LIST (INFO) at 36, 5 INAM at
    // 48 with five bytes and a pad byte at 61, 6 "data" at 62 with four bytes; the file is 74 bytes.
    void SetUp() override {
        CommandsFixture::SetUp();
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
        FPath = Open(TChunkBuilder()
                         .Begin("RIFF", "WAVE")
                         .Chunk("fmt ", {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0})
                         .Begin("LIST", "INFO")
                         .Chunk("INAM", {'T', 'o', 'n', 'e', 0})
                         .End()
                         .Chunk("data", {0xE9, 'A', 0x7F, 0xA0})
                         .End()
                         .Bytes());
        AddField(2, 22);
    }

    THexRows RowsOfNode(std::uint32_t index) const {
        return THexRows(HexSourceOf(*FForm, FTree, FTree.GetNodeFromIndex(index)));
    }

    std::string FPath;
};

TEST_F(HexRowsTest, AChunkShowsItsHeaderDataAndPadByteInTheirColumns) {
    const THexRows rows = RowsOfNode(5);
    EXPECT_EQ(rows.Source().Span.Begin, 48u);
    EXPECT_EQ(rows.Source().Span.End, 62u);
    EXPECT_EQ(Lines(rows),
              std::vector<std::string>{
                  "00000030  49 4E 41 4D 05 00 00 00  54 6F 6E 65 00 00        INAM....Tone..  "});
    EXPECT_EQ(Kinds(rows.Row(0)), "IIIISSSSDDDDDP--");
}

TEST_F(HexRowsTest, AContainerMarksItsSubTypeAndStartsMidRow) {
    const THexRows rows = RowsOfNode(4);
    EXPECT_EQ(Lines(rows),
              (std::vector<std::string>{
                  "00000020              4C 49 53 54  12 00 00 00 49 4E 46 4F      LIST....INFO",
                  "00000030  49 4E 41 4D 05 00 00 00  54 6F 6E 65 00 00        INAM....Tone..  "}));
    EXPECT_EQ(Kinds(rows.Row(0)), "----IIIISSSSTTTT");
    // Only the container's own header is marked, not its children's.
    EXPECT_EQ(Kinds(rows.Row(1)), "DDDDDDDDDDDDDD--");
}

TEST_F(HexRowsTest, AFieldShowsItsChunkWithTheFieldMarked) {
    const THexRows rows = RowsOfNode(3);
    EXPECT_EQ(rows.Source().Focus, 22u);
    EXPECT_EQ(rows.RowOf(22), 1u);
    EXPECT_EQ(Lines(rows),
              (std::vector<std::string>{
                  "00000000                                       66 6D 74 20              fmt ",
                  "00000010  10 00 00 00 01 00 01 00  44 AC 00 00 88 58 01 00  ........D¬...X..",
                  "00000020  02 00 10 00                                       ....            "}));
    EXPECT_EQ(Kinds(rows.Row(1)), "SSSSDDFFDDDDDDDD");
}

TEST_F(HexRowsTest, TheRootShowsTheWholeFileUnmarkedWithLatin1Text) {
    const THexRows rows = RowsOfNode(0);
    ASSERT_EQ(rows.RowCount(), 5u);
    const std::vector<std::string> lines = Lines(rows);
    EXPECT_EQ(lines.front(), "00000000  52 49 46 46 42 00 00 00  57 41 56 45 66 6D 74 20  RIFFB...WAVEfmt ");
    EXPECT_EQ(lines.back(), "00000040  74 61 04 00 00 00 E9 41  7F A0                    ta....éA..      ");
    for (std::uint64_t r = 0; r < rows.RowCount(); ++r)
        EXPECT_EQ(Kinds(rows.Row(r)).find_first_not_of("D-"), std::string::npos) << r;
}

TEST_F(HexRowsTest, NoNodeOrAStaleTagShowsNothing) {
    EXPECT_EQ(THexRows(HexSourceOf(Form(), FTree, NO_NODE)).RowCount(), 0u);
    Form().ChunkInfos.clear();
    EXPECT_EQ(RowsOfNode(3).RowCount(), 0u);
    EXPECT_TRUE(THexRows().Rows(0, 10).empty());
}

TEST_F(HexRowsTest, BytesTheFileNoLongerHoldsAreUnreadable) {
    const THexRows rows = RowsOfNode(5);
    std::filesystem::resize_file(FPath, 54);
    EXPECT_EQ(rows.Row(0).Line(),
              "00000030  49 4E 41 4D 05 00 ?? ??  ?? ?? ?? ?? ?? ??        INAM..????????  ");
    EXPECT_EQ(Kinds(rows.Row(0)), "IIIISSUUUUUUUU--");
    EXPECT_EQ(rows.HexText({52, 56}), "05 00 ?? ??");
    std::filesystem::remove(FPath);
    EXPECT_EQ(Kinds(rows.Row(0)), "UUUUUUUUUUUUUU--");
    // Replaced by a directory of the same name: nothing is read, nothing breaks.
    std::filesystem::create_directory(FPath);
    EXPECT_EQ(Kinds(rows.Row(0)), "UUUUUUUUUUUUUU--");
}

TEST_F(HexRowsTest, CopiedBytesAreHexadecimalWithinTheShownRange) {
    const THexRows rows = RowsOfNode(1);
    EXPECT_EQ(rows.HexText({0, 4}), "52 49 46 46");
    EXPECT_EQ(rows.HexText({72, 80}), "7F A0");
    EXPECT_EQ(rows.HexText({5, 5}), "");
    EXPECT_EQ(rows.HexText({0, THexRows::MAX_COPY_BYTES + 1}),
              "52 49 46 46 42 00 00 00 57 41 56 45 66 6D 74 20 "
              "10 00 00 00 01 00 01 00 44 AC 00 00 88 58 01 00 "
              "02 00 10 00 4C 49 53 54 12 00 00 00 49 4E 46 4F "
              "49 4E 41 4D 05 00 00 00 54 6F 6E 65 00 00 64 61 "
              "74 61 04 00 00 00 E9 41 7F A0");
    const THexRows huge(THexSource{FPath, {0, THexRows::MAX_COPY_BYTES + 1}, {}, 0, {}});
    EXPECT_EQ(huge.HexText({0, THexRows::MAX_COPY_BYTES + 1}), std::nullopt);
    EXPECT_EQ(huge.HexText({0, THexRows::MAX_COPY_BYTES})->size(), 3 * THexRows::MAX_COPY_BYTES - 1);
}

TEST(HexRowsBeyond4GiB, OffsetsTakeSixteenDigits) {
    TTempDir dir;
    const std::string path = dir.File("sparse.bin");
    const std::uint64_t fourGiB = std::uint64_t{1} << 32;
    const int handle = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(ftruncate(handle, static_cast<off_t>(fourGiB + 64)), 0);
    ASSERT_EQ(pwrite(handle, "RIFF", 4, static_cast<off_t>(fourGiB)), 4);
    close(handle);

    const THexRows rows(THexSource{
        path, {fourGiB - 8, fourGiB + 8}, {{{fourGiB, fourGiB + 4}, THexByteKind::HeaderId}}, 0, {}});
    EXPECT_EQ(rows.RowCount(), 2u);
    EXPECT_EQ(Lines(rows),
              (std::vector<std::string>{
                  "00000000FFFFFFF0                           00 00 00 00 00 00 00 00          ........",
                  "0000000100000000  52 49 46 46 00 00 00 00                           RIFF....        "}));
    EXPECT_EQ(Kinds(rows.Row(1)), "IIIIDDDD--------");
    EXPECT_EQ(rows.RowOf(fourGiB + 3), 1u);
    // Up to 4 GiB, eight digits do.
    EXPECT_EQ(THexRows(THexSource{path, {fourGiB - 16, fourGiB}, {}, 0, {}}).Row(0).OffsetText, "FFFFFFF0");
}

// One letter a position: X where the byte differs from its counterpart, "." where it does not.
std::string Differences(const THexRow& row) {
    std::string marks;
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        marks += !row.Present[k] ? '-' : row.Cells[k].Differs ? 'X' : '.';
    return marks;
}

// Held against a range of another file, byte for byte from both starts, up to where the shorter ends.
// Only the rows asked for are read from either file, so two ranges of 5 GiB cost what two short ones do.
TEST(HexRowsAgainst, MarkTheBytesThatDifferFromTheCounterpart) {
    TTempDir dir;
    const std::uint64_t fiveGiB = std::uint64_t{5} << 30;
    const auto sparse = [&](const char* name, std::uint64_t at, const char* bytes) {
        const std::string path = dir.File(name);
        const int handle = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(ftruncate(handle, static_cast<off_t>(fiveGiB)), 0);
        EXPECT_EQ(pwrite(handle, bytes, 4, static_cast<off_t>(at)), 4);
        close(handle);
        return path;
    };
    const std::string shown = sparse("shown.bin", fiveGiB - 20, "ABCD");
    const std::string other = sparse("other.bin", fiveGiB - 16, "ABXD");
    THexSource source{shown, {0, fiveGiB}, {}, 0, {}};
    const THexRows alone(source);
    source.Against = THexCounterpart{other, {4, fiveGiB - 8}};
    const THexRows against(source);
    const std::uint64_t last = against.RowCount() - 1;
    EXPECT_EQ(Differences(against.Row(0)), "................");
    EXPECT_EQ(Differences(against.Row(last - 1)), "..............X.");
    EXPECT_EQ(Differences(against.Row(last)), "....XXXXXXXXXXXX");
    EXPECT_EQ(Differences(alone.Row(last)), "................");
    // A counterpart that cannot be read differs throughout.
    source.Against->FileName = dir.File("missing.bin");
    EXPECT_EQ(Differences(THexRows(source).Row(0)), "XXXXXXXXXXXXXXXX");
}

TEST(HexLayout, ColumnsFallOnTheirPositions) {
    const THexLayout layout{8};
    const std::pair<unsigned, std::optional<unsigned>> cases[] = {
        {0, {}}, {9, {}}, {10, 0},  {12, 0},  {13, 1},  {33, 7}, {34, 7},  {35, 8},
        {37, 8}, {38, 9}, {52, 13}, {58, 15}, {59, {}}, {60, 0}, {75, 15}, {76, {}}};
    for (const auto& [column, position] : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(layout.PositionAt(column), position);
    }
    EXPECT_EQ(layout.Width(), 76u);
}

TEST_F(HexRowsTest, SelectingAtAnOffsetExpandsToTheDeepestNode) {
    SelectIndex(0);
    FTree.Collapse(FTree.GetNodeFromIndex(0), true);
    const std::pair<std::uint64_t, std::uint32_t> cases[] = {{22, 3}, {61, 5}, {45, 4}, {70, 6}, {3, 1}};
    for (const auto& [offset, node] : cases) {
        SCOPED_TRACE(offset);
        EXPECT_TRUE(Commands().SelectAtOffset(offset));
        EXPECT_EQ(SelectedIndex(), node);
        for (TNodeId up = FTree.Parent(FTree.Selected()); up != NO_NODE; up = FTree.Parent(up))
            EXPECT_TRUE(FTree.Expanded(up));
    }
    EXPECT_FALSE(Commands().SelectAtOffset(74));
    EXPECT_EQ(SelectedIndex(), 1);
}

} // namespace
