#include "TreeStore.h"
#include "LibRiffChunks.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

class TRecorder : public ITreeObserver {
public:
    void ResetBegin() override { Log += "reset( "; }
    void ResetEnd() override { Log += ") "; }
    void InsertBegin(TNodeId parent, std::uint32_t row) override {
        Log += "ins(" + Name(parent) + "," + std::to_string(row) + ") ";
    }
    void InsertEnd() override {}
    void RemoveBegin(TNodeId parent, std::uint32_t first, std::uint32_t last) override {
        Log += "del(" + Name(parent) + "," + std::to_string(first) + "-" + std::to_string(last) + ") ";
    }
    void RemoveEnd() override {}
    void NodeChanged(TNodeId node) override { Log += "changed(" + Name(node) + ") "; }
    void ExpansionChanged(TNodeId node, bool expanded, bool recursive) override {
        Log += std::string(expanded ? "expand(" : "collapse(") + Name(node) + (recursive ? ",all) " : ") ");
    }
    void SelectionChanged(TNodeId node) override { Log += "select(" + Name(node) + ") "; }
    static std::string Name(TNodeId node) { return node == NO_NODE ? "top" : std::to_string(node); }
    std::string Log;
};

// root ─ a ─ a1
//      │   └ a2
//      └ b
struct StoreFixture : ::testing::Test {
    void SetUp() override {
        root = store.AddObject("root", -1);
        a = store.AddChildObject(root, "a", 0);
        a1 = store.AddChildObject(a, "a1", 1);
        a2 = store.AddChildObject(a, "a2", 2);
        b = store.AddChildObject(root, "b", 3);
    }
    std::string Order() const {
        std::string out;
        for (std::uint32_t i = 0; i < store.ItemsCount(); ++i)
            out += store.Text(store.GetNodeFromIndex(i)) + " ";
        return out;
    }
    TTreeStore store;
    TNodeId root{}, a{}, a1{}, a2{}, b{};
};

TEST_F(StoreFixture, ReadsStructure) {
    EXPECT_EQ(Order(), "root a a1 a2 b ");
    EXPECT_EQ(store.Level(a2), 2u);
    EXPECT_EQ(store.Parent(a2), a);
    EXPECT_EQ(store.Parent(root), NO_NODE);
    EXPECT_EQ(store.Count(root), 2u);
    EXPECT_EQ(store.Child(root, 1), b);
    EXPECT_EQ(store.Child(root, 2), NO_NODE);
    EXPECT_EQ(store.Child(NO_NODE, 0), root);
    EXPECT_EQ(store.Row(a2), 1u);
    EXPECT_EQ(store.Row(b), 1u);
    EXPECT_EQ(store.AbsoluteIndex(b), 4u);
    EXPECT_EQ(store.GetNodeFromIndex(5), NO_NODE);
}

TEST_F(StoreFixture, ChildrenAddedOutOfOrderKeepDepthFirstIndices) {
    // A child added to an earlier node lands inside the depth-first order, not at its end.
    const TNodeId a3 = store.AddChildObject(a, "a3", 4);
    EXPECT_EQ(Order(), "root a a1 a2 a3 b ");
    EXPECT_EQ(store.AbsoluteIndex(a3), 4u);
    EXPECT_EQ(store.AbsoluteIndex(b), 5u);
    EXPECT_EQ(store.Row(a3), 2u);
}

TEST_F(StoreFixture, DeleteChildrenAndAddAgain) {
    store.Select(a2);
    store.DeleteChildren(a);
    EXPECT_EQ(Order(), "root a b ");
    EXPECT_EQ(store.ItemsCount(), 3u);
    EXPECT_EQ(store.Count(a), 0u);
    EXPECT_EQ(store.Selected(), a) << "a deleted selection moves to the parent";
    store.AddChildObject(a, "x", 7);
    store.AddChildObject(a, "y", 8);
    EXPECT_EQ(Order(), "root a x y b ");
    EXPECT_EQ(store.Data(store.GetNodeFromIndex(3)), 8);
    EXPECT_EQ(store.Child(a, 1), store.GetNodeFromIndex(3));
    EXPECT_EQ(store.AbsoluteIndex(b), 4u);
}

