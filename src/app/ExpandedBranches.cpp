#include "ExpandedBranches.h"

#include "KsIdMap.h"

TExpandedBranches::TExpandedBranches(const TTreeStore& tree, const TChunkList& chunks,
                                     const std::function<TNodeId(std::size_t)>& nodeOf) {
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TNodeId node = nodeOf(index);
        if (node != NO_NODE && tree.Expanded(node))
            FBranches.insert(BranchOf(chunks[index]));
    }
}

bool TExpandedBranches::Holds(const TRiffChunk& chunk) const {
    return !FBranches.empty() && FBranches.contains(BranchOf(chunk));
}

TExpandedBranches::TBranch TExpandedBranches::BranchOf(const TRiffChunk& chunk) {
    return {chunk.Offset, TIdMap::KeyOf(chunk.ID)};
}

std::size_t TExpandedBranches::THashBranch::operator()(const TBranch& branch) const noexcept {
    // Offsets of neighbouring chunks differ in their low bits; the ID's bits are mixed in above them.
    const std::uint64_t mixed = branch.Offset ^ (std::uint64_t{branch.Id} * 0x9E3779B97F4A7C15ull);
    return std::hash<std::uint64_t>{}(mixed);
}
