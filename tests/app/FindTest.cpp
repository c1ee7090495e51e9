#include "ChunkSearch.h"
#include "FindFixture.h"

namespace {

class FindInTree : public FindFixture {
protected:
    void SetUp() override {
        FindFixture::SetUp();
        Open(FindWave());
    }
};

TEST_F(FindInTree, TheFixtureHasTheNodesItNames) {
    ASSERT_EQ(FTree.ItemsCount(), NODE_DATA + 1u);
    EXPECT_EQ(Form().ChunkAt(NODE_ISFT)->Offset, 48u);
    EXPECT_EQ(Form().ChunkAt(NODE_DATA)->Offset, 70u);
    EXPECT_EQ(Form().ChunkInfoAt(NODE_BITS)->Value, 16u);
}

struct TSearchCase {
    const char* Text;
    std::vector<std::uint32_t> Nodes;
};

class SearchLabels : public FindInTree, public ::testing::WithParamInterface<TSearchCase> {};

TEST_P(SearchLabels, MatchesWhatTheLabelsName) {
    EXPECT_EQ(FindMatchingNodes(Form(), FTree, GetParam().Text), GetParam().Nodes) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SearchLabels,
    ::testing::Values(
        // IDs, sub-types and names, in either case.
        TSearchCase{"riff", {NODE_RIFF}}, TSearchCase{"fmt ", {NODE_FMT}}, TSearchCase{"INFO", {NODE_LIST}},
        TSearchCase{"wave", {NODE_RIFF}}, TSearchCase{"sAMPLE", {NODE_SAMPLE_RATE, NODE_BITS, NODE_DATA}},
        TSearchCase{"form", {NODE_FMT, NODE_FORMAT_TAG}}, TSearchCase{"unknown", {NODE_LIST, NODE_ISFT}},
        // Field descriptions (a template's with its name filled in) and values as shown.
        TSearchCase{"pcm", {NODE_FORMAT_TAG}}, TSearchCase{"bytes per", {NODE_BYTE_RATE}},
        TSearchCase{"4410", {NODE_SAMPLE_RATE}}, TSearchCase{"16", {NODE_BITS}},
        TSearchCase{"7640", {NODE_BYTE_RATE}},
        // Not offsets, sizes, the root's file name, or text that runs across the label's parts.
        TSearchCase{"0000000c", {}}, TSearchCase{"0x", {}}, TSearchCase{"170", {}}, TSearchCase{"input", {}},
        TSearchCase{"[fmt", {}}, TSearchCase{"zebra", {}}, TSearchCase{"", {}}));

TEST_F(FindInTree, NextAndPreviousFollowTreeOrderAndWrap) {
    SelectIndex(NODE_ROOT);
    EXPECT_EQ(Find().FindTextChanged("sample"), (TFindStatus{"1 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_SAMPLE_RATE);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"2 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_BITS);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"3 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_DATA);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"1 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_SAMPLE_RATE);
    EXPECT_EQ(Find().FindPrevious(), (TFindStatus{"3 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_DATA);
    EXPECT_EQ(Find().FindPrevious(), (TFindStatus{"2 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_BITS);
}

TEST_F(FindInTree, StepsFromWhereverTheSelectionIs) {
    // "e": RIFF (WAVE), Channels, Sample Rate, Average Bytes..., Bits per Sample, data (Sample Data).
    Find().FindTextChanged("e");
    SelectIndex(NODE_LIST);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"6 of 6", false}));
    EXPECT_EQ(SelectedIndex(), NODE_DATA);
    SelectIndex(NODE_FORMAT_TAG);
    EXPECT_EQ(Find().FindPrevious(), (TFindStatus{"1 of 6", false}));
    EXPECT_EQ(SelectedIndex(), NODE_RIFF);
    SelectIndex(NODE_BLOCK_ALIGN);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"5 of 6", false}));
    EXPECT_EQ(SelectedIndex(), NODE_BITS);
}

TEST_F(FindInTree, TypingSearchesOnFromTheSelectedNode) {
    SelectIndex(NODE_BYTE_RATE);
    EXPECT_EQ(Find().FindTextChanged("s"), (TFindStatus{"3 of 7", false}));
    EXPECT_EQ(SelectedIndex(), NODE_BYTE_RATE); // "Average Bytes per Second" matches already
    EXPECT_EQ(Find().FindTextChanged("sa"), (TFindStatus{"2 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_BITS);
    EXPECT_EQ(Find().FindTextChanged("sam"), (TFindStatus{"2 of 3", false}));
    EXPECT_EQ(SelectedIndex(), NODE_BITS);
    EXPECT_EQ(Find().FindTextChanged("sample d"), (TFindStatus{"1 of 1", false}));
    EXPECT_EQ(SelectedIndex(), NODE_DATA);
}

TEST_F(FindInTree, ExpandsTheBranchOfAMatch) {
    FTree.Collapse(FTree.GetNodeFromIndex(NODE_ROOT), true);
    Find().FindTextChanged("isft");
    EXPECT_EQ(SelectedIndex(), NODE_ISFT);
    for (std::uint32_t index : {NODE_ROOT, NODE_RIFF, NODE_LIST})
        EXPECT_TRUE(FTree.Expanded(FTree.GetNodeFromIndex(index))) << index;
    EXPECT_FALSE(FTree.Expanded(FTree.GetNodeFromIndex(NODE_FMT)));
}

TEST_F(FindInTree, AnEmptyTextSearchesNothing) {
    SelectIndex(NODE_FMT);
    Find().FindTextChanged("riff");
    EXPECT_EQ(Find().FindTextChanged(""), TFindStatus{});
    EXPECT_EQ(Find().FindNext(), TFindStatus{});
    EXPECT_EQ(Find().FindPrevious(), TFindStatus{});
    EXPECT_EQ(SelectedIndex(), NODE_RIFF);
}

TEST_F(FindInTree, NoMatchKeepsTheSelection) {
    SelectIndex(NODE_CHANNELS);
    EXPECT_EQ(Find().FindTextChanged("zebra"), (TFindStatus{NO_MATCH_TEXT, true}));
    EXPECT_EQ(Find().FindNext(), (TFindStatus{NO_MATCH_TEXT, true}));
    EXPECT_EQ(Find().FindPrevious(), (TFindStatus{NO_MATCH_TEXT, true}));
    EXPECT_EQ(SelectedIndex(), NODE_CHANNELS);
}

TEST_F(FindInTree, CountsAnewAfterTheTreeChanged) {
    Find().FindTextChanged("data");
    const auto twoData = TChunkBuilder()
                             .Begin("RIFF", "WAVE")
                             .Chunk("data", {1, 2})
                             .Chunk("junk", {0})
                             .Chunk("data", {3, 4})
                             .End()
                             .Bytes();
    Open(twoData, "two.wav");
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"1 of 2", false}));
    EXPECT_EQ(SelectedIndex(), 2);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"2 of 2", false}));
    EXPECT_EQ(SelectedIndex(), 4);
}

