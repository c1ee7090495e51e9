// What a chunk node's label is made of. Labels are formatted when they are asked for, so a tree of a
// million chunks keeps a few dozen bytes per node instead of a string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TRiffChunk;

struct TChunkLabel {
    std::uint64_t Offset;
    std::uint32_t Size;
    char ID[4];
    char SubID[4];
    std::uint32_t NameIndex; // into the name table of the tree
    bool IsContainer;
};

[[nodiscard]] TChunkLabel MakeChunkLabel(const TRiffChunk& chunk, std::uint32_t nameIndex);

// Appends the label: "0x%.8x: [%s] %13.u | [%s] : %s" for a container (named after its sub-type),
// "0x%.8x: [%s] %13.u | %s" for any other chunk.
void AppendChunkLabel(std::string& out, const TChunkLabel& label, const std::vector<std::string>& names);
