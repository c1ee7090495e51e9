// Find's matching over a document's records. A record matches when a text (UTF-8, as the labels show it)
// shows in what its label names, with ASCII letters matched in either case: a chunk's ID, its sub-type
// and its name, or a field's value and its description. Offsets and sizes are left out (Go to Offset
// serves offsets). Labels are not formatted: each distinct ID and description is matched once, and a
// chunk's name is matched by the caller, who holds the names (a tree's name table), once for each.
#pragma once

#include "ChunkDocument.h"
#include "KsIdMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finds a text in labels, ASCII letters in either case.
class TTextMatcher {
public:
    explicit TTextMatcher(std::string_view text);

    [[nodiscard]] bool In(std::string_view label) const;
    [[nodiscard]] std::vector<bool> InEach(const std::vector<std::string>& labels) const;

private:
    std::string FText;
};

// Matches the chunk and field records of a document. What many records share (IDs, plain descriptions)
// is matched once; only a field's value, and a description that names it, are formatted per field.
class TRecordMatcher {
public:
    TRecordMatcher(const TChunkDocument& document, std::string_view text);

    [[nodiscard]] const TTextMatcher& Text() const { return FText; }
    // Whether the chunk at Index of the list shows the text in its ID, a container's sub-type, or its
    // name (NameShows: the caller's match of it); false for an index past the list.
    [[nodiscard]] bool Chunk(std::size_t index, bool nameShows);
    // Whether the field record at Index of ChunkInfos shows the text; false for an index past the list.
    [[nodiscard]] bool Field(std::size_t index);

private:
    [[nodiscard]] bool Id(const char (&id)[4]);

    const TChunkDocument& FDocument;
    const TTextMatcher FText;
    const std::vector<bool> FDescriptions; // by description index; templates are matched per field
    TIdMap FIds;                           // ID -> 1 when it shows the text, 0 when not
    std::string FShown;                    // the text of one field, reused
};
