// A rescan keeps what the user opened: after a size written, its undo and a Reanalyse File, the branches
// expanded before are expanded again where their chunks still stand, by offset and ID; the others, and
// those of another file, are not.
#include "EditFixture.h"

namespace {

// Nodes: 0 root, 1 RIFF, 2 "fmt " at 12 with its seven fields 3..9, 10 LIST at 36, 11 INAM at 48, 12 data
// at 60 (4 bytes); JunkFirst puts an 8-byte JUNK chunk before the LIST, which moves it to 44.
std::vector<std::uint8_t> KeptBranchesWave(bool junkFirst) {
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE").Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    if (junkFirst)
        b.Chunk("JUNK", {0, 0, 0, 0, 0, 0, 0, 0});
    b.Begin("LIST", "INFO").Chunk("INAM", {'a', 'b', 'c', 0}).End();
    return b.Chunk("data", {1, 2, 3, 4}).End().Bytes();
}

constexpr std::uint32_t KEPT_NODE_FMT = 2;
constexpr std::uint32_t KEPT_NODE_LIST = 10;
constexpr std::uint32_t KEPT_NODE_DATA = 12;

class KeptBranches : public EditFixture {
protected:
    bool ExpandedAt(std::uint32_t index) const { return FTree.Expanded(FTree.GetNodeFromIndex(index)); }
    void ExpandAt(std::uint32_t index) { FTree.Expand(FTree.GetNodeFromIndex(index), false); }
    std::string ChunkIdAt(std::uint32_t index) {
        const TRiffChunk* chunk = Form().ChunkAt(index);
        return chunk ? std::string(IdText(chunk->ID)) : std::string();
    }
};

TEST_F(KeptBranches, ExpandedBranchesStayExpandedOverEveryRescan) {
    OpenFile(KeptBranchesWave(false));
    ASSERT_EQ(ChunkIdAt(KEPT_NODE_LIST), "LIST");
    ASSERT_FALSE(ExpandedAt(KEPT_NODE_FMT));
    ExpandAt(KEPT_NODE_FMT);
    ExpandAt(KEPT_NODE_LIST);
    const auto expectKept = [this](const char* after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(ExpandedAt(0));
        EXPECT_TRUE(ExpandedAt(EDIT_NODE_RIFF));
        EXPECT_TRUE(ExpandedAt(KEPT_NODE_FMT));
        EXPECT_TRUE(ExpandedAt(KEPT_NODE_LIST));
        EXPECT_FALSE(ExpandedAt(KEPT_NODE_LIST + 1));
        EXPECT_FALSE(ExpandedAt(KEPT_NODE_DATA));
    };
    // A size written rescans; the selection stays on the chunk written.
    Edit(KEPT_NODE_DATA, {{2, "2"}});
    ASSERT_EQ(FileBytes()[64], 2);
    expectKept("a size written");
    EXPECT_EQ(SelectedIndex(), KEPT_NODE_DATA);
    EditingCommands().UndoWrite_Click();
    ASSERT_EQ(FileBytes(), KeptBranchesWave(false));
    expectKept("its undo");
    EditingCommands().RedoWrite_Click();
    expectKept("its redo");
    EditingCommands().ReanalyseFile_Click();
    expectKept("Reanalyse File");

    // Only what is expanded when the rescan starts is kept.
    FTree.Collapse(FTree.GetNodeFromIndex(KEPT_NODE_LIST), false);
    EditingCommands().ReanalyseFile_Click();
    EXPECT_FALSE(ExpandedAt(KEPT_NODE_LIST));
    EXPECT_TRUE(ExpandedAt(KEPT_NODE_FMT));
}

// Another program moves the LIST and renames the fmt chunk: neither chunk stands where it stood, so
// neither branch is expanded; another file keeps nothing of the one before.
TEST_F(KeptBranches, OnlyChunksOfTheSameOffsetAndIdAreExpandedAgain) {
    OpenFile(KeptBranchesWave(false));
    ExpandAt(KEPT_NODE_FMT);
    ExpandAt(KEPT_NODE_LIST);
    std::vector<std::uint8_t> moved = KeptBranchesWave(true);
    moved[15] = 'x'; // "fmtx"
    FDir.Write("edit.wav", moved);
    EditingCommands().ReanalyseFile_Click();
    ASSERT_EQ(ChunkIdAt(KEPT_NODE_FMT), "fmtx");
    ASSERT_EQ(ChunkIdAt(KEPT_NODE_FMT + 2), "LIST") << "after fmtx and JUNK";
    EXPECT_FALSE(ExpandedAt(KEPT_NODE_FMT));
    EXPECT_FALSE(ExpandedAt(KEPT_NODE_FMT + 2));

    FDir.Write("edit.wav", KeptBranchesWave(false));
    EditingCommands().ReanalyseFile_Click();
    ExpandAt(KEPT_NODE_LIST);
    const std::string other = FDir.Write("other.wav", KeptBranchesWave(false));
    EditingCommands().FilesDropped({other});
    EXPECT_FALSE(ExpandedAt(KEPT_NODE_LIST));
}

// Many branches, every third one expanded: after the rescan exactly those are, whatever their slots in
// the table of kept branches.
TEST_F(KeptBranches, ManyBranchesKeepEachItsOwnState) {
    constexpr std::uint32_t LISTS = 3000;
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE");
    for (std::uint32_t k = 0; k < LISTS; ++k)
        b.Begin("LIST", "INFO").Chunk("INAM", {'a', 'b'}).End();
    OpenFile(b.End().Bytes());
    // Node 2 + 2k is the k-th LIST, 3 + 2k its INAM.
    for (std::uint32_t k = 0; k < LISTS; k += 3)
        ExpandAt(2 + 2 * k);
    EditingCommands().ReanalyseFile_Click();
    std::uint32_t wrong = 0;
    for (std::uint32_t k = 0; k < LISTS; ++k)
        wrong += ExpandedAt(2 + 2 * k) != (k % 3 == 0) || ExpandedAt(3 + 2 * k) ? 1 : 0;
    EXPECT_EQ(wrong, 0u);
    ASSERT_EQ(ChunkIdAt(2 + 2 * (LISTS - 1)), "LIST");
}

} // namespace
