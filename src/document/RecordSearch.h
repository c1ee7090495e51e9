// Find's matching over a document's records. A record matches when a text (UTF-8, as the labels show it)
// shows in what its label names, with ASCII letters matched in either case: a chunk's ID, its sub-type
// and its name, or a field's value and its description. Offsets and sizes are left out (Go to Offset
// serves offsets). Labels are not formatted: each distinct ID and description is matched once, and a
// chunk's name is matched by the caller, who holds the names (a tree's name table), once for each.
#pragma once

#include "ChunkDocument.h"
#include "KsIdMap.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Finds a text in labels, ASCII letters in either case.
class TTextMatcher {
public:
    explicit TTextMatcher(std::string_view text);

    [[nodiscard]] bool In(std::string_view label) const {
        return std::search(label.begin(), label.end(), FText.begin(), FText.end(),
                           [](char a, char b) { return FoldCase(a) == b; }) != label.end();
    }
    [[nodiscard]] std::vector<bool> InEach(const std::vector<std::string>& labels) const;
    // Whether the text is ASCII alone: then it shows in a text's UTF-8 exactly where it shows in the
    // text's bytes, whichever of Latin-1 and UTF-8 they are.
    [[nodiscard]] bool Ascii() const { return FAscii; }

private:
    [[nodiscard]] static char FoldCase(char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }

    std::string FText;
    bool FAscii = true;
};

// Matches the chunk and field records of a document. What many records share (IDs, plain descriptions)
// is matched once; only a field's value, and a description that names it, are formatted per field.
// Find asks this once per node of trees of millions, so the questions are defined here, where the
// caller's loop can take them in.
class TRecordMatcher {
public:
    TRecordMatcher(const TChunkDocument& document, std::string_view text);

    [[nodiscard]] const TTextMatcher& Text() const { return FText; }
    // Whether the chunk at Index of the list shows the text in its ID, a container's sub-type, or its
    // name (NameShows(): the caller's match of it, asked only when the ID and sub-type do not show the
    // text); false for an index past the list.
    template <typename TNameShows> [[nodiscard]] bool Chunk(std::size_t index, TNameShows&& nameShows) {
        const TChunkList& chunks = FDocument.Chunks();
        if (index >= chunks.size())
            return false;
        const TRiffChunk& chunk = chunks[index];
        return Id(chunk.ID) || (chunk.IsContainer() && Id(chunk.SubID)) || nameShows();
    }
    // Whether the field record at Index of ChunkInfos shows the text; false for an index past the list.
    [[nodiscard]] bool Field(std::size_t index) {
        if (index >= FDocument.ChunkInfos.size())
            return false;
        const TChunkInfo& info = FDocument.ChunkInfos[index];
        if (FDocument.FieldDecoder().DescriptionNamesValue(info))
            return DescriptionOrValueShows(info);
        if (info.Description < FDescriptions.size() && FDescriptions[info.Description])
            return true;
        return ValueShows(info);
    }

private:
    [[nodiscard]] bool Id(const char (&id)[4]) {
        const std::uint32_t key = TIdMap::KeyOf(id);
        if (const std::optional<std::uint32_t> known = FIds.Find(key))
            return *known != 0;
        return NewId(key, id);
    }
    // Matches an ID met for the first time and remembers the answer.
    [[nodiscard]] bool NewId(std::uint32_t key, const char (&id)[4]);
    [[nodiscard]] bool DescriptionOrValueShows(const TChunkInfo& info);
    [[nodiscard]] bool ValueShows(const TChunkInfo& info) {
        if (FText.Ascii())
            if (const std::optional<std::string_view> bytes = FDocument.FieldDecoder().TextBytes(info))
                return FText.In(*bytes);
        FShown.clear();
        FDocument.FieldDecoder().AppendValueText(FShown, info);
        return FText.In(FShown);
    }

    const TChunkDocument& FDocument;
    const TTextMatcher FText;
    const std::vector<bool> FDescriptions; // by description index; templates are matched per field
    TIdMap FIds;                           // ID -> 1 when it shows the text, 0 when not
    std::string FShown;                    // the text of one field, reused
};
