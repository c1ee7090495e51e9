// The editor dialog's logic on a fake form: where rows go, which row has the focus, Up/Down between
// rows, and the live link between the Value and FourCC rows.
#include "ChunkEditor.h"
#include "FakeEditor.h"

#include <gtest/gtest.h>

namespace {

// Four rows as the field-value editor has them.
class ChunkEditorRows : public ::testing::Test {
protected:
    void AddValueEditorRows(std::uint8_t width = 4) {
        FEditor.AddField("Offset", "0x00000014", true, 0);
        FEditor.AddField("Size", "4 bytes", true, 0);
        FEditor.AddField("Value", "0", false, 2 * width + 2);
        FEditor.AddField("FourCC", "", false, width);
    }
    FakeEditorForm FForm;
    TChunkEditor FEditor{FForm, true};
};

TEST_F(ChunkEditorRows, PlacesEachRowBelowTheOneBefore) {
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(FEditor.AddField("Row", "", false, 0), i);
    ASSERT_EQ(FForm.Rows.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const TEditorRow& row = FForm.Rows[static_cast<std::size_t>(i)];
        EXPECT_EQ(row.LabelLeft, 16);
        EXPECT_EQ(row.LabelTop, 20 + 32 * i);
        EXPECT_EQ(row.EditLeft, 80);
        EXPECT_EQ(row.EditTop, 16 + 32 * i);
        EXPECT_EQ(row.EditWidth, 120);
    }
    EXPECT_EQ(FEditor.FieldEdits().size(), 4u);
    EXPECT_EQ(EditorClientHeight(3), 150);
    EXPECT_EQ(EditorClientHeight(4), 182);
}

TEST_F(ChunkEditorRows, GivesTheFocusToTheFirstEditableRow) {
    AddValueEditorRows();
    // Row 3 is editable too, but the focus stays on the first one.
    EXPECT_EQ(FForm.Focus, 2);
    EXPECT_TRUE(FEditor.FirstFieldFocused());
}

TEST_F(ChunkEditorRows, UpAndDownMoveBetweenRowsAndWrapRound) {
    AddValueEditorRows();
    struct Case {
        int From;
        int Key;
        int To;
    };
    const Case cases[] = {
        {0, KEY_UP, 3},
        {3, KEY_DOWN, 0},
        {1, KEY_DOWN, 2},
        {2, KEY_UP, 1},
        // Read-only rows are stops like any other.
        {2, KEY_UP, 1},
        {1, KEY_UP, 0},
        // Other keys move nothing.
        {1, 37, 1},
        {1, 0, 1},
        {1, 13, 1},
    };
    for (const Case& c : cases) {
        FForm.Box(static_cast<std::size_t>(c.From)).SetFocus();
        FForm.Box(static_cast<std::size_t>(c.From)).Press(c.Key);
        EXPECT_EQ(FForm.Focus, c.To) << "from " << c.From << " key " << c.Key;
    }
}

TEST_F(ChunkEditorRows, TypingInFourCCSetsTheValue) {
    AddValueEditorRows(8);
    struct Case {
        const char* FourCC;
        const char* Value;
    };
    const Case cases[] = {
        {"dcba", "1633837924"},
        {"RIFF", "1179011410"},
        // A fifth character wraps round to the lowest byte.
        {"abcde", "1684234950"},
        {"", "0"},
        {"A", "65"},
        // One character, one byte: Latin-1.
        {"\xC3\xBF", "255"},
    };
    for (const Case& c : cases) {
        FForm.Box(3).Type(c.FourCC);
        EXPECT_EQ(FForm.Box(2).Text(), c.Value) << c.FourCC;
        // The program's write into Value must not echo back into FourCC.
        EXPECT_EQ(FForm.Box(3).Text(), c.FourCC);
    }
}

TEST_F(ChunkEditorRows, TypingInValueSetsTheFourCC) {
    AddValueEditorRows();
    struct Case {
        const char* Value;
        const char* FourCC;
    };
    const Case cases[] = {
        {"65", "A"},
        {"16706", "BA"},
        {"256", ""},
        {"0", ""},
        {"4294967295", "\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF"},
        {"-1", "\xC3\xBF\xC3\xBF\xC3\xBF\xC3\xBF"},
        {"abc", ""},
        {"", ""},
        {"12 ", ""},
        {"$41", "A"},
        {"0x41", "A"},
        {"1179011410", "RIFF"},
    };
    for (const Case& c : cases) {
        FForm.Box(2).Type(c.Value);
        EXPECT_EQ(FForm.Box(3).Text(), c.FourCC) << c.Value;
        EXPECT_EQ(FForm.Box(2).Text(), c.Value);
    }
}

TEST_F(ChunkEditorRows, AFourCCCharacterBeyondOneByteLeavesTheValue) {
    AddValueEditorRows();
    FForm.Box(2).Type("7");
    FForm.Box(3).Type("a\xE2\x82\xAC"); // a and the euro sign
    EXPECT_EQ(FForm.Box(2).Text(), "7");
}

TEST_F(ChunkEditorRows, RowsWithoutTheFocusDoNotDriveEachOther) {
    AddValueEditorRows();
    FForm.Box(0).SetFocus();
    FForm.Box(2).SetText("65");
    EXPECT_EQ(FForm.Box(3).Text(), "");
    FForm.Box(3).SetText("B");
    EXPECT_EQ(FForm.Box(2).Text(), "65");
}

TEST(ChunkEditorHeaderRows, AreNotLinked) {
    FakeEditorForm form;
    TChunkEditor editor(form, false);
    editor.AddField("Offset", "0x00000000", true, 0);
    editor.AddField("Name", "RIFF", false, 4);
    editor.AddField("Size", "136", false, 0);
    editor.AddField("Subname", "WAVE", false, 4);
    EXPECT_EQ(form.Focus, 1);
    EXPECT_FALSE(form.Box(2).HasChangeHandler());
    form.Box(2).Type("65");
    EXPECT_EQ(form.Texts(), (std::vector<std::string>{"0x00000000", "RIFF", "65", "WAVE"}));
    // Up and Down still move.
    form.Box(3).SetFocus();
    form.Box(3).Press(KEY_DOWN);
    EXPECT_EQ(form.Focus, 0);
}

} // namespace
