// The hex pane's rows of a node: the bytes of a chunk, a field and the root as the pane lays them out, the
// kinds of the header and pad bytes, a file that shrank or vanished after the scan, the copied text, and
// selecting the node that holds a byte.
#include "HexRows.h"
#include "CommandsFixture.h"
#include "HexRowText.h"
#include "HexSource.h"

#include <filesystem>

namespace {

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
