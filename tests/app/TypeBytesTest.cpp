// Typing over bytes in the hex pane, through the commands behind it: a run of typing is one entry of the
// write history, the text column takes Latin-1 only, the end of the file is never reached, a header is
// typed over only after a Yes, and a file changed since the scan is not written.
#include "EditFixture.h"
#include "KsMsgBox.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>
#include <unistd.h>

namespace {

class TypeBytes : public EditFixture {
protected:
    void SetUp() override {
        EditFixture::SetUp();
        SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            return (message.Flags & MB_TYPEMASK) == MB_YESNO ? FAnswer : IDOK;
        });
        // Typing writes only in the overwrite mode, which is off at the start.
        EditingCommands().OverwriteBytes_Click();
    }

    IByteTyping& Typing() { return EditingCommands().ByteTyping(); }

    // Types Digits from Offset on, two to a byte, the cursor moving on after each byte as the pane's does;
    // the results, one per digit.
    std::vector<TTypedResult> TypeHex(std::uint64_t offset, const std::string& digits) {
        std::vector<TTypedResult> results;
        for (const char digit : digits) {
            results.push_back(Typing().TypeHexDigit(offset, digit));
            if (results.back() == TTypedResult::Written)
                ++offset;
        }
        return results;
    }

    std::string UndoCaption() const { return FMenu.Caption(TMenuItem::UndoWrite1); }
    std::string RedoCaption() const { return FMenu.Caption(TMenuItem::RedoWrite1); }
    bool CanUndo() const { return FMenu.Enabled(TMenuItem::UndoWrite1); }
    bool CanRedo() const { return FMenu.Enabled(TMenuItem::RedoWrite1); }
    std::size_t Questions() const {
        return static_cast<std::size_t>(
            std::count_if(FMessages.begin(), FMessages.end(),
                          [](const TMessage& m) { return (m.Flags & MB_TYPEMASK) == MB_YESNO; }));
    }

    int FAnswer = IDNO;
};

using TResults = std::vector<TTypedResult>;
constexpr TTypedResult PENDING = TTypedResult::Pending;
constexpr TTypedResult WRITTEN = TTypedResult::Written;
constexpr TTypedResult REFUSED = TTypedResult::Refused;
constexpr TTypedResult FAILED = TTypedResult::Failed;

TEST_F(TypeBytes, ARunIsOneEntryThatUndoTakesBackAndRedoMakesAgain) {
    const auto original = SmallWave();
    OpenFile(original);
    SelectIndex(EDIT_NODE_DATA);
    // The first digit of a byte waits for the second one.
    EXPECT_EQ(Typing().TypeHexDigit(0x2C, 'd'), PENDING);
    EXPECT_EQ(FileBytes(), original);
    ASSERT_TRUE(Typing().PendingDigit());
    EXPECT_EQ(Typing().PendingDigit()->Offset, 0x2Cu);
    EXPECT_EQ(Typing().PendingDigit()->High, 0xD);
    EXPECT_EQ(Typing().TypeHexDigit(0x2C, 'E'), WRITTEN);
    EXPECT_FALSE(Typing().PendingDigit());
    EXPECT_EQ(TypeHex(0x2D, "aDbeEF"), (TResults{PENDING, WRITTEN, PENDING, WRITTEN, PENDING, WRITTEN}));
    const auto typed = With(original, 0x2C, {0xDE, 0xAD, 0xBE, 0xEF});
    ASSERT_EQ(FileBytes(), typed);
    EXPECT_EQ(UndoCaption(), "&Undo Write (Bytes at 0x0000002C)");
    Typing().EndRun();
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_DATA});

    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo()) << "four bytes, one entry";
    EXPECT_EQ(RedoCaption(), "&Redo Write (Bytes at 0x0000002C)");
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_DATA});
    EditingCommands().RedoWrite_Click();
    EXPECT_EQ(FileBytes(), typed);
    EXPECT_FALSE(CanRedo());
    EXPECT_TRUE(FMessages.empty());
}

