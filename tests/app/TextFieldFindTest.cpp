// Find over readable fields: a text field's whole text and a repeated field's numbered description are
// found as the labels show them, including text a label cuts off.
#include "ChunkSearch.h"
#include "FindFixture.h"

#include <gtest/gtest.h>

namespace {

// The nodes of the file below, by absolute index.
enum TTextFindNode : std::uint32_t {
    TEXT_FIND_ROOT,
    TEXT_FIND_RIFF,
    TEXT_FIND_LIST,
    TEXT_FIND_ICMT,
    TEXT_FIND_COMMENT, // its whole text, longer than a label shows
    TEXT_FIND_CUE,
    TEXT_FIND_CUE_COUNT,
    TEXT_FIND_POINT_1_ID,
    TEXT_FIND_POINT_1_POSITION,
    TEXT_FIND_POINT_2_ID,
    TEXT_FIND_POINT_2_POSITION,
};

const std::string TEXT_FIND_COMMENT_TEXT =
    "Recorded on the roof in the rain, with the wind from the west and a blackbird at the end";

class TextFieldFind : public FindFixture {
protected:
    void SetUp() override {
        FindFixture::SetUp();
        FDir.WriteText("KnownChunks.ini", "[ICMT+]\n0=0\t205\tComments\n"
                                          "[cue +]\n0=4\t0\tNumber of Cue Points\n1=0\t212\tCue Point\t0\n"
                                          "2=4\t0\tID\n3=4\t0\tPosition\n");
        std::vector<std::uint8_t> cue = {2, 0, 0, 0, 1, 0, 0, 0, 0x10, 0, 0, 0, 2, 0, 0, 0, 0x20, 0, 0, 0};
        Open(TChunkBuilder()
                 .Begin("RIFF", "WAVE")
                 .Begin("LIST", "INFO")
                 .Chunk("ICMT", TextBytes(TEXT_FIND_COMMENT_TEXT))
                 .End()
                 .Chunk("cue ", cue)
                 .End()
                 .Bytes());
    }
};

TEST_F(TextFieldFind, TheFixtureHasTheNodesItNames) {
    ASSERT_EQ(FTree.ItemsCount(), TEXT_FIND_POINT_2_POSITION + 1u) << TreeText();
    EXPECT_NE(FTree.Text(FTree.GetNodeFromIndex(TEXT_FIND_POINT_2_POSITION)).find("Cue Point 2: Position"),
              std::string::npos)
        << TreeText();
    // The label cuts the comment: its end is in the field's text alone.
    EXPECT_EQ(FTree.Text(FTree.GetNodeFromIndex(TEXT_FIND_COMMENT)).find("blackbird"), std::string::npos);
}

struct TTextFindCase {
    const char* Text;
    std::vector<std::uint32_t> Nodes;
};

class TextFieldFindCases : public TextFieldFind, public ::testing::WithParamInterface<TTextFindCase> {};

TEST_P(TextFieldFindCases, MatchesTheTextAndTheNumberedDescriptions) {
    EXPECT_EQ(FindMatchingNodes(Form(), FTree, GetParam().Text), GetParam().Nodes) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextFieldFindCases,
    ::testing::Values(TTextFindCase{"ROOF IN", {TEXT_FIND_COMMENT}},
                      TTextFindCase{"blackbird at the end", {TEXT_FIND_COMMENT}},
                      TTextFindCase{"Cue Point 2", {TEXT_FIND_POINT_2_ID, TEXT_FIND_POINT_2_POSITION}},
                      TTextFindCase{"point 1: position", {TEXT_FIND_POINT_1_POSITION}},
                      TTextFindCase{"Position", {TEXT_FIND_POINT_1_POSITION, TEXT_FIND_POINT_2_POSITION}},
                      TTextFindCase{"32", {TEXT_FIND_POINT_2_POSITION}}, TTextFindCase{"Cue Point 3", {}},
                      TTextFindCase{"snow", {}}));

} // namespace
