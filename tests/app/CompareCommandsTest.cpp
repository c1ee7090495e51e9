// Compare With... through the window's commands: a copy of a tool-made WAVE (the good file) against a
// file made from it with a missing, an extra, a resized chunk and another sample rate; the marks of each
// node, the walk over the differences, the trees following each other, the bytes held against each
// other, the comparison made anew after each kind of edit, and its end.
#include "CompareCommands.h"
#include "CompareMarks.h"
#include "HexSource.h"
#include "StructureFixture.h"

namespace {

// ffmpeg-bext.wav: RIFF (806) holding "fmt " at 0x0C, "bext" at 0x24 and "data" (160) at 0x286.
constexpr std::size_t FMT_END = 0x24;
constexpr std::size_t DATA_BYTES = 0x28E;
constexpr std::size_t RATE_AT = 0x18;

// The good file less its "bext", with a "JUNK" after "fmt ", a sample rate of 11025 instead of 8000 and
// the first 100 of its 160 bytes of data. Nodes with fields on: 0 root, 1 RIFF, 2 "fmt ", 3..9 its fields
// (5 the rate), 10 JUNK, 11 data. The good file's: 10 bext, 11 data.
std::vector<std::uint8_t> BrokenCopy(const std::vector<std::uint8_t>& good) {
    std::vector<std::uint8_t> file = WithSize({good.begin(), good.begin() + FMT_END}, RATE_AT, 11025);
    const std::vector<std::uint8_t> junk = ChunkBytes("JUNK", {'a', 'b', 'c', 'd'});
    const std::vector<std::uint8_t> data =
        ChunkBytes("data", {good.begin() + DATA_BYTES, good.begin() + DATA_BYTES + 100});
    file.insert(file.end(), junk.begin(), junk.end());
    file.insert(file.end(), data.begin(), data.end());
    return WithSize(file, 4, static_cast<std::uint32_t>(file.size() - 8));
}

constexpr std::uint32_t NODE_JUNK = 10;
constexpr std::uint32_t NODE_BEXT_GOOD = 10;
constexpr std::uint32_t NODE_LAST = 11;

class CompareCommandsTest : public StructureFixture {
protected:
    void SetUp() override {
        StructureFixture::SetUp();
        FGoodPath = FDir.Write("good.wav", TestDataFile("ffmpeg-bext.wav"));
        OpenCopy("ffmpeg-bext.wav", BrokenCopy);
    }

    TCompareCommands& Compare() { return EditingCommands().Compare(); }
    void CompareWithGood() {
        FDialog.Answer = FGoodPath;
        EditingCommands().CompareWith_Click();
    }
    TTreeStore& TreeOf(TCompareSide side) { return side == TCompareSide::File ? FTree : FComparedTree; }
    TNodeId Node(TCompareSide side, std::uint32_t index) { return TreeOf(side).GetNodeFromIndex(index); }

    // The selected node as the ID of its chunk ("fmt "), "root", or "-" for none.
    std::string Selected(TCompareSide side) {
        const TTreeStore& tree = TreeOf(side);
        const TFormChunkwell& form = side == TCompareSide::File ? Form() : Compare().GoodForm();
        if (tree.Selected() == NO_NODE)
            return "-";
        const TNodeRef ref = TNodeRef::OfTag(tree.Data(tree.Selected()));
        if (ref.Kind == TNodeKind::Root)
            return "root";
        return std::string(form.Document().Chunks()[ref.Index].ID, 4);
    }
    std::pair<std::string, std::string> SelectedPair() {
        return {Selected(TCompareSide::File), Selected(TCompareSide::Good)};
    }