// What ends a run: a half-typed byte is dropped, and the next byte typed is an entry of its own.
// Without the overwrite mode a key types nothing (the pane beeps at the refusal), and turning the mode
// off drops a digit typed alone. The status bar shows OVR while the mode is on, in room the path gives up.
TEST_F(TypeBytes, NothingIsTypedOutsideTheOverwriteMode) {
    const auto original = SmallWave();
    OpenFile(original);
    FStatus.SetClientWidth(1000);
    EditingCommands().Main_StatusResize();
    EXPECT_TRUE(FMenu.Checked(TMenuItem::OverwriteBytes1));
    EXPECT_EQ(FStatus.Text(PANEL_MODE), "OVR");
    EXPECT_GT(FStatus.Width(PANEL_MODE), 0);
    EXPECT_EQ(FStatus.Width(PANEL_PATH), 1000 - 340 - FStatus.Width(PANEL_MODE));
    EXPECT_EQ(Typing().TypeHexDigit(0x2C, '4'), PENDING);

    EditingCommands().OverwriteBytes_Click();
    EXPECT_FALSE(FMenu.Checked(TMenuItem::OverwriteBytes1));
    EXPECT_FALSE(Typing().PendingDigit());
    EXPECT_EQ(FStatus.Text(PANEL_MODE), "");
    EXPECT_EQ(FStatus.Width(PANEL_MODE), 0);
    EXPECT_EQ(FStatus.Width(PANEL_PATH), 1000 - 340);
    EXPECT_EQ(TypeHex(0x2C, "41"), (TResults{REFUSED, REFUSED}));
    EXPECT_EQ(Typing().TypeCharacter(0x2C, U'Z'), REFUSED);
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
    EXPECT_TRUE(FMessages.empty());

    EditingCommands().OverwriteBytes_Click();
    EXPECT_EQ(TypeHex(0x2C, "41"), (TResults{PENDING, WRITTEN}));
    EXPECT_EQ(FileBytes(), With(original, 0x2C, {0x41}));
}

TEST_F(TypeBytes, ARunEndsAtItsEndOrWhereTheCursorJumps) {
    struct TCase {
        const char* Name;
        bool EndRun; // Esc, Enter, a move or the keyboard going elsewhere
        std::uint64_t NextOffset;
    };
    const TCase cases[] = {
        {"the run ended", true, 0x2D},
        {"a byte typed away from the run's end", false, 0x50},
    };
    for (const TCase& c : cases) {
        const auto original = SmallWave();
        OpenFile(original);
        SelectIndex(EDIT_NODE_DATA);
        EXPECT_EQ(TypeHex(0x2C, "123"), (TResults{PENDING, WRITTEN, PENDING})) << c.Name;
        if (c.EndRun)
            Typing().EndRun();
        EXPECT_EQ(TypeHex(c.NextOffset, "45"), (TResults{PENDING, WRITTEN})) << c.Name;
        EXPECT_EQ(FileBytes(), With(With(original, 0x2C, {0x12}), c.NextOffset, {0x45}))
            << c.Name << ": the 3 is dropped";
        EditingCommands().UndoWrite_Click();
        EXPECT_EQ(FileBytes(), With(original, 0x2C, {0x12})) << c.Name;
        EditingCommands().UndoWrite_Click();
        EXPECT_EQ(FileBytes(), original) << c.Name;
        EXPECT_FALSE(CanUndo()) << c.Name;
    }
}

// After an undo in the middle of a run, the next byte is a new entry, not a part of the one undone.
TEST_F(TypeBytes, AnUndoEndsTheRun) {
    const auto original = SmallWave();
    OpenFile(original);
    TypeHex(0x2C, "11"
                  "2");
    EditingCommands().UndoWrite_Click();
    EXPECT_FALSE(Typing().PendingDigit()) << "the digit typed before the undo is dropped";
    EXPECT_EQ(TypeHex(0x2D, "22"), (TResults{PENDING, WRITTEN}));
    EXPECT_EQ(FileBytes(), With(original, 0x2D, {0x22}));
    EXPECT_FALSE(CanRedo());
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
}

TEST_F(TypeBytes, TheTextColumnTakesLatin1Characters) {
    struct TCase {
        char32_t Character;
        TTypedResult Result;
    };
    const TCase cases[] = {
        {U'a', WRITTEN},    {U'\u00E9', WRITTEN}, {U'\u20AC', REFUSED}, // the euro sign is not Latin-1
        {U'\x07', REFUSED}, {U'\u0085', REFUSED},                       // control codes are no text
        {U' ', WRITTEN},    {U'\u00FF', WRITTEN},
    };
    const auto original = SmallWave();
    OpenFile(original);
    std::uint64_t offset = 0x2C;
    std::vector<std::uint8_t> expected = original;
    for (const TCase& c : cases) {
        EXPECT_EQ(Typing().TypeCharacter(offset, c.Character), c.Result) << std::uint32_t{c.Character};
        if (c.Result == WRITTEN)
            expected[offset++] = static_cast<std::uint8_t>(c.Character);
    }
    EXPECT_EQ(FileBytes(), expected);
    // The refused characters did not end the run.
    EXPECT_EQ(UndoCaption(), "&Undo Write (Bytes at 0x0000002C)");
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
    EXPECT_FALSE(CanUndo());
}