TEST_F(StoreFixture, ExpandAndCollapseWithAndWithoutRecursion) {
    store.Expand(root, true);
    EXPECT_TRUE(store.Expanded(root) && store.Expanded(a) && store.Expanded(a1) && store.Expanded(b));
    store.Collapse(a, false);
    EXPECT_FALSE(store.Expanded(a));
    EXPECT_TRUE(store.Expanded(root));
    store.Collapse(root, true);
    EXPECT_FALSE(store.Expanded(root) || store.Expanded(a) || store.Expanded(b));
}

TEST_F(StoreFixture, ObserverSeesSingleChangesAndBatchesAsOneReset) {
    TRecorder recorder;
    store.SetObserver(&recorder);
    store.AddChildObject(b, "b1", 5);
    store.SetImages(b, 6);
    store.Expand(root, true);
    store.Select(b);
    store.DeleteChildren(a);
    EXPECT_EQ(recorder.Log, "ins(4,0) changed(4) expand(0,all) select(4) del(1,0-1) ");

    recorder.Log.clear();
    store.BeginUpdate();
    store.BeginUpdate();
    store.Clear();
    store.AddObject("new root", -1);
    store.EndUpdate();
    EXPECT_EQ(recorder.Log, "reset( ") << "nested batches end with the outermost";
    store.EndUpdate();
    EXPECT_EQ(recorder.Log, "reset( ) ");
    EXPECT_EQ(store.ItemsCount(), 1u);
}

TEST(TreeStore, ChunkLabelsAreFormattedOnDemandFromTheirSource) {
    struct TSource : IChunkLabelSource {
        TChunkList Chunks;
        void AppendChunkLabel(std::string& out, std::int32_t tag, std::string_view name) const override {
            const auto index = static_cast<std::size_t>(tag);
            if (index < Chunks.size())
                ::AppendChunkLabel(out, Chunks[index], Chunks.LongSize(Chunks[index]), name);
        }
        void AppendFieldLabel(std::string& out, std::int32_t tag) const override {
            out.append("field " + std::to_string(tag));
        }
    } source;
    const auto record = [](const char(&id)[4], std::uint32_t size, const char(&subId)[4],
                           std::uint64_t offset, std::int32_t level, bool container) {
        TRiffChunk chunk{};
        std::memcpy(chunk.ID, id, 4);
        chunk.Size = size;
        std::memcpy(chunk.SubID, subId, 4);
        chunk.Level = level;
        chunk.Offset = offset;
        chunk.SetIsContainer(container);
        chunk.SetIsValid(true);
        chunk.SetWalkSize(size);
        return chunk;
    };
    source.Chunks.push_back(record({'R', 'I', 'F', 'F'}, 136, {'W', 'A', 'V', 'E'}, 0, 0, true));
    source.Chunks.push_back(record({'f', 'm', 't', ' '}, 0, {}, 0x1000000000, 1, false));
    TTreeStore store;
    store.SetChunkLabelSource(&source);
    const TNodeId root = store.AddObject("root", -1);
    const std::uint32_t wave = store.AddName("Wave Audio");
    const std::uint32_t format = store.AddName("Format");
    const TNodeId a = store.AddChunkObject(root, 0, wave);
    const TNodeId b = store.AddChunkObject(a, 1, format);
    EXPECT_EQ(store.Text(a), "0x00000000: [RIFF]           136 | [WAVE] : Wave Audio");
    EXPECT_EQ(store.Text(b), "0x1000000000: [fmt ]             0 | Format");
    // A field node keeps no text: its label comes from the source by its tag.
    const TNodeId field = store.AddFieldObject(b, 7);
    EXPECT_EQ(store.Text(field), "field 7");
    // A record the source no longer has gives an empty label, never one read outside the list.
    source.Chunks.pop_back();
    EXPECT_EQ(store.Text(b), "");
    store.Clear();
    EXPECT_EQ(store.ItemsCount(), 0u);
    EXPECT_EQ(store.Selected(), NO_NODE);
}

} // namespace
