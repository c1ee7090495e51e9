// Rebuild from a Good File... and Found Forms... as the window runs them: the dialogs they ask, what
// they refuse, the copy they write and the file they show afterwards.
#include "RecoveryCommands.h"
#include "CommandTable.h"
#include "CommandsFixture.h"
#include "KsFile.h"
#include "KsMsgBox.h"
#include "KsPath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t RECOVERY_SAMPLE_BYTES = 4000;
// The bytes a card recovery zeroed at the start of the broken take.
constexpr std::size_t RECOVERY_ZEROED = 64;
// Where the WAVE starts inside the card image: an odd offset, after bytes that form no chunk.
constexpr std::uint64_t RECOVERY_FORM_OFFSET = 0x3E9;

// Samples of no zero byte, so that the zeroed run ends where the test put its end.
std::vector<std::uint8_t> RecoverySamples(std::uint8_t seed) {
    std::vector<std::uint8_t> samples(RECOVERY_SAMPLE_BYTES);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::uint8_t>(1 + (i * 7 + seed) % 250);
    return samples;
}

// 44100 Hz, 2 channels, 16-bit PCM.
std::vector<std::uint8_t> RecoveryWave(std::uint8_t seed) {
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("fmt ", {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0})
        .Chunk("data", RecoverySamples(seed))
        .End()
        .Bytes();
}

// The take whose first bytes a recovery zeroed.
std::vector<std::uint8_t> RecoveryBrokenTake() {
    std::vector<std::uint8_t> bytes = RecoveryWave(9);
    std::fill_n(bytes.begin(), RECOVERY_ZEROED, std::uint8_t{0});
    return bytes;
}

// Bytes that hold no form, the WAVE at RECOVERY_FORM_OFFSET with its sizes cut as a card image cuts
// them, and more bytes after it.
std::vector<std::uint8_t> RecoveryCardImage() {
    std::vector<std::uint8_t> image(RECOVERY_FORM_OFFSET, 0x5A);
    std::vector<std::uint8_t> wave = RecoveryWave(3);
    // The RIFF size says 100 bytes more than the form holds: a writer stopped before the end.
    const std::uint32_t wrong = LittleEndian32At(wave, 4) + 100;
    for (int i = 0; i < 4; ++i)
        wave[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(wrong >> (8 * i));
    image.insert(image.end(), wave.begin(), wave.end());
    image.insert(image.end(), 300, 0xA5);
    return image;
}

class RecoveryCommandsTest : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        // As a first run starts: a form at an odd offset of an image reads by its sizes only so.
        FMenu.SetChecked(TMenuItem::LenientSizes1, true);
        FMenu.SetChecked(TMenuItem::DetectByteOrder1, true);
        SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            return (message.Flags & MB_TYPEMASK) == MB_YESNO ? FYesNoAnswer : IDOK;
        });
    }

    // Opens Path as the Open dialog does.
    void OpenByDialog(const std::string& path) {
        FDialog.Answer = path;
        Commands().OpenFile_Click();
    }

    [[nodiscard]] std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const TMessage& message : FMessages)
            captions.push_back(message.Caption);
        return captions;
    }

    int FYesNoAnswer = IDNO;
};

// Where the Save dialog of a rebuild points.
enum class TRebuildTarget { None, Copy, OpenFile };

struct TRebuildCase {
    const char* Name;
    bool GoodIsWave;            // else GOOD is bytes of no form
    bool GoodChosen;            // the Open dialog's answer
    bool PlanConfirmed;         // Write a Copy... in the plan's box
    TRebuildTarget Target;      // the Save dialog's answer
    int PlanRuns;               // how often the plan was shown
    int SaveRuns;               // how often the Save dialog asked
    bool Written;               // the copy exists, is the rebuild, and is the file on show
    const char* MessageCaption; // the one message shown, "" for none
};

void PrintTo(const TRebuildCase& c, std::ostream* out) {
    *out << c.Name;
}

class RebuildFromGoodFileCase : public RecoveryCommandsTest,
                                public testing::WithParamInterface<TRebuildCase> {};

