/*
 * Remembers which chunks had expanded nodes and tells whether a chunk of a later list matches one
 * by offset and ID. The constructor sizes the hash table once and fills it; Holds then only reads
 * it. Insert and Holds must walk the same slots, from SlotOf onward with wraparound, or stored
 * entries would be missed.
 */
#include "ExpandedBranches.h"

#include "KsIdMap.h"

#include <bit>

TExpandedBranches::TExpandedBranches(const TTreeStore& tree, const TChunkList& chunks,
                                     const std::function<TNodeId(std::size_t)>& nodeOf) {
    std::vector<std::size_t> expanded;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TNodeId node = nodeOf(index);
        if (node != NO_NODE && tree.Expanded(node))
            expanded.push_back(index);
    }
    if (expanded.empty())
        return;
    // Three branches give bit_ceil(6) = 8 slots. At least half stay unused, so every probe loop
    // meets an unused slot and ends.
    FSlots.resize(std::bit_ceil(2 * expanded.size()));
    for (const std::size_t index : expanded)
        Insert(chunks[index]);
}

std::size_t TExpandedBranches::SlotOf(std::uint64_t offset, std::uint32_t id) const {
    // Offsets of neighbouring chunks differ in their low bits; the multiplication spreads them, and the
    // ID's, over the high bits, which pick the slot.
    const std::uint64_t mixed = (offset ^ (std::uint64_t{id} << 32 | id)) * 0x9E3779B97F4A7C15ull;
    // With 8 slots the shift is 61, which leaves 0 to 7.
    return static_cast<std::size_t>(mixed >> (64 - std::countr_zero(FSlots.size())));
}

void TExpandedBranches::Insert(const TRiffChunk& chunk) {
    const std::uint32_t id = TIdMap::KeyOf(chunk.ID);
    std::size_t slot = SlotOf(chunk.Offset, id);
    while (FSlots[slot].Used) {
        if (FSlots[slot].Offset == chunk.Offset && FSlots[slot].Id == id)
            return;
        slot = (slot + 1) & (FSlots.size() - 1);
    }
    FSlots[slot] = {chunk.Offset, id, true};
    ++FCount;
}

bool TExpandedBranches::Holds(const TRiffChunk& chunk) const {
    // Without entries the table has no slots to probe.
    if (FCount == 0)
        return false;
    const std::uint32_t id = TIdMap::KeyOf(chunk.ID);
    for (std::size_t slot = SlotOf(chunk.Offset, id); FSlots[slot].Used;
         slot = (slot + 1) & (FSlots.size() - 1))
        if (FSlots[slot].Offset == chunk.Offset && FSlots[slot].Id == id)
            return true;
    return false;
}
