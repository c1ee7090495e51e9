#include "FindFixture.h"
#include "KsNumbers.h"

#include <cstdio>

namespace {

class GoToOffset : public FindFixture {
protected:
    void SetUp() override {
        FindFixture::SetUp();
        Open(FindWave());
        FMessages.clear();
    }

    std::optional<std::uint64_t> GoTo(const std::string& text) {
        FOffsetDialog.Answer = text;
        return Find().GoToOffset();
    }
};

struct TOffsetCase {
    const char* Text;
    std::uint32_t Node;
};

class GoToNode : public GoToOffset, public ::testing::WithParamInterface<TOffsetCase> {};

TEST_P(GoToNode, SelectsTheDeepestNodeThere) {
    EXPECT_EQ(GoTo(GetParam().Text), ParseOffset(GetParam().Text));
    EXPECT_EQ(SelectedIndex(), GetParam().Node) << GetParam().Text;
    EXPECT_TRUE(FMessages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Offsets, GoToNode,
    ::testing::Values(TOffsetCase{"0", NODE_RIFF}, TOffsetCase{"12", NODE_FMT}, // a header
                      TOffsetCase{"$18", NODE_SAMPLE_RATE}, TOffsetCase{"0x1f", NODE_BYTE_RATE},
                      TOffsetCase{" x22", NODE_BITS}, TOffsetCase{"0X41", NODE_ISFT}, // its pad byte
                      TOffsetCase{"67", NODE_LIST}, // between the list's last chunk and its end
                      TOffsetCase{"177", NODE_DATA}));

TEST_F(GoToOffset, ExpandsTheBranchOfTheNode) {
    FTree.Collapse(FTree.GetNodeFromIndex(NODE_ROOT), true);
    GoTo("28");
    EXPECT_EQ(SelectedIndex(), NODE_BYTE_RATE);
    for (std::uint32_t index : {NODE_ROOT, NODE_RIFF, NODE_FMT})
        EXPECT_TRUE(FTree.Expanded(FTree.GetNodeFromIndex(index))) << index;
}

TEST_F(GoToOffset, BytesAfterTheLastTopLevelChunkBelongToTheRoot) {
    auto bytes = FindWave();
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k'});
    Open(bytes, "trailing.wav");
    SelectIndex(NODE_DATA);
    FMessages.clear();
    GoTo("179");
    EXPECT_EQ(SelectedIndex(), NODE_ROOT);
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(GoToOffset, PastTheEndOfTheFileIsRefused) {
    SelectIndex(NODE_ISFT);
    for (const char* text : {"178", "0xFFFFFFFFFFFFFFFF"}) {
        FMessages.clear();
        EXPECT_EQ(GoTo(text), std::nullopt);
        ASSERT_EQ(FMessages.size(), 1u) << text;
        EXPECT_EQ(FMessages[0].Caption, GO_TO_OFFSET_CAPTION);
        EXPECT_NE(FMessages[0].Text.find("past the end of the file, which holds 178 bytes"),
                  std::string::npos)
            << FMessages[0].Text;
        EXPECT_EQ(SelectedIndex(), NODE_ISFT);
    }
    EXPECT_EQ(
        FMessages[0].Text,
        "Offset 18446744073709551615 (0xFFFFFFFFFFFFFFFF) lies past the end of the file, which holds 178 "
        "bytes.");
}

// A rescan that cannot open the file lists nothing: no byte of the file before it may be reached.
TEST_F(GoToOffset, AFileGoneAtTheRescanHoldsNoBytes) {
    const std::string path = Open(FindWave(), "gone.wav");
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Form().OpenRiffFile(path);
    FMessages.clear();
    EXPECT_EQ(GoTo("12"), std::nullopt);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_NE(FMessages[0].Text.find("past the end of the file, which holds 0 bytes"), std::string::npos)
        << FMessages[0].Text;
}

TEST_F(GoToOffset, TextThatIsNoOffsetIsRefused) {
    SelectIndex(NODE_ISFT);
    for (const char* text : {"12k", "-1", "", "0x", "18446744073709551616"}) {
        FMessages.clear();
        GoTo(text);
        ASSERT_EQ(FMessages.size(), 1u) << text;
        EXPECT_EQ(FMessages[0].Caption, GO_TO_OFFSET_CAPTION);
        EXPECT_EQ(FMessages[0].Text.rfind("\"" + std::string(text) + "\" is not an offset.", 0), 0u)
            << FMessages[0].Text;
        EXPECT_EQ(SelectedIndex(), NODE_ISFT);
    }
}

// The dialog offers the offset of the node on show (a chunk's, a field's, none for the root), and the
// text of a try that was refused, so that it can be mended; a cancel changes nothing.
TEST_F(GoToOffset, OffersTheSelectedOffsetOrTheRefusedText) {
    SelectIndex(NODE_ISFT);
    GoTo("0x1c");
    EXPECT_EQ(SelectedIndex(), NODE_BYTE_RATE);
    GoTo("12k");
    GoTo("300000");
    FOffsetDialog.Answer.reset();
    Find().GoToOffset();
    Find().GoToOffset();
    SelectIndex(NODE_ROOT);
    Find().GoToOffset();
    EXPECT_EQ(FOffsetDialog.Offered,
              (std::vector<std::string>{"0x00000030", "0x0000001C", "12k", "300000", "0x0000001C", ""}));
    EXPECT_EQ(SelectedIndex(), NODE_ROOT);
    EXPECT_EQ(FMessages.size(), 2u);
}

TEST_F(FindFixture, GoToOffsetAsksNothingWithoutAFile) {
    FOffsetDialog.Answer = "0";
    Find().GoToOffset();
    EXPECT_TRUE(FOffsetDialog.Offered.empty());
    EXPECT_TRUE(FMessages.empty());
}

} // namespace