TEST_P(RebuildFromGoodFileCase, ShowsThePlanAndWritesTheCopyOnlyWhereAsked) {
    const TRebuildCase& c = GetParam();
    const std::string broken = FDir.Write("take.wav", RecoveryBrokenTake());
    const std::string good =
        FDir.Write("good.wav", c.GoodIsWave ? RecoveryWave(5) : std::vector<std::uint8_t>(400, 0x33));
    const std::string copy = FDir.File("take-rebuilt.wav");
    // The broken take starts with no form and holds none: opening it offers the rebuild, declined here.
    OpenByDialog(broken);
    ASSERT_EQ(Captions(), std::vector<std::string>{REBUILD_CAPTION});
    FMessages.clear();
    const int opens = FDialog.Runs;

    FDialog.Answer = c.GoodChosen ? std::optional<std::string>(good) : std::nullopt;
    FRebuildPlanDialog.Answer = c.PlanConfirmed;
    FSaveDialog.Answer = c.Target == TRebuildTarget::Copy       ? std::optional<std::string>(copy)
                         : c.Target == TRebuildTarget::OpenFile ? std::optional<std::string>(broken)
                                                                : std::nullopt;
    Commands().Choose(TMenuItem::RebuildFromGoodFile1);

    EXPECT_EQ(FDialog.Runs, opens + 1);
    EXPECT_EQ(FDialog.InitialDir, FDir.Path());
    EXPECT_EQ(FRebuildPlanDialog.Runs, c.PlanRuns);
    EXPECT_EQ(FSaveDialog.Runs, c.SaveRuns);
    if (c.SaveRuns > 0) {
        EXPECT_EQ(FSaveDialog.FileName, copy);
    }
    EXPECT_EQ(Captions(),
              *c.MessageCaption ? std::vector<std::string>{c.MessageCaption} : std::vector<std::string>{});
    EXPECT_EQ(ReadAllBytes(broken), RecoveryBrokenTake()) << "the open file is never written";
    if (c.PlanRuns > 0) {
        ASSERT_FALSE(FRebuildPlanDialog.Lines.empty());
        EXPECT_EQ(FRebuildPlanDialog.Names, (std::vector<std::string>{broken, good}));
        EXPECT_EQ(FRebuildPlanDialog.Lines[0], "rebuild '" + broken + "' from '" + good + "'");
        EXPECT_NE(std::find(FRebuildPlanDialog.Lines.begin(), FRebuildPlanDialog.Lines.end(),
                            "  from GOOD: [fmt ] at 0x0000000C (16 bytes)"),
                  FRebuildPlanDialog.Lines.end());
    }
    if (!c.Written) {
        EXPECT_FALSE(IsRegularFile(copy));
        EXPECT_EQ(Form().CurrentFileName, broken);
        return;
    }
    // The copy holds GOOD's header and every whole frame after the zeroed bytes, and is on show.
    const std::vector<std::uint8_t> written = ReadAllBytes(copy);
    const std::vector<std::uint8_t> take = RecoveryBrokenTake();
    ASSERT_EQ(written.size(), 44 + take.size() - RECOVERY_ZEROED);
    const std::vector<std::uint8_t> goodBytes = RecoveryWave(5);
    EXPECT_TRUE(std::equal(written.begin() + 8, written.begin() + 40, goodBytes.begin() + 8));
    EXPECT_EQ(LittleEndian32At(written, 40), take.size() - RECOVERY_ZEROED);
    EXPECT_TRUE(std::equal(written.begin() + 44, written.end(), take.begin() + RECOVERY_ZEROED));
    EXPECT_EQ(Form().CurrentFileName, copy);
    EXPECT_NE(FTree.Text(FTree.GetNodeFromIndex(1)).find("[RIFF]"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RebuildFromGoodFileCase,
    testing::Values(TRebuildCase{"Written", true, true, true, TRebuildTarget::Copy, 1, 1, true, ""},
                    TRebuildCase{"GoodNotChosen", true, false, true, TRebuildTarget::Copy, 0, 0, false, ""},
                    TRebuildCase{"GoodIsNoWave", false, true, true, TRebuildTarget::Copy, 0, 0, false,
                                 REBUILD_CAPTION},
                    TRebuildCase{"PlanDeclined", true, true, false, TRebuildTarget::Copy, 1, 0, false, ""},
                    TRebuildCase{"SaveCancelled", true, true, true, TRebuildTarget::None, 1, 1, false, ""},
                    TRebuildCase{"OverTheOpenFile", true, true, true, TRebuildTarget::OpenFile, 1, 1, false,
                                 REBUILD_CAPTION}),
    [](const testing::TestParamInfo<TRebuildCase>& info) { return std::string(info.param.Name); });

TEST_F(RecoveryCommandsTest, AFileOfNoFormOffersTheRebuildAndYesRunsIt) {
    FYesNoAnswer = IDYES;
    const std::string broken = FDir.Write("take.wav", RecoveryBrokenTake());
    OpenByDialog(broken);
    // The dialog that opened the file, then the one that asks for the good file, which answers with the
    // broken file again: no WAVE to take a header from, refused.
    EXPECT_EQ(FDialog.Runs, 2);
    ASSERT_EQ(Captions(), (std::vector<std::string>{REBUILD_CAPTION, REBUILD_CAPTION}));
    EXPECT_NE(FMessages[0].Text.find("starts with no form"), std::string::npos) << FMessages[0].Text;
    EXPECT_NE(FMessages[1].Text.find("cannot be rebuilt from"), std::string::npos) << FMessages[1].Text;
    EXPECT_EQ(FFoundFormsDialog.Runs, 0);
}

TEST_F(RecoveryCommandsTest, AFileThatStartsWithAFormAsksNothing) {
    OpenByDialog(FDir.Write("good.wav", RecoveryWave(5)));
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(FFoundFormsDialog.Runs, 0);
    EXPECT_EQ(FDialog.Runs, 1);
}

TEST_F(RecoveryCommandsTest, ACardImageListsItsFormAndShowsItAloneReadOnly) {
    const std::string image = FDir.Write("card.img", RecoveryCardImage());
    FFoundFormsDialog.Answer = {TFoundFormAction::View, 0};
    OpenByDialog(image);

    ASSERT_EQ(FFoundFormsDialog.Runs, 1);
    EXPECT_EQ(FFoundFormsDialog.FileName, image);
    const std::uint64_t formSize = RecoveryWave(3).size() - 8;
    ASSERT_EQ(FFoundFormsDialog.Rows.size(), 1u);
    EXPECT_EQ(FFoundFormsDialog.Rows[0].Columns,
              (std::vector<std::string>{
                  "0x000003E9", "RIFF WAVE",
                  std::to_string(formSize + 100) + " (chunks: " + std::to_string(formSize) + ")", "2"}));
    // The form's tree alone, at its offsets in the image: nothing before it, nothing after it.
    ASSERT_EQ(FTree.ItemsCount(), 4u) << TreeText();
    EXPECT_EQ(Form().ChunkAt(1)->Offset, RECOVERY_FORM_OFFSET);
    EXPECT_EQ(Form().ChunkAt(3)->Offset, RECOVERY_FORM_OFFSET + 12 + 24);
    EXPECT_TRUE(Commands().ViewsFormAlone());
    EXPECT_NE(FLog.back().find("read-only"), std::string::npos) << FLog.back();
    for (const TMenuItem item :
         {TMenuItem::MendSizes1, TMenuItem::CutTrailingBytes1, TMenuItem::RebuildFromGoodFile1,
          TMenuItem::OverwriteBytes1, TMenuItem::UndoWrite1})
        EXPECT_FALSE(FMenu.Enabled(item)) << CommandRow(item).Name;
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::FoundForms1));
    SelectIndex(3);
    Commands().PopupMenu1Popup();
    for (const TMenuItem item : {TMenuItem::EditChunk1, TMenuItem::DeleteChunk1, TMenuItem::InsertChunk1,
                                 TMenuItem::ReplaceChunkData1})
        EXPECT_FALSE(FMenu.Enabled(item)) << CommandRow(item).Name;
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::SaveChunkDataAs1));
    // A key reaches a command also past its disabled item: it writes nothing all the same.
    Commands().Choose(TMenuItem::DeleteChunk1);
    Commands().Choose(TMenuItem::MendSizes1);
    Commands().Chunk_Tree_KeyDown(KEY_ENTER, SHIFT_NONE);
    EXPECT_EQ(FMendSizesDialog.Runs, 0);
    EXPECT_EQ(ReadAllBytes(image), RecoveryCardImage());
    // A rescan keeps the form alone, and judges its sizes by its own bytes: its RIFF size, 100 more than
    // they are, and not the image's.
    FMessages.clear();
    Commands().ReanalyseFile_Click();
    EXPECT_TRUE(Commands().ViewsFormAlone());
    EXPECT_EQ(FTree.ItemsCount(), 4u);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_NE(FMessages[0].Text.find("File size = " + std::to_string(RecoveryWave(3).size())),
              std::string::npos)
        << FMessages[0].Text;

    // Another file opened shows whole, and its writes are enabled again.
    OpenByDialog(FDir.Write("good.wav", RecoveryWave(5)));
    EXPECT_FALSE(Commands().ViewsFormAlone());
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::MendSizes1));
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::RebuildFromGoodFile1));
    EXPECT_EQ(Form().ChunkAt(1)->Offset, 0u);
}

