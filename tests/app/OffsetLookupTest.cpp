#include "OffsetLookup.h"
#include "FormFixture.h"
#include "HeaderBytes.h"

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
        EXPECT_EQ(DeepestNodeAt(Form(), offset), node);
    }
}

TEST_F(OffsetLookupTest, ThePadByteBelongsToItsChunkOnlyWhenChunksArePadded) {
    FMenu.SetChecked(TMenuItem::OddChunkPadding1, false);
    Form().CopyScanOptions();
    EXPECT_EQ(ChunkSpan(Form().Document().Chunks()[2], false).End, 47u);
    EXPECT_EQ(ChunkSpan(Form().Document().Chunks()[2], true).End, 48u);
    EXPECT_EQ(DeepestNodeAt(Form(), 47), 1u);
}

TEST_F(OffsetLookupTest, AnEmptyTreeHoldsNothing) {
    FTree.Clear();
    EXPECT_EQ(DeepestNodeAt(Form(), 0), std::nullopt);
}

} // namespace

namespace {

// The answers the index must give, from every node as the tree shows them: no shortcut taken.
class OffsetIndexAgreement : public FormFixture {
protected:
    const TRiffChunk* ChunkOf(TNodeId node) {
        const TNodeRef ref = TNodeRef::OfTag(FTree.Data(node));
        return ref.Kind == TNodeKind::Chunk ? &Form().Document().Chunks()[ref.Index] : nullptr;
    }
    const TChunkInfo* FieldOf(TNodeId node) {
        const TNodeRef ref = TNodeRef::OfTag(FTree.Data(node));
        return ref.Kind == TNodeKind::Field ? &Form().ChunkInfos[ref.Index] : nullptr;
    }

    std::optional<std::uint32_t> DeepestByEveryNode(std::uint64_t offset) {
        std::optional<std::uint32_t> best;
        int bestRank = -1; // fields rank above chunks, and the deeper above the shallower
        const bool padding = Form().ChunkReader->FOddPadding;
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i) {
            const TNodeId node = FTree.GetNodeFromIndex(i);
            const TRiffChunk* chunk = ChunkOf(node);
            const TChunkInfo* field = FieldOf(node);
            const bool holds = field   ? offset >= field->Offset && offset < field->Offset + field->Size
                               : chunk ? ChunkSpan(*chunk, padding).Contains(offset)
                                       : offset < Form().ChunkReader->ScannedSize();
            const int rank = (field ? 1 << 20 : 0) + static_cast<int>(FTree.Level(node));
            if (holds && rank > bestRank) {
                best = i;
                bestRank = rank;
            }
        }
        return best;
    }

    TNodeId FirstStartingAt(std::uint64_t offset, bool chunksOnly) {
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i) {
            const TNodeId node = FTree.GetNodeFromIndex(i);
            const TRiffChunk* chunk = ChunkOf(node);
            const TChunkInfo* field = chunksOnly ? nullptr : FieldOf(node);
            if ((chunk && chunk->Offset == offset) || (field && field->Offset == offset))
                return node;
        }
        return NO_NODE;
    }

    void ExpectAgreementUpTo(std::uint64_t end) {
        TOffsetIndex& index = Form().Offsets();
        for (std::uint64_t offset = 0; offset <= end; ++offset) {
            SCOPED_TRACE(offset);
            EXPECT_EQ(index.DeepestNodeAt(offset), DeepestByEveryNode(offset));
            EXPECT_EQ(index.NodeStartingAt(offset), FirstStartingAt(offset, false));
            EXPECT_EQ(index.ChunkNodeStartingAt(offset), FirstStartingAt(offset, true));
            EXPECT_EQ(index.ChunkWithHeaderAt(offset),
                      ChunkWithHeaderIn(Form().Document().Chunks(), {offset, offset + 1}));
        }
    }
};

struct TIndexCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool Lenient;
    bool Padding;
};

class OffsetIndexCases : public OffsetIndexAgreement, public ::testing::WithParamInterface<TIndexCase> {};

