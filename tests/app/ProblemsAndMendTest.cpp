// The window's Problems panel and Mend Sizes: what is wrong shows below the tree after every scan, a
// problem leads to its chunk, and the mend writes only confirmed header sizes, each taken back by undo.
#include "EditFixture.h"
#include "ReportRows.h"

#include <filesystem>

namespace {

class ProblemsAndMendTest : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        FMenu.SetChecked(TMenuItem::LenientSizes1, true);
    }

    std::vector<std::string> ProblemIds() const {
        std::vector<std::string> ids;
        for (const TReportRow& row : FProblemsPanel.Rows)
            ids.push_back(row.Columns.at(1));
        return ids;
    }
};

TEST_F(ProblemsAndMendTest, TheScanShowsWhatIsWrongAndAProblemLeadsToItsChunk) {
    OpenFile(TChunkBuilder::CutShortWave());
    ASSERT_FALSE(FProblemsPanel.Rows.empty());
    EXPECT_EQ(FProblemsPanel.Rows.front().Columns.at(0), "0x00000000");
    const std::vector<std::string> ids = ProblemIds();
    EXPECT_EQ(ids.front(), "RIFF");
    const auto data = std::find(ids.begin(), ids.end(), "data");
    ASSERT_NE(data, ids.end());

    EditingCommands().ProblemActivated(static_cast<std::size_t>(data - ids.begin()));
    ASSERT_NE(SelectedIndex(), -1);
    const TRiffChunk* selected = Form().ChunkAt(static_cast<std::uint32_t>(SelectedIndex()));
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(IdText(selected->ID), "data");
    // A row past the list changes nothing.
    EditingCommands().ProblemActivated(FProblemsPanel.Rows.size());
    EXPECT_EQ(Form().ChunkAt(static_cast<std::uint32_t>(SelectedIndex())), selected);
}

TEST_F(ProblemsAndMendTest, MendingWritesOnlyWhenConfirmedAndUndoTakesItBack) {
    const auto original = TChunkBuilder::CutShortWave();
    OpenFile(original);
    EditingCommands().MendSizes_Click();
    ASSERT_EQ(FMendSizesDialog.Runs, 1);
    EXPECT_EQ(FMendSizesDialog.FileName, FPath);
    EXPECT_EQ(FMendSizesDialog.Rows, (std::vector<TReportRow>{{{"0x00000000", "RIFF", "76", "56"}},
                                                              {{"0x00000024", "data", "40", "20"}}}));
    EXPECT_EQ(FileBytes(), original) << "cancelled";

    FMendSizesDialog.Answer = TMendChoice::Write;
    EditingCommands().MendSizes_Click();
    std::vector<std::uint8_t> mended = original;
    mended[4] = 56;
    mended[40] = 20;
    ASSERT_EQ(FileBytes(), mended);
    EXPECT_EQ(FSaveDialog.Runs, 0) << "a write in place asks for no name";
    EXPECT_TRUE(FProblemsPanel.Rows.empty()) << FProblemsPanel.Rows.front().Columns.at(2);
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::UndoWrite1));
    // The user hears what was done.
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Mend Sizes");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONINFORMATION);
    EXPECT_EQ(FMessages[0].Text, "2 sizes were written into the file:\r\n\"" + FPath +
                                     "\"\r\n\r\nUndo Write takes them all back.");

    // The mend is one entry: one undo gives the file back byte for byte, one redo mends it again.
    EXPECT_EQ(FMenu.Caption(TMenuItem::UndoWrite1), "&Undo Mend Sizes (2 sizes)");
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(FMenu.Enabled(TMenuItem::UndoWrite1));
    EXPECT_EQ(FMenu.Caption(TMenuItem::RedoWrite1), "&Redo Mend Sizes (2 sizes)");
    EXPECT_FALSE(FProblemsPanel.Rows.empty());
    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), mended);
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
}

// Another program changes one of the mended sizes: the undo of the mend is refused as a whole, the other
// size left mended too, and the mend stays to be undone once the file is back.
TEST_F(ProblemsAndMendTest, AMendIsUndoneWholeOrNotAtAll) {
    const auto original = TChunkBuilder::CutShortWave();
    OpenFile(original);
    FMendSizesDialog.Answer = TMendChoice::Write;
    EditingCommands().MendSizes_Click();
    std::vector<std::uint8_t> mended = original;
    mended[4] = 56;
    mended[40] = 20;
    ASSERT_EQ(FileBytes(), mended);
    FMessages.clear();
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        // The second size (data's) is the one changed: an undo taking the sizes back one by one from the
        // last would stop at once, one from the first would have written the RIFF size already.
        const std::vector<std::uint8_t> before = FileBytes();
        Overwrite(40, {21});
        const std::vector<std::uint8_t> changed = FileBytes();
        if (undo)
            EditingCommands().UndoWrite_Click();
        else
            EditingCommands().RedoWrite_Click();
        EXPECT_EQ(FileBytes(), changed);
        ASSERT_EQ(FMessages.size(), 1u);
        EXPECT_NE(FMessages[0].Text.find("offset 0x00000028"), std::string::npos) << FMessages[0].Text;
        FMessages.clear();
        Overwrite(40, {before[40]});
        if (undo) {
            EditingCommands().UndoWrite_Click();
            ASSERT_EQ(FileBytes(), original);
        }
    }
    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), mended);
}