// A million chunks: the count comes from one pass over the records, and stepping past either end wraps.
TEST_F(FindFixture, SearchesAMillionChunks) {
    constexpr std::uint32_t CHUNKS = 1000000;
    TChunkBuilder builder;
    builder.Begin("RIFF", "AVI ");
    for (std::uint32_t i = 0; i < CHUNKS; ++i)
        builder.Chunk(i % 2 == 0 ? "00dc" : "01wb", {0, 0});
    builder.End();
    FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
    Open(builder.Bytes(), "frames.avi");
    ASSERT_EQ(FTree.ItemsCount(), CHUNKS + 2);

    EXPECT_EQ(Find().FindTextChanged("01WB"), (TFindStatus{"1 of 500000", false}));
    EXPECT_EQ(SelectedIndex(), 3);
    EXPECT_EQ(Find().FindPrevious(), (TFindStatus{"500000 of 500000", false}));
    EXPECT_EQ(SelectedIndex(), CHUNKS + 1);
    EXPECT_EQ(Find().FindNext(), (TFindStatus{"1 of 500000", false}));
    EXPECT_EQ(Find().FindTextChanged("01wbx"), (TFindStatus{NO_MATCH_TEXT, true}));
    EXPECT_EQ(SelectedIndex(), 3);
}

} // namespace
