// The labels of chunk and field nodes. Labels are formatted when they are asked for, from the record the
// node's tag indexes, so a tree of a million chunks and their fields keeps no string per node.
//
// Every label is UTF-8: names, descriptions and the file's path are written so already, and the file's
// own bytes (IDs, a field's characters) enter as their Latin-1 characters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct TRiffChunk;

// "0x%.8x: [%s] %13.u | [%s] : %s" for a container (named after its sub-type), "0x%.8x: [%s] %13.u | %s"
// for any other chunk; the size is LongSize, what its header means (TChunkList::LongSize).
void AppendChunkLabel(std::string& out, const TRiffChunk& chunk, std::uint64_t longSize,
                      std::string_view name);

// The root line of a file: "[%s] %13.u : Input File".
[[nodiscard]] std::string RootLabel(std::string_view path, std::uint64_t fileSize);

// Where a tree finds the records behind the tags of chunk and field nodes.
class IChunkLabelSource {
public:
    virtual ~IChunkLabelSource() = default;
    // Appends the label of the chunk a chunk node's tag names, with Name; nothing when the tag does not
    // index the list the tree was built from.
    virtual void AppendChunkLabel(std::string& out, std::int32_t tag, std::string_view name) const = 0;
    // Appends the label of the field a field node's tag names; nothing when it names none.
    virtual void AppendFieldLabel(std::string& out, std::int32_t tag) const = 0;
};
