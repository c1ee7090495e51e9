// The bytes a document's chunks and fields cover, and the chunk list's side of finding what an offset
// belongs to: while the chunks nest, they start in list order and a binary search finds the last one
// that starts at or before an offset. Which records a view shows below which chunk is the view's to say
// (src/app's TOffsetIndex holds these answers against the tree).
#pragma once

#include "ByteSpan.h"
#include "ChunkDocument.h"
#include "ChunkInfo.h"
#include "LibRiffChunks.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The bytes a chunk covers in the file: its header and the data the walk read, and the pad byte that
// follows odd data when chunks are padded and the pad byte is there.
[[nodiscard]] TByteSpan ChunkSpan(const TRiffChunk& chunk, bool oddPadding);
// The bytes a decoded field covers, up to the last offset for a field that would reach past it.
[[nodiscard]] TByteSpan FieldSpan(const TChunkInfo& info);

// Whether the fields shown below a chunk, offered one after another, each lie inside its data after the
// one before. A container's fields never do, nor a field of no bytes.
class TFieldsInChunk {
public:
    TFieldsInChunk(const TRiffChunk& chunk, bool oddPadding);
    // Whether Field lies inside the chunk's data, after the field offered before it.
    [[nodiscard]] bool Takes(const TChunkInfo& field);

private:
    bool FContainer;
    TByteSpan FSpan;
    std::uint64_t FNextField;
};

class TChunkOffsets {
public:
    explicit TChunkOffsets(const TChunkDocument& document) : FDocument(document) {}

    [[nodiscard]] const TChunkList& Chunks() const { return FDocument.Chunks(); }
    // Whether every chunk lies inside its parent after its older siblings (a file scanned with lenient
    // sizes, or a sound one), with the spans OddPadding gives. A strict scan of a broken file lists chunks
    // that run past their parent.
    [[nodiscard]] bool Nest(bool oddPadding) const;
    // The last chunk that starts at or before Offset, by a binary search: for a list that nests only.
    [[nodiscard]] std::optional<std::size_t> LastChunkFrom(std::uint64_t offset) const;
    // The first listed chunk whose header (ID, Size, and a container's SubID) holds Offset, or null: a
    // byte typed there changes the tree. A binary search when Nested, else a look at each.
    [[nodiscard]] const TRiffChunk* ChunkWithHeaderAt(std::uint64_t offset, bool nested) const;

private:
    const TChunkDocument& FDocument;
};
