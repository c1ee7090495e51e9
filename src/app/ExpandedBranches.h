// The branches of the tree that were expanded before a rescan, by their chunks' offsets and IDs, so that
// the rebuild expands them again where the same chunks still stand. Only the expanded nodes are kept,
// and each chunk of the rebuild costs one hash lookup: a rescan of a million chunks stays fast.
#pragma once

#include "ChunkList.h"
#include "TreeStore.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_set>

class TExpandedBranches {
public:
    TExpandedBranches() = default;
    // The expanded ones of the chunk nodes NodeOf gives for the entries of Chunks (NO_NODE: none).
    TExpandedBranches(const TTreeStore& tree, const TChunkList& chunks,
                      const std::function<TNodeId(std::size_t)>& nodeOf);

    // Whether Chunk stands where an expanded chunk of its ID stood.
    [[nodiscard]] bool Holds(const TRiffChunk& chunk) const;
    [[nodiscard]] bool Empty() const { return FBranches.empty(); }

private:
    struct TBranch {
        std::uint64_t Offset = 0;
        std::uint32_t Id = 0;
        bool operator==(const TBranch&) const = default;
    };
    struct THashBranch {
        std::size_t operator()(const TBranch& branch) const noexcept;
    };
    [[nodiscard]] static TBranch BranchOf(const TRiffChunk& chunk);

    std::unordered_set<TBranch, THashBranch> FBranches;
};