TEST_F(TypeBytes, NothingIsWrittenAtOrPastTheEndOfTheFile) {
    const auto original = SmallWave();
    OpenFile(original);
    const std::uint64_t end = original.size();
    // A run that reaches the end stops there.
    EXPECT_EQ(TypeHex(end - 1, "ab"
                               "c"),
              (TResults{PENDING, WRITTEN, REFUSED}));
    EXPECT_EQ(Typing().TypeCharacter(end, U'x'), REFUSED);
    EXPECT_EQ(Typing().TypeCharacter(end + 1000, U'x'), REFUSED);
    EXPECT_EQ(FileBytes(), With(original, end - 1, {0xAB}));
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);

    // A chunk that runs past a cut file shows bytes the file does not hold; none is written.
    std::vector<std::uint8_t> cut(original.begin(), original.end() - 20);
    OpenFile(cut);
    EXPECT_EQ(TypeHex(cut.size(), "12"), (TResults{REFUSED, REFUSED}));
    EXPECT_EQ(FileBytes(), cut);
}

// Bytes typed into a decoded field show in its label, and the problems are judged again.
TEST_F(TypeBytes, TheFieldsAndProblemsFollowEachByte) {
    const auto original = SmallWave();
    OpenFile(original);
    SelectIndex(EDIT_NODE_CHANNELS);
    ASSERT_TRUE(FProblemsPanel.Rows.empty());
    EXPECT_EQ(TypeHex(22, "07"), (TResults{PENDING, WRITTEN}));
    EXPECT_NE(Label(EDIT_NODE_CHANNELS).find(" 7 : Channels"), std::string::npos)
        << Label(EDIT_NODE_CHANNELS);
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_CHANNELS});
    ASSERT_FALSE(FProblemsPanel.Rows.empty());
    EXPECT_NE(FProblemsPanel.Rows.front().Columns.at(2).find("block align"), std::string::npos);

    Typing().EndRun();
    EditingCommands().UndoWrite_Click();
    EXPECT_NE(Label(EDIT_NODE_CHANNELS).find(" 2 : Channels"), std::string::npos)
        << Label(EDIT_NODE_CHANNELS);
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_CHANNELS});
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
}

// The run goes from the last byte of "fmt " into the header of "data", whose ID it types over.
TEST_F(TypeBytes, AHeaderIsTypedOverOnlyAfterTheUserSaidYes) {
    for (const int answer : {IDNO, IDYES}) {
        const auto original = SmallWave();
        OpenFile(original);
        SelectIndex(EDIT_NODE_DATA);
        FAnswer = answer;
        EXPECT_EQ(Typing().TypeCharacter(35, U'x'), WRITTEN);
        EXPECT_EQ(Questions(), 0u);
        const TTypedResult result = Typing().TypeCharacter(36, U'D');
        ASSERT_EQ(Questions(), 1u);
        const TMessage& question = FMessages.back();
        EXPECT_EQ(question.Caption, "Overwrite Header");
        EXPECT_NE(question.Text.find("header of the chunk \"data\" at offset 0x00000024"), std::string::npos)
            << question.Text;
        if (answer == IDNO) {
            EXPECT_EQ(result, REFUSED);
            EXPECT_EQ(FileBytes(), With(original, 35, {'x'}));
            Typing().EndRun();
            EditingCommands().UndoWrite_Click();
            EXPECT_EQ(FileBytes(), original);
            EXPECT_FALSE(CanUndo());
            continue;
        }
        EXPECT_EQ(result, WRITTEN);
        // Asked once for the run; the tree is read again when it ends.
        std::uint64_t offset = 37;
        for (const char32_t character : std::u32string_view(U"ATA"))
            EXPECT_EQ(Typing().TypeCharacter(offset++, character), WRITTEN);
        EXPECT_EQ(Questions(), 1u);
        const auto typed = With(original, 35, {'x', 'D', 'A', 'T', 'A'});
        EXPECT_EQ(FileBytes(), typed);
        EXPECT_NE(Label(EDIT_NODE_DATA).find("[data]"), std::string::npos) << Label(EDIT_NODE_DATA);
        Typing().EndRun();
        EXPECT_NE(Label(EDIT_NODE_DATA).find("[DATA]"), std::string::npos) << Label(EDIT_NODE_DATA);
        EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_DATA});

        EditingCommands().UndoWrite_Click();
        EXPECT_EQ(FileBytes(), original);
        EXPECT_NE(Label(EDIT_NODE_DATA).find("[data]"), std::string::npos) << Label(EDIT_NODE_DATA);
        EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_DATA});
        EXPECT_FALSE(CanUndo());
        EditingCommands().RedoWrite_Click();
        EXPECT_NE(Label(EDIT_NODE_DATA).find("[DATA]"), std::string::npos) << Label(EDIT_NODE_DATA);
    }
}

