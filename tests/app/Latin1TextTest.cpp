// One byte shows one way in every view: the "bext" description of a broadcast wave that ffmpeg wrote with
// Latin-1 text ("Caf\xE9 \xE0 Z\xFCrich") reads the same in the tree, the editor, the hex pane and Find.
// The tree shows the description whole; the editor edits the four characters the earlier layout read.
#include "ChunkEditor.h"
#include "FakeEditor.h"
#include "FindCommands.h"
#include "FindFixture.h"
#include "FormChunkwell.h"
#include "HexRows.h"
#include "HexSource.h"
#include "KsMsgBox.h"
#include "PlainWindowParts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr char CAFE_A_ZURICH[] = "Caf\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich"; // "Café à Zürich"
constexpr char DESCRIPTION_LABEL[] = "0x0000002C,256: Caf\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich : Description";
constexpr char DESCRIPTION_TEXT[] = ": Description";

class Latin1Text : public ::testing::Test {
protected:
    void SetUp() override {
        FPrevious = SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            return IDOK;
        });
        FForm.OpenRiffFile(CHUNKWELL_TEST_DATA_DIR "/ffmpeg-bext-latin1.wav");
    }
    void TearDown() override { SetMsgBoxHandler(FPrevious); }

    // The absolute index of the node whose label holds Text.
    [[nodiscard]] std::optional<std::uint32_t> IndexOfLabel(const std::string& text) const {
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i)
            if (FTree.Text(FTree.GetNodeFromIndex(i)).find(text) != std::string::npos)
                return i;
        return std::nullopt;
    }

    TTreeStore FTree;
    TStatusTexts FStatus;
    TMenuState FMenu;
    TFormChunkwell FForm{FTree, FStatus, FMenu, CHUNKWELL_DATA_DIR "/"};
    std::vector<TMessage> FMessages;
    TMsgBoxHandler FPrevious;
};

TEST_F(Latin1Text, TheTreeShowsTheDescriptionsFirstCharactersAsUtf8) {
    ASSERT_TRUE(FMessages.empty()) << FMessages.front().Text;
    const auto index = IndexOfLabel(DESCRIPTION_TEXT);
    ASSERT_TRUE(index);
    EXPECT_EQ(FTree.Text(FTree.GetNodeFromIndex(*index)), DESCRIPTION_LABEL);
}

TEST_F(Latin1Text, TheEditorShowsTheCharactersAndTakesTypedOnesAsTheirBytes) {
    const auto index = IndexOfLabel(DESCRIPTION_TEXT);
    ASSERT_TRUE(index);
    // The description's first four bytes as characters, as the earlier layout's first field held them.
    TChunkInfo info = *FForm.ChunkInfoAt(*index);
    info.Size = 128;
    info.Kind = static_cast<std::uint8_t>(TFieldKind::Characters);
    info.Value = 0xE9666143; // "Caf\xE9" from the lowest byte up
    FakeEditorFactory editors;
    editors.User = [](FakeEditorForm& form) {
        form.Box(3).Type("Z\xC3\xBCr"); // "Zür"
        return MODAL_WRITE;
    };
    ASSERT_TRUE(EditChunkInfo(editors, "Edit", info));
    ASSERT_EQ(editors.Shown.size(), 1u);
    EXPECT_EQ(editors.Shown[0].Rows[3].Text, "Caf\xC3\xA9");
    // The value row followed the FourCC row: 'Z', 0xFC, 'r' from the lowest byte up.
    EXPECT_EQ(editors.Shown[0].TextsAtClose[2], std::to_string(0x72FC5A));
    EXPECT_EQ(info.Value, 0x72FC5Au);
}

TEST_F(Latin1Text, TheHexPaneShowsTheWholeDescription) {
    const auto index = IndexOfLabel(DESCRIPTION_TEXT);
    ASSERT_TRUE(index);
    const THexRows rows(HexSourceOf(FForm, FTree, FTree.GetNodeFromIndex(*index)));
    const std::vector<THexRow> shown = rows.Rows(0, 2);
    ASSERT_EQ(shown.size(), 2u);
    // The pane shows the field's chunk from 0x24; the field starts at 0x2C, four bytes before the row ends.
    EXPECT_EQ(shown[0].Text(), "    bextZ...Caf\xC3\xA9");
    EXPECT_EQ((shown[0].Text() + shown[1].Text()).substr(12, std::string(CAFE_A_ZURICH).size()),
              CAFE_A_ZURICH);
}

struct TFindCase {
    const char* Name;
    std::string Text;
    TFindStatus Status;
};

class Latin1Find : public Latin1Text, public ::testing::WithParamInterface<TFindCase> {};

// Find takes what the user typed as text, as the labels show it: the Latin-1 byte itself is no longer
// what a label holds.
TEST_P(Latin1Find, MatchesTheTextTheTreeShows) {
    FakeOffsetDialog offsets;
    TFindCommands find(FForm, FTree, offsets);
    EXPECT_EQ(find.FindTextChanged(GetParam().Text), GetParam().Status);
    if (!GetParam().Status.NoMatch) {
        EXPECT_EQ(FTree.Text(FTree.Selected()), DESCRIPTION_LABEL);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Latin1Find,
                         ::testing::Values(TFindCase{"Characters", "Caf\xC3\xA9", {"1 of 1", false}},
                                           TFindCase{"EitherCase", "cAF\xC3\xA9", {"1 of 1", false}},
                                           TFindCase{"RawLatin1Byte", "Caf\xE9", {NO_MATCH_TEXT, true}}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