// A field write is shown without a rescan; the panel is judged again all the same, and after its undo
// and redo.
TEST_F(ProblemsAndMendTest, TheListFollowsFieldWritesAndTheirUndo) {
    OpenFile(SmallWave());
    ASSERT_TRUE(FProblemsPanel.Rows.empty());
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    const std::vector<std::string> written = ProblemIds();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), "fmt ");
    EXPECT_NE(FProblemsPanel.Rows.front().Columns.at(2).find("block align"), std::string::npos);

    EditingCommands().UndoWrite_Click();
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(ProblemIds(), written);
}

// The notices a lenient reading raised at the open stay in the panel; the rescans after the program's own
// writes do not raise them again. A strict reading tells them at every scan.
TEST_F(ProblemsAndMendTest, AWriteRaisesTheSizeNoticesAgainOnlyWhenStrict) {
    for (const bool lenient : {true, false}) {
        SCOPED_TRACE(lenient ? "lenient" : "strict");
        if (FMenu.Checked(TMenuItem::LenientSizes1) != lenient)
            EditingCommands().ToggleCheck_Click(TMenuItem::LenientSizes1);
        auto bytes = SmallWave();
        bytes.push_back(0x55);
        FPath = FDir.Write("edit.wav", bytes);
        EditingCommands().FilesDropped({FPath});
        ASSERT_EQ(FMessages.size(), 2u) << "the open tells them";
        FMessages.clear();

        Edit(EDIT_NODE_DATA, {{1, "DATA"}});
        EXPECT_NE(FileBytes(), bytes) << Label(EDIT_NODE_DATA);
        EditingCommands().UndoWrite_Click();
        EXPECT_EQ(FileBytes(), bytes);
        EXPECT_EQ(FMessages.size(), lenient ? 0u : 4u);
        FMessages.clear();
        EditingCommands().ReanalyseFile_Click();
        EXPECT_EQ(FMessages.size(), 2u) << "a rescan the user asks for tells them";
        FMessages.clear();
    }
}

TEST_F(ProblemsAndMendTest, ACopyTakesTheMendsAndTheOpenFileStaysAsItWas) {
    const auto original = TChunkBuilder::CutShortWave();
    OpenFile(original);
    const std::vector<TReportRow> problems = FProblemsPanel.Rows;
    FMendSizesDialog.Answer = TMendChoice::WriteCopy;
    EditingCommands().MendSizes_Click();
    ASSERT_EQ(FSaveDialog.Runs, 1);
    EXPECT_EQ(FSaveDialog.Title, "Write a Mended Copy");
    EXPECT_EQ(FSaveDialog.FileName, FDir.File("edit-mended.wav"));
    EXPECT_EQ(FSaveDialog.InitialDir, FDir.Path());
    EXPECT_TRUE(FMessages.empty()) << "the name was not chosen: " << FMessages.front().Text;
    EXPECT_FALSE(std::filesystem::exists(FSaveDialog.FileName));

    const std::string copy = FDir.File("copy.wav");
    FSaveDialog.Answer = copy;
    EditingCommands().MendSizes_Click();
    std::vector<std::uint8_t> mended = original;
    mended[4] = 56;
    mended[40] = 20;
    EXPECT_EQ(ReadAllBytes(copy), mended);
    EXPECT_EQ(FileBytes(), original);
    EXPECT_EQ(FProblemsPanel.Rows, problems) << "the open file is shown as it is";
    EXPECT_FALSE(FMenu.Enabled(TMenuItem::UndoWrite1));
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Mend Sizes");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONINFORMATION);
    EXPECT_EQ(FMessages[0].Text,
              "2 sizes were written to the copy:\r\n\"" + copy + "\"\r\n\r\nThe open file is unchanged.");
}

