// Which tree node a file offset belongs to: the hex pane's click and Go to Offset both ask this.
#pragma once

#include "FormChunkwell.h"
#include "TreeStore.h"

#include <cstdint>
#include <optional>

// A half-open range of file offsets.
struct TByteSpan {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;
    [[nodiscard]] bool Contains(std::uint64_t offset) const { return offset >= Begin && offset < End; }
};

// The bytes a chunk covers in the file: its header and the data the walk read, and the pad byte that
// follows odd data when chunks are padded.
[[nodiscard]] TByteSpan ChunkSpan(const TRiffChunk& chunk, bool oddPadding);

// The absolute index of the deepest node whose bytes contain Offset: a decoded field when one covers it,
// else the deepest chunk, else the root for an offset inside the scanned file. Nothing when no node
// contains it (past the file's end, or an empty tree). One pass over the nodes.
[[nodiscard]] std::optional<std::uint32_t> DeepestNodeAt(const TFormChunkwell& form, const TTreeStore& tree,
                                                         std::uint64_t offset);