    std::string FGoodPath;
};

TEST_F(CompareCommandsTest, CompareWithOpensTheGoodFileBesideTheFirst) {
    CompareWithGood();
    EXPECT_EQ(FDialog.Runs, 1);
    EXPECT_EQ(FDialog.InitialDir, FDir.Path());
    EXPECT_EQ(FCompareView.Names, (std::vector<std::string>{FPath, FGoodPath}));
    ASSERT_TRUE(Compare().Comparison());
    EXPECT_EQ(Compare().Comparison()->Differences.size(), 6u);
    // The good file's own tree, read with the shipped layouts of the form, the first file's left as it was.
    EXPECT_EQ(FComparedTree.ItemsCount(), 12u);
    EXPECT_NE(FComparedTree.Text(Node(TCompareSide::Good, NODE_BEXT_GOOD)).find("[bext]"), std::string::npos);
    EXPECT_NE(FTree.Text(Node(TCompareSide::File, NODE_JUNK)).find("[JUNK]"), std::string::npos);
    EXPECT_EQ(FStatus.Text(PANEL_PATH), "6 differences from good.wav - " + FPath);
    for (TMenuItem item :
         {TMenuItem::CloseComparison1, TMenuItem::NextDifference1, TMenuItem::PreviousDifference1})
        EXPECT_TRUE(FMenu.Enabled(item));
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(CompareCommandsTest, NothingIsComparedWithoutAFileOpenOrWithAFileOfNoChunks) {
    FDir.WriteText("empty.wav", "");
    FDialog.Answer = FDir.File("empty.wav");
    EditingCommands().CompareWith_Click();
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages.back().Caption, COMPARE_CAPTION);
    EXPECT_FALSE(Compare().Comparing());
    EXPECT_TRUE(FCompareView.Names.empty());
    EXPECT_FALSE(FMenu.Enabled(TMenuItem::NextDifference1));

    TTreeStore tree;
    TTreeStore comparedTree;
    TFormChunkwell form(tree, FStatus, FMenu, FDir.Path() + "/");
    TFormCommands unopened(form, tree, FStatus, FMenu,
                           {FWindow, FDrawing, FClipboard, FDialog, FSaveDialog, FEditors, FFontDialog,
                            FAboutBox, FProblemsPanel, FMendSizesDialog, FRecentFilesMenu, FInsertChunkDialog,
                            comparedTree, FCompareView, FDir.File("config.ini"), FRebuildPlanDialog,
                            FFoundFormsDialog});
    unopened.CompareWith_Click();
    EXPECT_EQ(FDialog.Runs, 1);
    EXPECT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(comparedTree.ItemsCount(), 0u);
}

TEST_F(CompareCommandsTest, EveryNodeIsMarkedWithHowItDiffers) {
    CompareWithGood();
    struct Case {
        TCompareSide Side;
        std::uint32_t Node;
        std::optional<unsigned> Marks;
        const char* Tip;
    };
    const Case cases[] = {
        {TCompareSide::File, 0, std::nullopt, ""},
        {TCompareSide::File, 1, COMPARE_SIZE, "different size"},
        {TCompareSide::File, 2, COMPARE_BYTES | COMPARE_FIELDS,
         "different header or data bytes, different decoded field values"},
        {TCompareSide::File, 4, COMPARE_SAME, "same"},
        {TCompareSide::File, 5, COMPARE_FIELDS, "different decoded field values"},
        {TCompareSide::File, NODE_JUNK, COMPARE_ONLY, "only in this file"},
        {TCompareSide::File, NODE_LAST, COMPARE_SIZE, "different size"},
        {TCompareSide::Good, 5, COMPARE_FIELDS, "different decoded field values"},
        {TCompareSide::Good, 6, COMPARE_SAME, "same"},
        {TCompareSide::Good, NODE_BEXT_GOOD, COMPARE_ONLY, "only in this file"},
        {TCompareSide::Good, NODE_LAST, COMPARE_SIZE, "different size"},
    };
    for (const Case& c : cases) {
        const std::optional<unsigned> marks = Compare().NodeMarks(c.Side, Node(c.Side, c.Node));
        EXPECT_EQ(marks, c.Marks) << TreeOf(c.Side).Text(Node(c.Side, c.Node));
        if (marks) {
            EXPECT_EQ(CompareMarksText(*marks), c.Tip);
        }
    }
}

TEST_F(CompareCommandsTest, NextAndPreviousDifferenceWalkTheMarkedRowsInBothTrees) {
    CompareWithGood();
    // Each tree collapsed: the walk opens the branch of the row it selects.
    FTree.Collapse(Node(TCompareSide::File, 1), false);
    FComparedTree.Collapse(Node(TCompareSide::Good, 1), false);
    using TPair = std::pair<std::string, std::string>;
    const std::vector<TPair> forward = {{"RIFF", "RIFF"}, {"fmt ", "fmt "}, {"JUNK", "-"},
                                        {"-", "bext"},    {"data", "data"}, {"RIFF", "RIFF"}};
    for (const TPair& expected : forward) {
        EditingCommands().NextDifference_Click();
        EXPECT_EQ(SelectedPair(), expected);
    }
    EXPECT_TRUE(FTree.Expanded(Node(TCompareSide::File, 1)));
    EXPECT_TRUE(FComparedTree.Expanded(Node(TCompareSide::Good, 1)));
    // Backwards from a row chosen by hand in the compared tree.
    FComparedTree.Select(Node(TCompareSide::Good, NODE_BEXT_GOOD));
    Compare().Selected(TCompareSide::Good, Node(TCompareSide::Good, NODE_BEXT_GOOD));
    EXPECT_EQ(SelectedPair(), (TPair{"-", "bext"}));
    const std::vector<TPair> backward = {{"JUNK", "-"}, {"fmt ", "fmt "}, {"RIFF", "RIFF"}, {"data", "data"}};
    for (const TPair& expected : backward) {
        EditingCommands().PreviousDifference_Click();
        EXPECT_EQ(SelectedPair(), expected);
    }
}

TEST_F(CompareCommandsTest, TheOtherTreeFollowsExpansionAndSelection) {
    CompareWithGood();
    Compare().Selected(TCompareSide::File, Node(TCompareSide::File, 5));
    EXPECT_EQ(FComparedTree.Selected(), Node(TCompareSide::Good, 5));
    Compare().Expanded(TCompareSide::File, Node(TCompareSide::File, 2), false);
    EXPECT_FALSE(FComparedTree.Expanded(Node(TCompareSide::Good, 2)));
    FTree.Collapse(Node(TCompareSide::File, 1), false);
    Compare().Expanded(TCompareSide::Good, Node(TCompareSide::Good, 1), true);
    EXPECT_TRUE(FTree.Expanded(Node(TCompareSide::File, 1)));
    // A node without a match leaves the other tree without a selection; a byte of the good file selects
    // its chunk there.
    Compare().Selected(TCompareSide::File, Node(TCompareSide::File, NODE_JUNK));
    EXPECT_EQ(FComparedTree.Selected(), NO_NODE);
    EXPECT_TRUE(Compare().SelectAtOffset(TCompareSide::Good, 0x286 + 20));
    EXPECT_EQ(SelectedPair(), (std::pair<std::string, std::string>{"data", "data"}));
    EXPECT_EQ(Compare().NearestMatch(TCompareSide::File, Node(TCompareSide::File, NODE_JUNK)),
              Node(TCompareSide::Good, 1));
}

TEST_F(CompareCommandsTest, TheSelectedChunksBytesAreHeldAgainstEachOther) {
    CompareWithGood();
    FTree.Select(Node(TCompareSide::File, 2));
    Compare().Selected(TCompareSide::File, Node(TCompareSide::File, 2));
    const auto [file, good] = Compare().SelectedBytes();
    ASSERT_TRUE(file.Against && good.Against);
    EXPECT_EQ(file.Against->FileName, FGoodPath);
    EXPECT_EQ(file.Against->Span.Begin, 0x0Cu);
    EXPECT_EQ(good.Against->FileName, FPath);
    // The rate's two low bytes differ (0x2B11 against 0x1F40), nothing else of the chunk.
    const THexRows rows(file);
    std::string differs;
    for (const THexRow& row : rows.Rows(0, rows.RowCount()))
        for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
            differs += !row.Present[k] ? '-' : row.Cells[k].Differs ? 'X' : '.';
    EXPECT_EQ(differs, "------------...."
                       "........XX......"
                       "....------------");
    // A chunk without a match has nothing to be held against.
    FTree.Select(Node(TCompareSide::File, NODE_JUNK));
    Compare().Selected(TCompareSide::File, Node(TCompareSide::File, NODE_JUNK));
    EXPECT_FALSE(Compare().SelectedBytes().first.Against);
}

TEST_F(CompareCommandsTest, EachEditOfTheFirstFileIsComparedAnew) {
    CompareWithGood();
    const int shown = FCompareView.MarkChanges;
    // Typed back to the good file's rate in the hex pane: a write shown without a rescan.
    EditingCommands().OverwriteBytes_Click();
    for (const auto& [at, digit] :
         {std::pair{RATE_AT, '4'}, {RATE_AT, '0'}, {RATE_AT + 1, '1'}, {RATE_AT + 1, 'F'}})
        EXPECT_EQ(EditingCommands().ByteTyping().TypeHexDigit(at, digit),
                  digit == '4' || digit == '1' ? TTypedResult::Pending : TTypedResult::Written);
    EditingCommands().ByteTyping().EndRun();
    EXPECT_EQ(Compare().Comparison()->Differences.size(), 4u);
    EXPECT_EQ(Compare().NodeMarks(TCompareSide::File, Node(TCompareSide::File, 2)), COMPARE_SAME);
    EXPECT_EQ(FStatus.Text(PANEL_PATH), "4 differences from good.wav - " + FPath);
    EXPECT_GT(FCompareView.MarkChanges, shown);
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(Compare().Comparison()->Differences.size(), 6u);
    EXPECT_EQ(Compare().NodeMarks(TCompareSide::File, Node(TCompareSide::File, 5)), COMPARE_FIELDS);
    // A sample typed over is compared at once, before the run ends: no rescan shows it.
    const std::uint64_t firstSample = FMT_END + 12 + 8;
    EditingCommands().ByteTyping().TypeCharacter(firstSample, U'~');
    EXPECT_EQ(Compare().NodeMarks(TCompareSide::File, Node(TCompareSide::File, NODE_LAST)),
              COMPARE_SIZE | COMPARE_BYTES);
    EditingCommands().ByteTyping().EndRun();
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(Compare().NodeMarks(TCompareSide::File, Node(TCompareSide::File, NODE_LAST)), COMPARE_SIZE);
    // A change of structure rescans the file: the extra chunk is gone, and the rows follow.
    SelectIndex(NODE_JUNK);
    EditingCommands().DeleteChunk_Click();
    ASSERT_NE(FTree.Text(Node(TCompareSide::File, NODE_JUNK)).find("[data]"), std::string::npos);
    EXPECT_EQ(Compare().Comparison()->Differences.size(), 5u);
    EXPECT_EQ(Compare().NodeMarks(TCompareSide::File, Node(TCompareSide::File, NODE_JUNK)), COMPARE_SIZE);
    EXPECT_EQ(Compare().MatchedNode(TCompareSide::File, Node(TCompareSide::File, NODE_JUNK)),
              Node(TCompareSide::Good, NODE_LAST));
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(Compare().Comparison()->Differences.size(), 6u);
}

TEST_F(CompareCommandsTest, CloseComparisonAndOpeningAnotherFileEndIt) {
    const auto ended = [this] {
        EXPECT_FALSE(Compare().Comparing());
        EXPECT_TRUE(FCompareView.Names.empty());
        EXPECT_EQ(FComparedTree.ItemsCount(), 0u);
        EXPECT_EQ(FStatus.Text(PANEL_PATH), Form().CurrentFileName);
        EXPECT_EQ(Compare().NodeMarks(TCompareSide::File, Node(TCompareSide::File, 1)), std::nullopt);
        for (TMenuItem item :
             {TMenuItem::CloseComparison1, TMenuItem::NextDifference1, TMenuItem::PreviousDifference1})
            EXPECT_FALSE(FMenu.Enabled(item));
    };
    CompareWithGood();
    EditingCommands().CloseComparison_Click();
    ended();
    const std::string selected = FTree.Text(FTree.Selected());
    EditingCommands().NextDifference_Click();
    EXPECT_EQ(FTree.Text(FTree.Selected()), selected);

    CompareWithGood();
    ASSERT_TRUE(Compare().Comparing());
    EditingCommands().FilesDropped({FGoodPath});
    ended();
    EXPECT_EQ(Form().CurrentFileName, FGoodPath);
}

} // namespace