struct TExtractCase {
    const char* Name;
    bool ToOpenFile; // the Save dialog names the open image itself
    int OpenAnswer;  // the answer to "Open it?"
    bool Written;    // the mended form is in the new file
    bool OpensCopy;  // the new file is on show afterwards
};

void PrintTo(const TExtractCase& c, std::ostream* out) {
    *out << c.Name;
}

class ExtractFoundFormCase : public RecoveryCommandsTest, public testing::WithParamInterface<TExtractCase> {};

TEST_P(ExtractFoundFormCase, WritesTheFormWithItsSizesMended) {
    const TExtractCase& c = GetParam();
    const std::string image = FDir.Write("card.img", RecoveryCardImage());
    OpenByDialog(image);
    ASSERT_EQ(FFoundFormsDialog.Runs, 1);
    FMessages.clear();

    const std::string copy = FDir.File("card-000003E9.wav");
    FFoundFormsDialog.Answer = {TFoundFormAction::Extract, 0};
    FSaveDialog.Answer = c.ToOpenFile ? image : copy;
    FYesNoAnswer = c.OpenAnswer;
    Commands().Choose(TMenuItem::FoundForms1);

    EXPECT_EQ(FFoundFormsDialog.Runs, 2);
    EXPECT_EQ(FSaveDialog.FileName, copy) << "the name proposed";
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(ReadAllBytes(image), RecoveryCardImage()) << "the open file is never written";
    EXPECT_EQ(IsRegularFile(copy), c.Written);
    if (c.Written) {
        // The form as the image holds it, its RIFF size mended to the bytes it holds.
        EXPECT_EQ(ReadAllBytes(copy), RecoveryWave(3));
        EXPECT_NE(FMessages[0].Text.find("1 size mended"), std::string::npos) << FMessages[0].Text;
    }
    EXPECT_EQ(Form().CurrentFileName, c.OpensCopy ? copy : image);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtractFoundFormCase,
                         testing::Values(TExtractCase{"WrittenAndOpened", false, IDYES, true, true},
                                         TExtractCase{"WrittenNotOpened", false, IDNO, true, false},
                                         TExtractCase{"OverTheOpenFile", true, IDYES, false, false}),
                         [](const testing::TestParamInfo<TExtractCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST_F(RecoveryCommandsTest, FoundFormsListsEveryFormOfFilesJoinedEndToEnd) {
    std::vector<std::uint8_t> joined = RecoveryWave(1);
    const std::vector<std::uint8_t> second = RecoveryWave(2);
    joined.insert(joined.end(), second.begin(), second.end());
    OpenByDialog(FDir.Write("joined.wav", joined));
    EXPECT_EQ(FFoundFormsDialog.Runs, 0) << "a file that starts with a form lists nothing by itself";

    Commands().Choose(TMenuItem::FoundForms1);
    ASSERT_EQ(FFoundFormsDialog.Runs, 1);
    EXPECT_EQ(FFoundFormsDialog.Note, "2 forms start in the file:");
    ASSERT_EQ(FFoundFormsDialog.Rows.size(), 2u);
    EXPECT_EQ(FFoundFormsDialog.Rows[0].Columns[0], "0x00000000");
    EXPECT_EQ(FFoundFormsDialog.Rows[1].Columns[0], "0x00000FCC");
    EXPECT_FALSE(Commands().ViewsFormAlone()) << "Cancel shows the file as it was";

    // The first form alone ends where the second starts: none of the second's chunks is its own.
    FFoundFormsDialog.Answer = {TFoundFormAction::View, 0};
    Commands().Choose(TMenuItem::FoundForms1);
    EXPECT_TRUE(Commands().ViewsFormAlone());
    EXPECT_EQ(FTree.ItemsCount(), 4u) << TreeText();
    EXPECT_EQ(Form().Document().Chunks().size(), 3u);
}

} // namespace
