// Edit Chunk on a real file: the editors as shown, the bytes each confirmed edit writes (and every byte
// around them left alone), the refresh, and the failures that are reported.
#include "ChunkEditor.h"
#include "EditFixture.h"
#include "KsMsgBox.h"

#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

class EditChunk : public EditFixture {};

struct TShownCase {
    const char* Name;
    std::uint32_t Node;
    const char* Caption;
    int ClientHeight;
    int Focus;
    std::vector<TEditorRow> Rows; // caption, text, read-only and length limit
};

TEditorRow Row(const char* caption, const char* text, bool readOnly, int maxLength) {
    TEditorRow row;
    row.Caption = caption;
    row.Text = text;
    row.ReadOnly = readOnly;
    row.MaxLength = maxLength;
    return row;
}

TEST_F(EditChunk, ShowsTheEditorOfTheSelectedNode) {
    const TShownCase cases[] = {
        {"plain chunk",
         EDIT_NODE_FMT,
         "Chunk Editor",
         150,
         1,
         {Row("Offset", "0x0000000C", true, 0), Row("Name", "fmt ", false, 4), Row("Size", "16", false, 0)}},
        {"container",
         EDIT_NODE_RIFF,
         "Chunk Editor",
         182,
         1,
         {Row("Offset", "0x00000000", true, 0), Row("Name", "RIFF", false, 4), Row("Size", "136", false, 0),
          Row("Subname", "WAVE", false, 4)}},
        {"field of two bytes",
         EDIT_NODE_CHANNELS,
         "Chunk Info Editor",
         182,
         2,
         {Row("Offset", "0x00000016", true, 0), Row("Size", "2 bytes", true, 0), Row("Value", "2", false, 6),
          Row("FourCC", "\x02", false, 2)}},
        {"field of one byte",
         EDIT_NODE_ALIGN_LOW,
         "Chunk Info Editor",
         182,
         2,
         {Row("Offset", "0x00000020", true, 0), Row("Size", "1 bytes", true, 0), Row("Value", "4", false, 4),
          Row("FourCC", "\x04", false, 1)}},
    };
    OpenFile(SmallWave());
    for (const TShownCase& c : cases) {
        FEditors.Shown.clear();
        Edit(c.Node, {}, MODAL_CANCEL);
        ASSERT_EQ(FEditors.Shown.size(), 1u) << c.Name;
        const TShownEditor& shown = FEditors.Shown[0];
        EXPECT_EQ(shown.Caption, c.Caption) << c.Name;
        EXPECT_EQ(shown.ClientHeight, c.ClientHeight) << c.Name;
        EXPECT_EQ(shown.FocusAtOpen, c.Focus) << c.Name;
        ASSERT_EQ(shown.Rows.size(), c.Rows.size()) << c.Name;
        for (std::size_t i = 0; i < c.Rows.size(); ++i) {
            EXPECT_EQ(shown.Rows[i].Caption, c.Rows[i].Caption) << c.Name;
            EXPECT_EQ(shown.Rows[i].Text, c.Rows[i].Text) << c.Name << " row " << i;
            EXPECT_EQ(shown.Rows[i].ReadOnly, c.Rows[i].ReadOnly) << c.Name << " row " << i;
            EXPECT_EQ(shown.Rows[i].MaxLength, c.Rows[i].MaxLength) << c.Name << " row " << i;
        }
    }
}

TEST_F(EditChunk, AFieldOfWidthZeroHasNoFourCCLimit) {
    FakeEditorFactory editors;
    TChunkInfo info{20, 0, 0, 0, 0};
    EditChunkInfo(editors, "Chunk Info Editor", info);
    ASSERT_EQ(editors.Shown.size(), 1u);
    EXPECT_EQ(editors.Shown[0].Rows[2].MaxLength, 2);
    EXPECT_EQ(editors.Shown[0].Rows[3].MaxLength, 0);
    EXPECT_EQ(editors.Shown[0].Rows[1].Text, "0 bytes");
}

TEST_F(EditChunk, NothingHappensWithoutAChunkOrFieldSelected) {
    OpenFile(SmallWave());
    const auto before = FileBytes();
    FEditors.User = [](FakeEditorForm&) { return MODAL_WRITE; };
    SelectIndex(0);
    EditingCommands().EditChunk_Click();
    FTree.Select(NO_NODE);
    EditingCommands().EditChunk_Click();
    // A node whose record is gone.
    SelectIndex(EDIT_NODE_DATA);
    Form().Document().Chunks().pop_back();
    EditingCommands().EditChunk_Click();
    EXPECT_TRUE(FEditors.Shown.empty());
    EXPECT_EQ(FileBytes(), before);
}