TEST_F(ProblemsAndMendTest, ACopyThatIsNotWrittenSaysWhyAndChangesNothing) {
    const auto original = TChunkBuilder::CutShortWave();
    OpenFile(original);
    FMendSizesDialog.Answer = TMendChoice::WriteCopy;
    const std::pair<std::string, std::string> cases[] = {
        {FPath, "It is the file itself."},
        {FDir.Path(), "It is a folder."},
        {FDir.File("missing/copy.wav"), "The copy could not be written (No such file or directory)."},
    };
    for (const auto& [name, reason] : cases) {
        FMessages.clear();
        FSaveDialog.Answer = name;
        EditingCommands().MendSizes_Click();
        ASSERT_EQ(FMessages.size(), 1u) << name;
        EXPECT_EQ(FMessages[0].Flags, MB_ICONWARNING) << name;
        EXPECT_EQ(FMessages[0].Text, "The mended copy was not written:\r\n\"" + name + "\"\r\n\r\n" + reason);
        EXPECT_EQ(FileBytes(), original) << name;
        EXPECT_FALSE(FMenu.Enabled(TMenuItem::UndoWrite1)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(FDir.File("missing")));
}

TEST_F(ProblemsAndMendTest, ASoundFileHasNothingToMendOrReport) {
    OpenFile(SmallWave());
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
    EXPECT_GE(FProblemsPanel.Shows, 1);
    FMessages.clear();
    EditingCommands().MendSizes_Click();
    EXPECT_EQ(FMendSizesDialog.Runs, 0);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Mend Sizes");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONINFORMATION);
}

// Sizes the mend would risk the file for are not offered: the dialog lists them apart, with the reason,
// and alone they are told in a message.
TEST_F(ProblemsAndMendTest, SizesLeftForTheUserAreShownApartAndNeverWritten) {
    TChunkBuilder junk;
    junk.Begin("RIFF", "WAVE").Chunk("data", Zeros(4)).End().Header("id3 ", 500).Raw(Zeros(10));
    OpenFile(junk.Bytes());
    // The panel says so too, so that its "should be" and the mend agree.
    const auto leftOutRow = std::find_if(FProblemsPanel.Rows.begin(), FProblemsPanel.Rows.end(),
                                         [](const TReportRow& row) { return row.Columns.at(1) == "id3 "; });
    ASSERT_NE(leftOutRow, FProblemsPanel.Rows.end());
    EXPECT_EQ(leftOutRow->Columns.at(2), "size 500 runs past the end of the file; not mended: it "
                                         "lies after the main form, where bytes are reported, never mended");
    EXPECT_EQ(leftOutRow->Columns.at(3), "10");
    EXPECT_EQ(leftOutRow->Tip, "size 500 runs past the end of the file, should be 10; not mended: it "
                               "lies after the main form, where bytes are reported, never mended");
    FMessages.clear();
    EditingCommands().MendSizes_Click();
    EXPECT_EQ(FMendSizesDialog.Runs, 0);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Text,
              "No size can be mended without a risk to the file. These are left for you:\r\n"
              "0x00000018 [id3 ] should be 10: it lies after the main form, where bytes "
              "are reported, never mended");
    EXPECT_EQ(FileBytes(), junk.Bytes());

    // A zeroed size inside the form is mended; the junk after the form is not.
    TChunkBuilder both;
    both.Begin("RIFF", "WAVE").Header("abcd", 0).Raw({1, 2, 3, 4}).Chunk("data", {5, 6}).End();
    both.Raw({'J', 'U', 'N', 'K', 'J', 'U', 'N', 'K', 'J', 'U'});
    OpenFile(both.Bytes());
    FMendSizesDialog.Answer = TMendChoice::Write;
    EditingCommands().MendSizes_Click();
    ASSERT_EQ(FMendSizesDialog.Runs, 1);
    EXPECT_EQ(FMendSizesDialog.Rows, (std::vector<TReportRow>{{{"0x0000000C", "abcd", "0", "4"}}}));
    EXPECT_EQ(FMendSizesDialog.LeftOut,
              (std::vector<std::string>{"0x00000022 [JUNK] should be 2: it lies after the main form, where "
                                        "bytes are reported, never mended"}));
    std::vector<std::uint8_t> mended = both.Bytes();
    mended[16] = 4;
    EXPECT_EQ(FileBytes(), mended) << "only the zeroed size is written";
}

