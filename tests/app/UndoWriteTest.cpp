// Undo and redo of the editor's writes: the exact bytes come back, the tree follows, a file changed
// behind the program is never written over, and the history stays with the file it was made on.
#include "EditFixture.h"

#include <cstdio>

namespace {

class UndoWrite : public EditFixture {
protected:
    bool CanUndo() const { return FMenu.Enabled(TMenuItem::UndoWrite1); }
    bool CanRedo() const { return FMenu.Enabled(TMenuItem::RedoWrite1); }
};

TEST_F(UndoWrite, TakesBackAndRedoesAHeaderWrite) {
    const auto original = SmallWave();
    OpenFile(original);
    EXPECT_FALSE(CanUndo());
    EXPECT_FALSE(CanRedo());
    Edit(EDIT_NODE_DATA, {{1, "DATA"}, {2, "4"}});
    const auto edited = With(original, 36, {'D', 'A', 'T', 'A', 4, 0, 0, 0});
    ASSERT_EQ(FileBytes(), edited);
    EXPECT_TRUE(CanUndo());
    EXPECT_FALSE(CanRedo());

    SelectIndex(0);
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
    EXPECT_TRUE(CanRedo());
    // Refreshed as after the edit: rescanned, the chunk selected.
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_DATA});
    EXPECT_NE(Label(EDIT_NODE_DATA).find("data"), std::string::npos);

    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), edited);
    EXPECT_TRUE(CanUndo());
    EXPECT_FALSE(CanRedo());
    EXPECT_NE(Label(EDIT_NODE_DATA).find("DATA"), std::string::npos);
}

TEST_F(UndoWrite, TakesBackFieldWritesInTurn) {
    const auto original = SmallWave();
    OpenFile(original);
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    Edit(EDIT_NODE_RATE, {{2, "8000"}});
    const auto edited = With(With(original, 22, {7, 0}), 24, {0x40, 0x1F, 0, 0});
    ASSERT_EQ(FileBytes(), edited);

    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), With(original, 22, {7, 0}));
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_RATE});
    EXPECT_NE(Label(EDIT_NODE_RATE).find(" 44100 : Rate"), std::string::npos);
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_CHANNELS});
    EXPECT_FALSE(CanUndo());

    EditingCommands().RedoWrite_Click();
    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), edited);
    EXPECT_FALSE(CanRedo());
}

// The items say which write they take back or make again, as the editor named what was changed.
TEST_F(UndoWrite, ItemsNameTheWriteTheyStepOver) {
    OpenFile(SmallWave());
    using TCaptions = std::pair<std::string, std::string>;
    const auto captions = [this] {
        return TCaptions(FMenu.Caption(TMenuItem::UndoWrite1), FMenu.Caption(TMenuItem::RedoWrite1));
    };
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write", "&Redo Write"}));
    Edit(EDIT_NODE_DATA, {{2, "4"}});
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write (Size of data)", "&Redo Write"}));
    Edit(EDIT_NODE_RATE, {{2, "8000"}});
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write (Rate)", "&Redo Write"}));
    // A shorter ID's padding blanks are left out.
    Edit(EDIT_NODE_FMT, {{2, "18"}});
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write (Size of fmt)", "&Redo Write"}));
    EditingCommands().UndoWrite_Click();
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write (Size of data)", "&Redo Write (Rate)"}));
    EditingCommands().UndoWrite_Click();
    Edit(EDIT_NODE_DATA, {{1, "D&TA"}, {2, "4"}});
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write (Header of data)", "&Redo Write"}));
    // An "&" of the chunk's own is not taken for an access key.
    Edit(EDIT_NODE_DATA, {{2, "8"}});
    EXPECT_EQ(captions(), (TCaptions{"&Undo Write (Size of D&&TA)", "&Redo Write"}));
    // Mended sizes are one entry, named by the mend and its count.
    OpenFile(TChunkBuilder::CutShortWave());
    FMendSizesDialog.Answer = TMendChoice::Write;
    EditingCommands().MendSizes_Click();
    EXPECT_EQ(captions(), (TCaptions{"&Undo Mend Sizes (2 sizes)", "&Redo Write"}));
}

TEST_F(UndoWrite, ANewWriteDropsWhatCouldBeRedone) {
    OpenFile(SmallWave());
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    EditingCommands().UndoWrite_Click();
    EXPECT_TRUE(CanRedo());
    Edit(EDIT_NODE_CHANNELS, {{2, "9"}});
    EXPECT_FALSE(CanRedo());
    // Confirming without a change changes nothing and records nothing.
    Edit(EDIT_NODE_CHANNELS, {});
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), SmallWave());
    EXPECT_FALSE(CanUndo());
}

TEST_F(UndoWrite, RefusesWhenTheFileChangedThereSince) {
    const auto original = SmallWave();
    OpenFile(original);
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    Overwrite(23, {1}); // another program changes one of the written bytes
    const auto changed = FileBytes();
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), changed);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Undo Write");
    EXPECT_NE(FMessages[0].Text.find("the file has changed there since"), std::string::npos);
    EXPECT_TRUE(CanUndo());

    // Redo is refused the same way when the old bytes are no longer there.
    Overwrite(22, {7, 0});
    EditingCommands().UndoWrite_Click();
    ASSERT_EQ(FileBytes(), original);
    Overwrite(22, {5, 0});
    FMessages.clear();
    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), With(original, 22, {5, 0}));
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Redo Write");
}

TEST_F(UndoWrite, RefusesAnotherFilePutUnderTheName) {
    OpenFile(SmallWave());
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    // The same bytes in another file, renamed over the edited one before any rescan.
    const auto edited = FileBytes();
    const std::string copy = FDir.Write("copy.wav", edited);
    ASSERT_EQ(std::rename(copy.c_str(), FPath.c_str()), 0);
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), edited);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Undo Write");
    EXPECT_NE(FMessages[0].Text.find("no longer the one that was scanned"), std::string::npos);
}

TEST_F(UndoWrite, HistoryStaysWithTheFileAsWritten) {
    OpenFile(SmallWave());
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    // A rescan of the same file keeps it.
    EditingCommands().ReanalyseFile();
    EXPECT_TRUE(CanUndo());
    // A rescan that finds the size changed empties it.
    auto grown = FileBytes();
    grown.push_back(0);
    FDir.Write("edit.wav", grown);
    EditingCommands().ReanalyseFile();
    EXPECT_FALSE(CanUndo());
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), grown);

    // Opening another file empties it too.
    OpenFile(SmallWave());
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    EditingCommands().FilesDropped({FDir.Write("other.wav", SmallWave())});
    EXPECT_FALSE(CanUndo());
}

} // namespace
