/*
 * Works out the byte ranges of chunks and fields and searches the chunk list by offset. Nest tells
 * whether the list is ordered well enough for LastChunkFrom, and its answer belongs in the nested
 * argument of ChunkWithHeaderAt, which otherwise looks through the whole list. Ends are exclusive
 * and stop at the largest 64-bit value.
 */
#include "ChunkOffsets.h"

#include "HeaderBytes.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

// Compares before adding, because a wrapped sum would put a span's end before its begin.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

} // namespace

TByteSpan ChunkSpan(const TRiffChunk& chunk, bool oddPadding) {
    // A chunk at 100 with 5 bytes walked and its pad byte present ends at 100 + 8 + 5 + 1 = 114.
    const std::uint64_t pad = oddPadding && !chunk.Unpadded() && (chunk.WalkSize() & 1) != 0 ? 1 : 0;
    return {chunk.Offset, SaturatingAdd(chunk.Offset, SaturatingAdd(8 + pad, chunk.WalkSize()))};
}

TByteSpan FieldSpan(const TChunkInfo& info) {
    return {info.Offset, SaturatingAdd(info.Offset, info.Size)};
}

TFieldsInChunk::TFieldsInChunk(const TRiffChunk& chunk, bool oddPadding)
    : FContainer(chunk.IsContainer()), FSpan(ChunkSpan(chunk, oddPadding)),
      FNextField(SaturatingAdd(FSpan.Begin, 8)) {}

bool TFieldsInChunk::Takes(const TChunkInfo& field) {
    // A refused field leaves FNextField alone, so the next one is measured from the last field
    // taken.
    if (FContainer || field.Size == 0 || field.Offset < FNextField || FieldSpan(field).End > FSpan.End)
        return false;
    FNextField = FieldSpan(field).End;
    return true;
}

bool TChunkOffsets::Nest(bool oddPadding) const {
    const TChunkList& chunks = Chunks();
    // The chunks that hold the current one: each with its span and where its next child may start.
    struct TOpen {
        TByteSpan Span;
        std::uint64_t NextChild;
    };
    std::vector<TOpen> open;
    std::uint64_t nextTopLevel = 0;
    for (const TRiffChunk& chunk : chunks) {
        // After the previous chunk, open holds its level plus one entries, so a chunk may go at
        // most one level deeper than the one before it.
        if (chunk.Level < 0 || static_cast<std::size_t>(chunk.Level) > open.size())
            return false;
        open.resize(static_cast<std::size_t>(chunk.Level));
        const TByteSpan span = ChunkSpan(chunk, oddPadding);
        // Refers into open, so it has to be updated before the push_back below, which may move the
        // entries.
        std::uint64_t& nextStart = open.empty() ? nextTopLevel : open.back().NextChild;
        if (span.Begin < nextStart || (!open.empty() && span.End > open.back().Span.End))
            return false;
        nextStart = span.End;
        open.push_back({span, SaturatingAdd(span.Begin, HeaderLength(chunk))});
    }
    return true;
}

std::optional<std::size_t> TChunkOffsets::LastChunkFrom(std::uint64_t offset) const {
    const TChunkList& chunks = Chunks();
    // Finds the first chunk starting past the offset; the one before it is the answer. With starts
    // 0, 12 and 40, offset 20 gives index 1.
    const auto after =
        std::upper_bound(chunks.begin(), chunks.end(), offset,
                         [](std::uint64_t at, const TRiffChunk& chunk) { return at < chunk.Offset; });
    if (after == chunks.begin())
        return std::nullopt;
    return static_cast<std::size_t>(after - chunks.begin()) - 1;
}

const TRiffChunk* TChunkOffsets::ChunkWithHeaderAt(std::uint64_t offset, bool nested) const {
    const TChunkList& chunks = Chunks();
    if (!nested)
        return ChunkWithHeaderIn(chunks, {offset, offset + 1});
    // Nested chunks start at rising offsets, and a header is at most 12 bytes: only the few chunks that
    // start in the 12 bytes up to Offset can hold it.
    const TRiffChunk* found = nullptr;
    // Walks towards the front and lets an earlier match replace a later one, so the first listed
    // chunk wins; index 0 ends the walk instead of wrapping.
    for (std::optional<std::size_t> index = LastChunkFrom(offset);
         index && chunks[*index].Offset + 12 > offset;
         index = *index > 0 ? std::optional<std::size_t>(*index - 1) : std::nullopt)
        if (offset < chunks[*index].Offset + HeaderLength(chunks[*index]))
            found = &chunks[*index];
    return found;
}