struct THeaderCase {
    const char* Name;
    std::uint32_t Node;
    TTyping Typing;
    std::size_t Offset; // where the changed bytes start
    std::vector<std::uint8_t> Bytes;
    bool Listed = true; // a size beyond the file's end ends the walk, and the chunk is no longer listed
};

class HeaderEdit : public EditFixture, public ::testing::WithParamInterface<THeaderCase> {};

TEST_P(HeaderEdit, WritesOnlyTheChangedBytes) {
    const THeaderCase& c = GetParam();
    OpenFile(SmallWave());
    const auto original = FileBytes();
    const std::uint64_t offset = Form().ChunkAt(c.Node)->Offset;
    Edit(c.Node, c.Typing);
    EXPECT_EQ(FileBytes(), With(original, c.Offset, c.Bytes));
    for (const TMessage& message : FMessages)
        EXPECT_NE(message.Caption, "Failure") << message.Text;
    // The tree was rescanned and the chunk is selected again.
    if (!c.Listed) {
        EXPECT_EQ(SelectedIndex(), 0);
        return;
    }
    ASSERT_NE(FTree.Selected(), NO_NODE);
    const TRiffChunk* chunk = Form().ChunkAt(FTree.AbsoluteIndex(FTree.Selected()));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->Offset, offset);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HeaderEdit,
    ::testing::Values(
        THeaderCase{"short_name", EDIT_NODE_FMT, {{1, "ab"}}, 12, {0x61, 0x62, 0x20, 0x20}},
        THeaderCase{"empty_name", EDIT_NODE_FMT, {{1, ""}}, 12, {0x20, 0x20, 0x20, 0x20}},
        THeaderCase{"latin1_name",
                    EDIT_NODE_FMT,
                    {{1, "\xC3\xBF"
                         "ab"}},
                    12,
                    {0xFF, 0x61, 0x62, 0x20}},
        THeaderCase{"short_subname", EDIT_NODE_RIFF, {{3, "WAV"}}, 8, {0x57, 0x41, 0x56, 0x20}},
        THeaderCase{"size_max", EDIT_NODE_DATA, {{2, "4294967295"}}, 40, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        THeaderCase{"size_minus_one", EDIT_NODE_DATA, {{2, "-1"}}, 40, {0xFF, 0xFF, 0xFF, 0xFF}, false},
        THeaderCase{"size_hex", EDIT_NODE_DATA, {{2, "$10"}}, 40, {0x10, 0, 0, 0}},
        THeaderCase{"size_and_name",
                    EDIT_NODE_FMT,
                    {{1, "FMT "}, {2, "0x12"}},
                    12,
                    {0x46, 0x4D, 0x54, 0x20, 0x12, 0, 0, 0}},
        THeaderCase{"unchanged", EDIT_NODE_RIFF, {}, 0, {}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditChunk, WritesTheSizeInTheChosenByteOrder) {
    FMenu.SetChecked(TMenuItem::BigEndian1, true);
    const auto bytes = TChunkBuilder(true).Begin("FORM", "AIFF").Chunk("COMM", {1, 2}).End().Bytes();
    FDir.WriteText("RiffDef.ini", "[Containers]\nFORM=Form\n");
    OpenFile(bytes);
    Edit(2, {{2, "258"}});
    EXPECT_EQ(FileBytes(), With(bytes, 16, {0, 0, 1, 2}));
}

TEST_F(EditChunk, KeepsHeaderBytesTheTreeShowsCleaned) {
    // An ID with a control byte shows as "ab_c"; confirming it or changing only the size keeps 01.
    const auto bytes = TChunkBuilder()
                           .Begin("RIFF", "WAVE")
                           .Chunk("ab\x01"
                                  "c",
                                  {1, 2, 3, 4})
                           .End()
                           .Bytes();
    OpenFile(bytes);
    ASSERT_EQ(std::string(Form().Document().Chunks()[1].ID, 4), "ab_c");
    Edit(2, {});
    EXPECT_EQ(FileBytes(), bytes);
    Edit(2, {{2, "2"}});
    EXPECT_EQ(FileBytes(), With(bytes, 16, {2, 0, 0, 0}));
    // Typed again as shown, the name is no change either; another name replaces all four bytes.
    Edit(2, {{1, "ab_c"}});
    EXPECT_EQ(FileBytes()[14], 0x01);
    Edit(2, {{1, "ab-c"}});
    EXPECT_EQ(FileBytes(), With(bytes, 12, {'a', 'b', '-', 'c', 2, 0, 0, 0}));
}

TEST_F(EditChunk, ReachesAChunkWithADamagedIdBetweenItsNeighbours) {
    // Read leniently: 0 root, 1 RIFF, 2 "fmt " and 3..9 its fields, none read from the next header, 10
    // the chunk whose ID shows as "ab_d", 11 "data".
    FMenu.SetChecked(TMenuItem::LenientSizes1, true);
    const auto bytes = TChunkBuilder::DamagedIdWave();
    OpenFile(bytes);
    EXPECT_EQ(Label(9).substr(0, 13), "0x00000022,02");
    ASSERT_EQ(Label(10).substr(0, 19), "0x00000024: [ab_d] ");
    EXPECT_EQ(Label(11).substr(0, 19), "0x00000030: [data] ");
    Edit(10, {{2, "4"}});
    EXPECT_EQ(FileBytes(), With(bytes, 40, {4}));
}

TEST_F(EditChunk, RefusesHeaderTextsThatAreNotValid) {
    struct Case {
        std::uint32_t Node;
        TTyping Typing;
        const char* Message;
    };
    const Case cases[] = {
        {EDIT_NODE_DATA,
         {{2, "abc"}},
         "Failed to change the chunk header.\r\n\r\n'abc' is not a valid integer value"},
        {EDIT_NODE_DATA,
         {{2, ""}},
         "Failed to change the chunk header.\r\n\r\n'' is not a valid integer value"},
        {EDIT_NODE_DATA,
         {{2, "4294967296"}},
         "Failed to change the chunk header.\r\n\r\n'4294967296' is not a valid integer value"},
        {EDIT_NODE_DATA,
         {{2, "12 "}},
         "Failed to change the chunk header.\r\n\r\n'12 ' is not a valid integer value"},
        // A valid name does not carry an invalid size through.
        {EDIT_NODE_FMT,
         {{1, "abcd"}, {2, "x"}},
         "Failed to change the chunk header.\r\n\r\n'x' is not a valid integer value"},
        {EDIT_NODE_FMT,
         {{1, "a\xE2\x82\xAC"}},
         "Failed to change the chunk header.\r\n\r\n'a\xE2\x82\xAC' holds a character that cannot be written "
         "as one "
         "byte (Latin-1)"},
        {EDIT_NODE_RIFF,
         {{3, "\xE2\x82\xAC"}},
         "Failed to change the chunk header.\r\n\r\n'\xE2\x82\xAC' holds a character that cannot be written "
         "as one "
         "byte (Latin-1)"},
    };
    const auto original = SmallWave();
    OpenFile(original);
    for (const Case& c : cases) {
        FMessages.clear();
        // Changed behind the program's back: a refresh would show it.
        Overwrite(22, {3, 0});
        Edit(c.Node, c.Typing);
        EXPECT_EQ(FileBytes(), With(original, 22, {3, 0})) << c.Message;
        ASSERT_EQ(FMessages.size(), 1u) << c.Message;
        EXPECT_EQ(FMessages[0].Text, c.Message);
        EXPECT_EQ(FMessages[0].Caption, "Failure");
        EXPECT_EQ(FMessages[0].Flags, MB_ICONERROR);
        EXPECT_NE(Label(EDIT_NODE_CHANNELS).find(" 2 : Channels"), std::string::npos) << "refreshed";
        Overwrite(22, {2, 0});
    }
}

TEST_F(EditChunk, CancelWritesAndRefreshesNothing) {
    const auto original = SmallWave();
    OpenFile(original);
    Overwrite(22, {3, 0});
    for (std::uint32_t node : {EDIT_NODE_RIFF, EDIT_NODE_FMT, EDIT_NODE_CHANNELS, EDIT_NODE_DATA})
        Edit(node, {{node == EDIT_NODE_CHANNELS ? 2u : 1u, "1234"}}, MODAL_CANCEL);
    EXPECT_EQ(FileBytes(), With(original, 22, {3, 0}));
    EXPECT_NE(Label(EDIT_NODE_CHANNELS).find(" 2 : Channels"), std::string::npos);
    EXPECT_TRUE(FMessages.empty());
    // A confirmed edit does refresh, and shows what the file holds.
    Edit(EDIT_NODE_FMT, {});
    EXPECT_NE(Label(EDIT_NODE_CHANNELS).find(" 3 : Channels"), std::string::npos);
}

struct TFieldCase {
    const char* Name;
    std::uint32_t Node;
    const char* Text;
    std::size_t Offset;
    std::vector<std::uint8_t> Bytes;
    const char* Shown; // the value the field's label shows afterwards
};

class FieldEdit : public EditFixture, public ::testing::WithParamInterface<TFieldCase> {};

TEST_P(FieldEdit, WritesTheFieldAndShowsItReadBack) {
    const TFieldCase& c = GetParam();
    OpenFile(SmallWave());
    const auto original = FileBytes();
    Edit(c.Node, {{2, c.Text}});
    EXPECT_EQ(FileBytes(), With(original, c.Offset, c.Bytes));
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(SelectedIndex(), std::int64_t{c.Node});
    EXPECT_NE(Label(c.Node).find(std::string(" ") + c.Shown + " : "), std::string::npos) << Label(c.Node);
    // The other chunks' nodes were left as they were.
    EXPECT_EQ(FTree.ItemsCount(), 11u);
    EXPECT_EQ(Form().ChunkAt(EDIT_NODE_DATA)->Offset, 36u);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FieldEdit,
    ::testing::Values(
        TFieldCase{"cut_to_one_byte", EDIT_NODE_ALIGN_LOW, "300", 32, {0x2C}, "44"},
        TFieldCase{"minus_one", EDIT_NODE_CHANNELS, "-1", 22, {0xFF, 0xFF}, "65535"},
        TFieldCase{"beyond_32_bits", EDIT_NODE_RATE, "4294967296", 24, {0, 0, 0, 0}, "0"},
        TFieldCase{"hex", EDIT_NODE_CHANNELS, "0x10", 22, {0x10, 0}, "16"},
        TFieldCase{"dollar_hex_with_sign", EDIT_NODE_RATE, "-$1", 24, {0xFF, 0xFF, 0xFF, 0xFF}, "4294967295"},
        TFieldCase{"unchanged", EDIT_NODE_RATE, "44100", 24, {0x44, 0xAC, 0, 0}, "44100"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditChunk, TypingTheFourCCWritesItsValue) {
    OpenFile(SmallWave());
    const auto original = FileBytes();
    Edit(EDIT_NODE_RATE, {{3, "RIFF"}});
    EXPECT_EQ(FileBytes(), With(original, 24, {'R', 'I', 'F', 'F'}));
}

TEST_F(EditChunk, RefusesAValueThatIsNotANumber) {
    OpenFile(SmallWave());
    const auto original = FileBytes();
    for (const char* text : {"abc", "", "1 ", "x10", "- 1"}) {
        FMessages.clear();
        Edit(EDIT_NODE_CHANNELS, {{2, text}});
        ASSERT_EQ(FMessages.size(), 1u) << text;
        EXPECT_EQ(FMessages[0].Text, std::string("Failed to change the chunk data info.\r\n\r\n'") + text +
                                         "' is not a valid integer value");
        EXPECT_EQ(FMessages[0].Caption, "Failure");
        EXPECT_EQ(FMessages[0].Flags, MB_ICONERROR);
        EXPECT_EQ(FileBytes(), original) << text;
    }
}

TEST_F(EditChunk, SelectsTheLastFieldLeftOrTheChunk) {
    OpenFile(SmallWave());
    SelectIndex(8); // Align High, the sixth field
    FEditors.User = [this](FakeEditorForm& form) {
        form.Box(2).Type("1");
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n");
        return MODAL_WRITE;
    };
    EditingCommands().EditChunk_Click();
    EXPECT_EQ(SelectedIndex(), 4);

    FEditors.User = [this](FakeEditorForm& form) {
        form.Box(2).Type("1");
        FDir.WriteText("KnownChunks.ini", "");
        return MODAL_WRITE;
    };
    EditingCommands().EditChunk_Click();
    EXPECT_EQ(SelectedIndex(), std::int64_t{EDIT_NODE_FMT});
    EXPECT_EQ(FTree.Count(FTree.GetNodeFromIndex(EDIT_NODE_FMT)), 0u);
}

TEST_F(EditChunk, ReportsAWriteThatFailsAfterTheRefresh) {
    struct Case {
        const char* Name;
        std::uint32_t Node;
        std::size_t CutTo;
    };
    const Case cases[] = {
        {"header past the end", EDIT_NODE_DATA, 40},
        {"field past the end", EDIT_NODE_ALIGN_LOW, 32},
        // The 4-byte sample rate at 24 in a file of 27 bytes: none of its 3 bytes there is written.
        {"field partly past the end", EDIT_NODE_RATE, 27},
    };
    for (const Case& c : cases) {
        OpenFile(SmallWave());
        auto cut = FileBytes();
        cut.resize(c.CutTo);
        FDir.Write("edit.wav", cut);
        Edit(c.Node, {{2, "7"}});
        EXPECT_EQ(FileBytes(), cut) << c.Name;
        ASSERT_FALSE(FMessages.empty()) << c.Name;
        EXPECT_EQ(FMessages.back().Caption, "Write Failure") << c.Name;
        EXPECT_EQ(FMessages.back().Flags, MB_ICONWARNING);
    }
}

// Another program acts while the editor shows: the confirmed edit must not land in what it left.
TEST_F(EditChunk, WritesNothingIntoAFileChangedSinceTheScan) {
    struct Case {
        const char* Name;
        std::uint32_t Node;
        std::function<void()> Change;
        const char* Reason;
    };
    const auto renameCopyOver = [this] {
        const std::string copy = FDir.Write("copy.wav", FileBytes());
        ASSERT_EQ(std::rename(copy.c_str(), FPath.c_str()), 0);
    };
    const auto linkToCopy = [this] {
        const std::string copy = FDir.Write("copy.wav", FileBytes());
        ASSERT_EQ(std::remove(FPath.c_str()), 0);
        ASSERT_EQ(symlink(copy.c_str(), FPath.c_str()), 0);
    };
    const Case cases[] = {
        {"header bytes changed", EDIT_NODE_DATA,
         [this] {
             Overwrite(40, {1, 2, 3, 4});
         },
         "has changed there"},
        {"field bytes changed", EDIT_NODE_RATE,
         [this] {
             Overwrite(24, {1, 2, 3, 4});
         },
         "has changed there"},
        {"header, another file renamed over it", EDIT_NODE_DATA, renameCopyOver, "no longer the one"},
        {"field, another file renamed over it", EDIT_NODE_RATE, renameCopyOver, "no longer the one"},
        {"header, the name made a link to another file", EDIT_NODE_DATA, linkToCopy, "no longer the one"},
        {"field, the name made a link to another file", EDIT_NODE_RATE, linkToCopy, "no longer the one"},
    };
    for (const Case& c : cases) {
        OpenFile(SmallWave());
        std::vector<std::uint8_t> left;
        SelectIndex(c.Node);
        FEditors.User = [&](FakeEditorForm& form) {
            c.Change();
            left = FileBytes();
            form.Box(2).Type("7");
            return MODAL_WRITE;
        };
        EditingCommands().EditChunk_Click();
        EXPECT_EQ(FileBytes(), left) << c.Name;
        ASSERT_FALSE(FMessages.empty()) << c.Name;
        EXPECT_EQ(FMessages.back().Caption, "Write Failure") << c.Name;
        EXPECT_NE(FMessages.back().Text.find(c.Reason), std::string::npos)
            << c.Name << ": " << FMessages.back().Text;
        EXPECT_FALSE(FMenu.Enabled(TMenuItem::UndoWrite1)) << c.Name;
        std::remove(FDir.File("copy.wav").c_str());
        std::remove(FPath.c_str());
    }
}

TEST_F(EditChunk, ReportsAFileThatCannotBeWritten) {
    OpenFile(SmallWave());
    const auto original = FileBytes();
    chmod(FPath.c_str(), 0444);
    if (access(FPath.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user may write read-only files";
    Edit(EDIT_NODE_DATA, {{2, "7"}});
    EXPECT_EQ(FileBytes(), original);
    ASSERT_FALSE(FMessages.empty());
    EXPECT_EQ(FMessages.back().Caption, "Write Failure");
}

} // namespace
