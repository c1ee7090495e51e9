#include "OffsetLookup.h"
#include "FormFixture.h"

namespace {

class OffsetLookupTest : public FormFixture {
protected:
    // RIFF WAVE at 0 (nodes: 0 root, 1 RIFF, 2 "fmt " at 12, 3 a field at 20 of "fmt ", 4 "odd " at 36
    // with 3 data bytes and a pad byte at 47, 5 "data" at 48 with 4 bytes, up to 60), then 5 bytes too
    // few for a header: the file is 65 bytes.
    void SetUp() override {
        FormFixture::SetUp();
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
        auto bytes = TChunkBuilder()
                         .Begin("RIFF", "WAVE")
                         .Chunk("fmt ", std::vector<std::uint8_t>(16, 1))
                         .Chunk("odd ", {7, 7, 7})
                         .Chunk("data", {9, 9, 9, 9})
                         .End()
                         .Raw({0, 0, 0, 0, 0})
                         .Bytes();
        Open(bytes);
        Form().ChunkInfos.push_back(TChunkInfo{20, 2, 0, 0, 1});
        FTree.AddChildObject(FTree.GetNodeFromIndex(2), "field", static_cast<std::int32_t>(CHUNK_INFO_FLAG));
    }
};

TEST_F(OffsetLookupTest, FindsTheDeepestNodeHoldingTheByte) {
    ASSERT_EQ(FTree.ItemsCount(), 6u);
    const std::pair<std::uint64_t, std::optional<std::uint32_t>> cases[] = {
        {0, 1},  {11, 1}, {12, 2}, {19, 2}, {20, 3}, {21, 3}, {22, 2},  {35, 2},
        {36, 4}, {47, 4}, {48, 5}, {59, 5}, {60, 0}, {64, 0}, {65, {}}, {UINT64_MAX, {}}};
    for (const auto& [offset, node] : cases) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(DeepestNodeAt(Form(), FTree, offset), node);
    }
}

TEST_F(OffsetLookupTest, ThePadByteBelongsToItsChunkOnlyWhenChunksArePadded) {
    FMenu.SetChecked(TMenuItem::OddChunkPadding1, false);
    Form().CopyScanOptions();
    EXPECT_EQ(ChunkSpan(Form().ChunkReader->FChunks[2], false).End, 47u);
    EXPECT_EQ(ChunkSpan(Form().ChunkReader->FChunks[2], true).End, 48u);
    EXPECT_EQ(DeepestNodeAt(Form(), FTree, 47), 1u);
}

TEST_F(OffsetLookupTest, AnEmptyTreeHoldsNothing) {
    FTree.Clear();
    EXPECT_EQ(DeepestNodeAt(Form(), FTree, 0), std::nullopt);
}

} // namespace
