#include "CommandsFixture.h"

namespace {

class TreeCommandsTest : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
        Open(SmallWave());
        AddField(2, 20); // index 3, below "fmt "; "data" moves to 4
    }

    std::vector<bool> Expansions() const {
        std::vector<bool> expanded;
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i)
            expanded.push_back(FTree.Expanded(FTree.GetNodeFromIndex(i)));
        return expanded;
    }
};

constexpr std::int64_t NOTHING = -1;

// Nodes: 0 the root, 1 RIFF, 2 "fmt " at 12, 3 a field of "fmt ", 4 "data" at 36.
TEST_F(TreeCommandsTest, PopupEnablesEditAndCopyOnlyBelowTheRoot) {
    const std::pair<std::int64_t, bool> cases[] = {
        {NOTHING, false}, {0, false}, {1, true}, {2, true}, {3, true}};
    for (const auto& [selected, enabled] : cases) {
        SCOPED_TRACE(selected);
        FTree.Select(selected == NOTHING ? NO_NODE
                                         : FTree.GetNodeFromIndex(static_cast<std::uint32_t>(selected)));
        for (TMenuItem item : {TMenuItem::EditChunk1, TMenuItem::CopyChunkOffset1, TMenuItem::CollapseAll1,
                               TMenuItem::ExpandAll1})
            FMenu.SetEnabled(item, !enabled);
        Commands().PopupMenu1Popup();
        EXPECT_EQ(FMenu.Enabled(TMenuItem::EditChunk1), enabled);
        EXPECT_EQ(FMenu.Enabled(TMenuItem::CopyChunkOffset1), enabled);
        EXPECT_TRUE(FMenu.Enabled(TMenuItem::CollapseAll1));
        EXPECT_TRUE(FMenu.Enabled(TMenuItem::ExpandAll1));
    }
}

TEST_F(TreeCommandsTest, CopiesTheOffsetOfAChunkOnly) {
    const std::pair<std::int64_t, std::vector<std::string>> cases[] = {
        {2, {"0x0000000C"}}, {4, {"0x00000024"}}, {1, {"0x00000000"}}, {3, {}}, {0, {}}, {NOTHING, {}}};
    for (const auto& [selected, copied] : cases) {
        SCOPED_TRACE(selected);
        FClipboard.Texts.clear();
        FTree.Select(selected == NOTHING ? NO_NODE
                                         : FTree.GetNodeFromIndex(static_cast<std::uint32_t>(selected)));
        Commands().CopyChunkOffset_Click();
        EXPECT_EQ(FClipboard.Texts, copied);
    }
}

TEST_F(TreeCommandsTest, PopupShortcutsActOnlyWhenTheirItemIsEnabled) {
    // Enabled items from an earlier popup must not let a shortcut act on the root.
    SelectIndex(2);
    Commands().PopupMenu1Popup();
    SelectIndex(0);
    Commands().PopupShortcut(TMenuItem::CopyChunkOffset1);
    Commands().PopupShortcut(TMenuItem::EditChunk1);
    EXPECT_TRUE(FClipboard.Texts.empty());
    EXPECT_EQ(Commands().EditChunkCalls, 0);

    SelectIndex(2);
    Commands().PopupShortcut(TMenuItem::CopyChunkOffset1);
    Commands().PopupShortcut(TMenuItem::EditChunk1);
    EXPECT_EQ(FClipboard.Texts, std::vector<std::string>{"0x0000000C"});
    EXPECT_EQ(Commands().EditChunkCalls, 1);

    SelectIndex(0);
    Commands().PopupShortcut(TMenuItem::ExpandAll1);
    EXPECT_EQ(Expansions(), std::vector<bool>(5, true));
}

TEST_F(TreeCommandsTest, CollapseAndExpandAllTheSelectedBranchWithDrawingSuspendedOnce) {
    SelectIndex(0);
    Commands().CollapseExpandAll_Click(TAG_COLLAPSE_ALL);
    EXPECT_EQ(Expansions(), std::vector<bool>(5, false));
    EXPECT_EQ(FDrawing.Suspended, 1);
    EXPECT_EQ(FDrawing.Resumed, 1);

    Commands().CollapseExpandAll_Click(TAG_EXPAND_ALL);
    EXPECT_EQ(Expansions(), std::vector<bool>(5, true));
    EXPECT_EQ(FDrawing.Suspended, 2);
    EXPECT_EQ(FDrawing.Resumed, 2);

    // Only the branch below the selected node.
    SelectIndex(2);
    Commands().CollapseExpandAll_Click(TAG_COLLAPSE_ALL);
    EXPECT_EQ(Expansions(), (std::vector<bool>{true, true, false, false, true}));
}

TEST_F(TreeCommandsTest, CollapseAndExpandAllDoNothingWithoutASelection) {
    const std::vector<bool> before = Expansions();
    FTree.Select(NO_NODE);
    Commands().CollapseExpandAll_Click(TAG_COLLAPSE_ALL);
    Commands().CollapseExpandAll_Click(TAG_EXPAND_ALL);
    EXPECT_EQ(Expansions(), before);
    EXPECT_EQ(FDrawing.Suspended, 0);
}

TEST_F(TreeCommandsTest, EnterWithoutModifiersEditsTheChunk) {
    const std::pair<unsigned, int> cases[] = {
        {SHIFT_NONE, 1}, {SHIFT_SHIFT, 0}, {SHIFT_CTRL, 0}, {SHIFT_ALT, 0}, {SHIFT_SHIFT | SHIFT_CTRL, 0}};
    for (const auto& [shift, calls] : cases) {
        SCOPED_TRACE(shift);
        Commands().EditChunkCalls = 0;
        Commands().Chunk_Tree_KeyDown(KEY_ENTER, shift);
        EXPECT_EQ(Commands().EditChunkCalls, calls);
    }
    // The root line too: the editor itself decides there is nothing to edit.
    SelectIndex(0);
    Commands().EditChunkCalls = 0;
    Commands().Chunk_Tree_KeyDown(KEY_ENTER, SHIFT_NONE);
    Commands().Chunk_Tree_KeyDown('A', SHIFT_NONE);
    EXPECT_EQ(Commands().EditChunkCalls, 1);
}

} // namespace