TEST_P(OffsetIndexCases, AgreesWithALookAtEveryNode) {
    const TIndexCase& param = GetParam();
    FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tformat\n1=2\t0\tchannels\n2=4\t0\trate\n"
                                      "[tiny]\n0=4\t0\treaches past a short chunk\n");
    FMenu.SetChecked(TMenuItem::LenientSizes1, param.Lenient);
    FMenu.SetChecked(TMenuItem::OddChunkPadding1, param.Padding);
    Open(param.Bytes);
    ASSERT_GT(FTree.ItemsCount(), 1u);
    ExpectAgreementUpTo(param.Bytes.size() + 2);
    // Each case holds as many nodes again once the padding option turns: the spans change with it.
    FMenu.SetChecked(TMenuItem::OddChunkPadding1, !param.Padding);
    Form().CopyScanOptions();
    ExpectAgreementUpTo(param.Bytes.size() + 2);
}

std::vector<std::uint8_t> SoundWave() {
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("fmt ", std::vector<std::uint8_t>(8, 1))
        .Begin("LIST", "INFO")
        .Chunk("INAM", {'a', 'b', 'c'})
        .Chunk("ICMT", {'d', 'e'})
        .End()
        .Chunk("data", {9, 9, 9, 9, 9})
        .End()
        .Bytes();
}

// A list whose last child claims 20 bytes more than the list holds: a strict scan lists it running
// into the list's next sibling, whose bytes then lie in two chunks.
std::vector<std::uint8_t> ChildRunsPastItsList() {
    auto bytes = TChunkBuilder()
                     .Begin("RIFF", "WAVE")
                     .Begin("LIST", "INFO")
                     .Header("INAM", 24)
                     .Raw({1, 2, 3, 4})
                     .End()
                     .Chunk("fmt ", std::vector<std::uint8_t>(8, 1))
                     .Chunk("data", std::vector<std::uint8_t>(12, 5))
                     .End()
                     .Bytes();
    return bytes;
}

// A chunk of 1 byte with a 4-byte layout: its field reaches into the pad byte and the next header.
std::vector<std::uint8_t> FieldPastAShortChunk() {
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("tiny", {7})
        .Chunk("fmt ", std::vector<std::uint8_t>(8, 2))
        .Chunk("tiny", {})
        .Chunk("data", {1, 2})
        .End()
        .Bytes();
}

// Odd chunks without their pad bytes, as a lenient scan reads them "unpadded".
std::vector<std::uint8_t> OddChunksWithoutPads() {
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("INAM", {'a', 'b', 'c'}, false)
        .Chunk("fmt ", std::vector<std::uint8_t>(8, 1))
        .Chunk("ICMT", {'x'}, false)
        .Chunk("data", {1, 2, 3})
        .End()
        .Bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Files, OffsetIndexCases,
    ::testing::Values(TIndexCase{"Sound", SoundWave(), false, true},
                      TIndexCase{"SoundLenient", SoundWave(), true, true},
                      TIndexCase{"ChildPastItsListStrict", ChildRunsPastItsList(), false, true},
                      TIndexCase{"ChildPastItsListLenient", ChildRunsPastItsList(), true, true},
                      TIndexCase{"FieldPastAShortChunk", FieldPastAShortChunk(), false, true},
                      TIndexCase{"UnpaddedLenient", OddChunksWithoutPads(), true, true},
                      TIndexCase{"UnpaddedStrict", OddChunksWithoutPads(), false, false}),
    [](const ::testing::TestParamInfo<TIndexCase>& info) { return std::string(info.param.Name); });

TEST_F(OffsetIndexAgreement, AChunkWithoutItsPadByteLeavesTheByteToTheNextChunk) {
    FMenu.SetChecked(TMenuItem::LenientSizes1, true);
    Open(OddChunksWithoutPads());
    // "INAM" at 12 holds 3 bytes, 20..22; "fmt " starts at 23, where a pad byte would have been.
    const TRiffChunk& name = Form().Document().Chunks()[1];
    ASSERT_TRUE(name.Unpadded());
    EXPECT_EQ(ChunkSpan(name, true).End, 23u);
    EXPECT_EQ(Form().Offsets().DeepestNodeAt(23), 3u) << "the first byte of \"fmt \"";
}

} // namespace