// An AVI cut inside its idx1: the index's row says so and proposes no size, and the mend writes neither
// the index's size nor the form's, which would end inside it.
TEST_F(ProblemsAndMendTest, ACutIndexIsToldWithoutASizeAndNotMended) {
    TChunkBuilder avi;
    avi.Header("RIFF", 4 + 24 + 8 + 32).Raw({'A', 'V', 'I', ' '});
    avi.Begin("LIST", "movi").Chunk("00dc", {1, 2, 3, 4}).End();
    avi.Header("idx1", 32).Raw({'0', '0', 'd', 'c', 16, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0});
    OpenFile(avi.Bytes());
    const auto indexRow = std::find_if(FProblemsPanel.Rows.begin(), FProblemsPanel.Rows.end(),
                                       [](const TReportRow& row) { return row.Columns.at(1) == "idx1"; });
    ASSERT_NE(indexRow, FProblemsPanel.Rows.end());
    EXPECT_EQ(indexRow->Columns, (std::vector<std::string>{
                                     "0x00000024", "idx1",
                                     "idx1 is cut short: players may trust the half that is left; delete it "
                                     "or rebuild it",
                                     ""}));
    FMessages.clear();
    EditingCommands().MendSizes_Click();
    EXPECT_EQ(FMendSizesDialog.Runs, 0);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Text,
              "No size can be mended without a risk to the file. These are left for you:\r\n"
              "0x00000000 [RIFF] should be 52: it holds [idx1] at 0x00000024, which the file cuts short: a "
              "size that ends inside it lets players read its entries as samples; delete the index, which "
              "sets this size\r\n"
              "0x00000024 [idx1] should be 16: it is an index the file cuts short: players would trust the "
              "entries left; delete it or rebuild it");
    EXPECT_EQ(FileBytes(), avi.Bytes());
}

// What a form needs, from a [Needs] line of the definitions: the panel tells it with no size to propose
// and no mend, and with Lenient Sizes off it tells nothing, as before.
TEST_F(ProblemsAndMendTest, WhatAFormLacksIsToldWithoutAMend) {
    FDir.WriteText("RiffDef.ini",
                   std::string(TEST_DEFINITIONS) + "[Needs]\nWAVE=fmt  min 16 before data, data\n");
    TChunkBuilder noFmt;
    noFmt.Begin("RIFF", "WAVE").Chunk("data", Zeros(4)).End();
    OpenFile(noFmt.Bytes());
    ASSERT_EQ(FProblemsPanel.Rows.size(), 1u);
    EXPECT_EQ(
        FProblemsPanel.Rows[0].Columns,
        (std::vector<std::string>{"0x00000000", "RIFF", "the WAVE form needs [fmt ] and has none", ""}));
    EXPECT_EQ(FProblemsPanel.Rows[0].Tip, "the WAVE form needs [fmt ] and has none");
    EXPECT_EQ(EditingCommands().ProblemMend(0), std::nullopt);

    OpenFile({});
    ASSERT_EQ(FProblemsPanel.Rows.size(), 1u);
    EXPECT_EQ(FProblemsPanel.Rows[0].Columns,
              (std::vector<std::string>{"0x00000000", "", "the file is empty", ""}));

    EditingCommands().ToggleCheck_Click(TMenuItem::LenientSizes1);
    ASSERT_FALSE(FMenu.Checked(TMenuItem::LenientSizes1));
    OpenFile(noFmt.Bytes());
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
}

TEST_F(ProblemsAndMendTest, MendingFindsTheSizesWithLenientSizesOff) {
    FMenu.SetChecked(TMenuItem::LenientSizes1, false);
    const auto original = TChunkBuilder::CutShortWave();
    OpenFile(original);
    EXPECT_EQ(Form().Document().Chunks().size(), 0u) << "a strict scan lists nothing";
    FMendSizesDialog.Answer = TMendChoice::Write;
    EditingCommands().MendSizes_Click();
    EXPECT_EQ(FMendSizesDialog.Rows.size(), 2u);
    EXPECT_EQ(Form().Document().Chunks().size(), 3u) << "mended, the strict scan lists it";
}

TEST_F(ProblemsAndMendTest, APanelOfAMillionProblemsShowsTheFirstThousandAndCountsTheRest) {
    std::vector<TChunkProblem> problems(SHOWN_PROBLEMS + 5);
    for (std::size_t i = 0; i < problems.size(); ++i) {
        problems[i].Kind = TProblemKind::NonZeroPad;
        std::memcpy(problems[i].ID, "abcd", 4);
        problems[i].Offset = i;
    }
    const std::vector<TReportRow> rows = ProblemRows(problems);
    ASSERT_EQ(rows.size(), SHOWN_PROBLEMS + 1);
    EXPECT_EQ(rows[SHOWN_PROBLEMS - 1].Columns.at(0), "0x000003E7");
    EXPECT_EQ(rows.back().Columns.at(2), "... and 5 more problems (chunkwell-dump --check lists them all)");
}

} // namespace
