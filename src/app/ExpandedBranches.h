// The branches of the tree that were expanded before a rescan, by their chunks' offsets and IDs, so that
// the rebuild expands them again where the same chunks still stand. Only the expanded nodes are kept, in
// an open-addressed hash table of (offset, ID): each chunk of the rebuild costs one probe or two, and a
// rescan of a million chunks stays fast however many of them were expanded.
#pragma once

#include "ChunkList.h"
#include "TreeStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class TExpandedBranches {
public:
    TExpandedBranches() = default;
    // The expanded ones of the chunk nodes NodeOf gives for the entries of Chunks (NO_NODE: none).
    TExpandedBranches(const TTreeStore& tree, const TChunkList& chunks,
                      const std::function<TNodeId(std::size_t)>& nodeOf);

    // Whether Chunk stands where an expanded chunk of its ID stood.
    [[nodiscard]] bool Holds(const TRiffChunk& chunk) const;

private:
    struct TBranch {
        std::uint64_t Offset = 0;
        std::uint32_t Id = 0;
        bool Used = false;
    };
    [[nodiscard]] std::size_t SlotOf(std::uint64_t offset, std::uint32_t id) const;
    void Insert(const TRiffChunk& chunk);

    // A power of two at least twice the branches kept, so that probes stay short.
    std::vector<TBranch> FSlots;
    std::size_t FCount = 0;
};
