// Which tree node a file offset belongs to or starts: the hex pane's click, Go to Offset, the selection
// kept over a rescan, and the refresh after an undo all ask this. The document's chunk list answers
// what it can (ChunkOffsets.h); the tree says which fields show below which chunk, and in what order.
#pragma once

#include "ChunkInfo.h"
#include "ChunkOffsets.h"
#include "LibRiffChunks.h"
#include "TreeStore.h"

#include <cstdint>
#include <optional>

class TFormChunkwell;

// Answers for the tree on show and the chunk list it was built from. While every chunk lies inside its
// parent after its older siblings, and every field inside its chunk (a file scanned with lenient sizes,
// or a sound one), chunks start in list order and a binary search finds the chunk, its ancestors and
// its fields answer the rest. A strict scan of a broken file lists chunks that run past their parent,
// and fields may run past a short chunk: then every node is looked at, as the tree shows them. Which
// of the two holds is worked out once for each state of the tree and of the padding option.
class TOffsetIndex {
public:
    explicit TOffsetIndex(const TFormChunkwell& form);

    // The absolute index of the deepest node whose bytes contain Offset: a decoded field when one covers
    // it, else the deepest chunk (the earlier one on a tie), else the root for an offset inside the
    // scanned file. Nothing when no node contains it (past the file's end, or an empty tree).
    [[nodiscard]] std::optional<std::uint32_t> DeepestNodeAt(std::uint64_t offset);
    // The first node in tree order whose chunk or field starts at Offset, or NO_NODE.
    [[nodiscard]] TNodeId NodeStartingAt(std::uint64_t offset);
    // The node of the first chunk that starts at Offset, or NO_NODE.
    [[nodiscard]] TNodeId ChunkNodeStartingAt(std::uint64_t offset);
    // The first listed chunk whose header (ID, Size, and a container's SubID) holds Offset, or null: a
    // byte typed there changes the tree. A binary search while the chunks nest, else a look at each.
    [[nodiscard]] const TRiffChunk* ChunkWithHeaderAt(std::uint64_t offset);

private:
    // Whether the records nest as described above, for the tree and padding as they are now.
    bool Nested();
    // The chunks nest, every chunk has its node, and the fields below each lie in its data in order.
    [[nodiscard]] bool CheckNesting() const;
    [[nodiscard]] std::optional<std::uint32_t> DeepestNodeByWalk(std::uint64_t offset) const;
    [[nodiscard]] TNodeId NodeStartingByWalk(std::uint64_t offset, bool chunksOnly) const;
    // The chunk record behind a node, or null for the root and a field.
    [[nodiscard]] const TRiffChunk* ChunkOf(TNodeId node) const;
    [[nodiscard]] const TChunkInfo* FieldOf(TNodeId node) const;

    const TFormChunkwell& FForm;
    const TChunkOffsets FChunks;
    bool FKnown = false;
    std::uint64_t FGeneration = 0;
    bool FOddPadding = false;
    bool FNested = false;
};

// DeepestNodeAt of the form's index.
[[nodiscard]] std::optional<std::uint32_t> DeepestNodeAt(TFormChunkwell& form, std::uint64_t offset);