// Another program acts between the scan and the typing: nothing lands in what it left.
TEST_F(TypeBytes, WritesNothingIntoAFileChangedSinceTheScan) {
    struct TCase {
        const char* Name;
        std::function<void()> Change;
    };
    const TCase cases[] = {
        {"the file grew",
         [this] {
             auto grown = FileBytes();
             grown.push_back(0);
             FDir.Write("edit.wav", grown);
         }},
        {"another file renamed over it",
         [this] {
             const std::string copy = FDir.Write("copy.wav", FileBytes());
             ASSERT_EQ(std::rename(copy.c_str(), FPath.c_str()), 0);
         }},
        {"the name made a link to another file",
         [this] {
             const std::string copy = FDir.Write("copy.wav", FileBytes());
             ASSERT_EQ(std::remove(FPath.c_str()), 0);
             ASSERT_EQ(symlink(copy.c_str(), FPath.c_str()), 0);
         }},
    };
    for (const TCase& c : cases) {
        OpenFile(SmallWave());
        c.Change();
        const auto left = FileBytes();
        EXPECT_EQ(TypeHex(0x2C, "12"), (TResults{PENDING, FAILED})) << c.Name;
        EXPECT_EQ(FileBytes(), left) << c.Name;
        ASSERT_EQ(FMessages.size(), 1u) << c.Name;
        EXPECT_EQ(FMessages.back().Caption, "Write Failure") << c.Name;
        EXPECT_NE(FMessages.back().Text.find("no longer the one"), std::string::npos)
            << c.Name << ": " << FMessages.back().Text;
        EXPECT_FALSE(CanUndo()) << c.Name;
        std::remove(FDir.File("copy.wav").c_str());
        std::remove(FPath.c_str());
    }
}

// Another program moves LIST after data, the file's size unchanged: where the tree shows samples of data
// the file now holds LIST's header. No byte is typed there (nor anywhere) from the tree of the last scan;
// once the file is scanned again, the header question is asked there.
TEST_F(TypeBytes, AHeaderMovedByAnotherProgramIsNotTypedOverUnasked) {
    const std::vector<std::uint8_t> fmt{1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
    const std::vector<std::uint8_t> info{'I', 'N', 'F', 'O'};
    const auto listFirst = TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("fmt ", fmt)
                               .Chunk("LIST", info)
                               .Chunk("data", std::vector<std::uint8_t>(100, 0))
                               .End()
                               .Bytes();
    const auto dataFirst = TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("fmt ", fmt)
                               .Chunk("data", std::vector<std::uint8_t>(100, 0))
                               .Chunk("LIST", info)
                               .End()
                               .Bytes();
    ASSERT_EQ(listFirst.size(), dataFirst.size());
    constexpr std::uint64_t MOVED_LIST_AT = 36 + 8 + 100;
    OpenFile(listFirst);
    // A tick later, as another program's write would come: coarse file times would not tell it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::FILE* file = std::fopen(FPath.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(dataFirst.data(), 1, dataFirst.size(), file), dataFirst.size());
        std::fclose(file);
    }
    FAnswer = IDYES;
    EXPECT_EQ(TypeHex(MOVED_LIST_AT, "41"), (TResults{REFUSED, REFUSED}));
    EXPECT_EQ(Questions(), 0u);
    EXPECT_EQ(FileBytes(), dataFirst) << "typed over the moved header";
    ASSERT_FALSE(FMessages.empty());
    EXPECT_NE(FMessages.back().Text.find("has changed"), std::string::npos) << FMessages.back().Text;
    EXPECT_NE(FMessages.back().Text.find("Reanalyse File (F5)"), std::string::npos) << FMessages.back().Text;
    EXPECT_FALSE(CanUndo());

    EditingCommands().ReanalyseFile_Click();
    FMessages.clear();
    FAnswer = IDNO;
    EXPECT_EQ(TypeHex(MOVED_LIST_AT, "4"), (TResults{REFUSED}));
    ASSERT_EQ(Questions(), 1u);
    EXPECT_NE(FMessages.back().Text.find("header of the chunk \"LIST\" at offset 0x00000090"),
              std::string::npos)
        << FMessages.back().Text;
    EXPECT_EQ(FileBytes(), dataFirst);
}

} // namespace
