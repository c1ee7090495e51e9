#include "CommandsFixture.h"

namespace {

using WindowCommandsTest = CommandsFixture;

TEST_F(WindowCommandsTest, StatusResizeGivesThePathPanelWhatTheOthersLeave) {
    const std::pair<int, int> cases[] = {{1000, 660}, {709, 369}, {341, 1}, {340, 0}, {100, 0}};
    for (const auto& [client, path] : cases) {
        FStatus.SetClientWidth(client);
        Commands().Main_StatusResize();
        EXPECT_EQ(FStatus.Width(PANEL_PATH), path) << client;
        EXPECT_EQ(FStatus.Width(PANEL_COUNT), 120);
        EXPECT_EQ(FStatus.Width(PANEL_TOTAL), 220);
    }
}

TEST_F(WindowCommandsTest, TogglesChangeTheScannerCopyAndNotTheTree) {
    FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
    Open(SmallWave());
    const std::string before = TreeText();
    struct Case {
        TMenuItem Item;
        bool Checked, BigEndian, OddPadding;
    };
    // From the design state: Analyse Chunk Data off here, Big Endian off, Odd Chunk Padding on.
    const Case cases[] = {
        {TMenuItem::BigEndian1, true, true, true},
        {TMenuItem::OddChunkPadding1, false, true, false},
        {TMenuItem::AnalyseChunkData1, true, true, false},
        {TMenuItem::BigEndian1, false, false, false},
    };
    for (const Case& c : cases) {
        Commands().ToggleCheck_Click(c.Item);
        EXPECT_EQ(FMenu.Checked(c.Item), c.Checked);
        EXPECT_EQ(Form().ChunkReader->FBigEndian, c.BigEndian);
        EXPECT_EQ(Form().ChunkReader->FOddPadding, c.OddPadding);
        EXPECT_EQ(TreeText(), before);
    }
}

TEST_F(WindowCommandsTest, BigEndianShowsAfterReanalysing) {
    FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
    Open(SmallWave());
    const std::string littleEndian = TreeText();
    Commands().ToggleCheck_Click(TMenuItem::BigEndian1);
    EXPECT_EQ(TreeText(), littleEndian);
    Commands().ReanalyseFile_Click();
    EXPECT_NE(TreeText(), littleEndian);
}

TEST_F(WindowCommandsTest, OpenDialogOffersTheRiffFilesFirst) {
    const std::string path = FDir.Write("chosen.wav", SmallWave());
    FDialog.Answer = path;
    Commands().OpenFile_Click();
    ASSERT_EQ(FDialog.Filters.size(), 6u);
    EXPECT_EQ(FDialog.FilterIndex, 2);
    EXPECT_EQ(FDialog.Filters[0].Description, "All files (*.*)");
    EXPECT_EQ(FDialog.Filters[1].Description, "RIFF files (*.wav;*.avi;*.mid;*.iff)");
    EXPECT_EQ(FDialog.Filters[1].Pattern, "*.wav;*.avi;*.mid;*.iff");
    EXPECT_EQ(FDialog.Filters[2].Description, "Wave files (*.wav)");
    EXPECT_EQ(FDialog.Filters[3].Description, "AVI files (*.avi)");
    EXPECT_EQ(FDialog.Filters[4].Description, "MIDI files (*.mid)");
    // After them, one entry for every form the program reads.
    for (const char* pattern : {"*.aif", "*.aiff", "*.aifc", "*.webp", "*.sf2", "*.sf3", "*.dls", "*.rmi",
                                "*.8svx", "*.iff", "*.mid", "*.wav", "*.avi", "*.rf64"})
        EXPECT_NE((";" + FDialog.Filters[5].Pattern + ";").find(std::string(";") + pattern + ";"),
                  std::string::npos)
            << pattern;
    EXPECT_EQ(FDialog.Filters[5].Description.rfind("Chunked files (", 0), 0u);
    EXPECT_EQ(Form().CurrentFileName, path);

    FDialog.Answer.reset();
    Commands().OpenFile_Click();
    EXPECT_EQ(FDialog.Runs, 2);
    EXPECT_EQ(Form().CurrentFileName, path);
}

TEST_F(WindowCommandsTest, FilterPairsEndWithOrWithoutABar) {
    TKsFileDialog dialog(FDialog);
    const std::pair<const char*, std::size_t> cases[] = {
        {"a|b|", 1}, {"a|b", 1}, {"a|b|c", 1}, {"", 0}, {"a|b|c|d|", 2}};
    for (const auto& [text, pairs] : cases) {
        dialog.SetFilter(text);
        EXPECT_EQ(dialog.Filters().size(), pairs) << text;
    }
    dialog.SetFilter("Any (*.*)|*.*");
    ASSERT_EQ(dialog.Filters().size(), 1u);
    EXPECT_EQ(dialog.Filters()[0].Description, "Any (*.*)");
    EXPECT_EQ(dialog.Filters()[0].Pattern, "*.*");
}

TEST_F(WindowCommandsTest, ADropOpensItsFirstFile) {
    const std::string first = FDir.Write("one.wav", SmallWave());
    const std::string second = FDir.Write("two.wav", SmallWave(140));
    const std::string third = FDir.Write("three.wav", SmallWave());
    Commands().FilesDropped({first, second, third});
    EXPECT_EQ(Form().CurrentFileName, first);
    EXPECT_TRUE(FMessages.empty()); // the second file's notices would show

    Commands().FilesDropped({});
    EXPECT_EQ(Form().CurrentFileName, first);
}

} // namespace
