// The label of a chunk node. Labels are formatted when they are asked for, from the chunk record the
// node's tag indexes, so a tree of a million chunks keeps no string per node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TRiffChunk;

// "0x%.8x: [%s] %13.u | [%s] : %s" for a container (named after its sub-type), "0x%.8x: [%s] %13.u | %s"
// for any other chunk.
void AppendChunkLabel(std::string& out, const TRiffChunk& chunk, std::string_view name);

// Where a tree finds the chunk record behind a chunk node's tag.
class IChunkLabelSource {
public:
    virtual ~IChunkLabelSource() = default;
    // Null when the tag does not index the list the tree was built from.
    [[nodiscard]] virtual const TRiffChunk* LabelChunk(std::int32_t tag) const = 0;
};
