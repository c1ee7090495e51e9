/*
 * Walks a chunk list once, turns it into half-open byte ranges of payload, and answers from them
 * which planned writes or structure changes would touch payload. VisitPayloadSpans does the walk
 * and hands each range to a callback; PayloadSpansWritten and SamplesAltered are callbacks over it
 * that keep the first match. The walk relies on each container coming before its children in the
 * list, with Level telling the nesting.
 */
#include "PayloadSpans.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::uint64_t SUB_ID_BYTES = 4;
// Bound on TPayloadWrite::Width, which is a uint8_t; widening that field means changing this too,
// or long writes before a span are missed.
constexpr std::uint64_t WIDEST_WRITE = std::numeric_limits<std::uint8_t>::max();

struct TOpenContainer {
    std::int32_t Level;
    std::uint64_t End; // its data end, cut to its own room
    bool Movi;         // a movi list, or inside one
};

} // namespace

bool SamplesChunk(const TRiffChunk& chunk, bool insideMovi) {
    if (chunk.IsContainer())
        return insideMovi || (chunk.Skip() && HasId(chunk.SubID, "movi"));
    return insideMovi || HasId(chunk.ID, "data") || HasId(chunk.ID, "SSND") || HasId(chunk.ID, "BODY") ||
           HasId(chunk.ID, "smpl") || HasId(chunk.ID, "sm24");
}

void VisitPayloadSpans(const TChunkList& chunks, std::uint64_t fileSize,
                       const std::function<void(const TPayloadSpan&)>& visit) {
    std::vector<TOpenContainer> open;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TRiffChunk& chunk = chunks[index];
        // Containers at this chunk's level or deeper have ended, so what stays on top is its
        // parent.
        while (!open.empty() && open.back().Level >= chunk.Level)
            open.pop_back();
        const std::uint64_t room = open.empty() ? fileSize : open.back().End;
        const bool insideMovi = !open.empty() && open.back().Movi;
        const std::uint64_t start = chunk.Offset + CHUNK_HEADER_BYTES;
        const std::uint64_t dataEnd = std::min(start + chunk.WalkSize(), room);
        TPayloadSpan span{index, start, dataEnd, SamplesChunk(chunk, insideMovi), false};
        // A container's sub-type is read from the four bytes after its size, whatever that size says.
        const std::uint64_t subIdEnd = std::min(start + SUB_ID_BYTES, room);
        if (chunk.IsContainer())
            span.End = std::max(span.End, subIdEnd);
        // Listed children bring their own spans, so only the sub-type counts here. The children
        // are still cut to dataEnd, not to the sub-type's end.
        if (chunk.IsContainer() && !chunk.Skip()) {
            span.End = subIdEnd;
            const bool movi = insideMovi || (chunk.IsValid() && HasId(chunk.SubID, "movi"));
            open.push_back({chunk.Level, dataEnd, movi});
        }
        if (span.Start < span.End)
            visit(span);
        if (!span.Samples || chunk.IsContainer() || chunk.SizeSource() == TSizeSource::Placeholder)
            continue;
        // Where its own size ends, inside its room: the samples it claims past a header found among them.
        const std::uint64_t claimEnd = std::min(start + chunks.LongSize(chunk), room);
        // With data from 44, 100 bytes read and an own size of 1000 in a parent ending at 2000,
        // the spans are 44 to 144 and, claimed, 144 to 1044.
        if (claimEnd > dataEnd)
            visit({index, dataEnd, claimEnd, true, true});
    }
}

std::vector<std::optional<TPayloadSpan>> PayloadSpansWritten(const TChunkList& chunks, std::uint64_t fileSize,
                                                             const std::vector<TPayloadWrite>& writes) {
    // Indexes are sorted, not the writes, so hits keeps the caller's order.
    std::vector<std::size_t> byOffset(writes.size());
    for (std::size_t i = 0; i < writes.size(); ++i)
        byOffset[i] = i;
    std::sort(byOffset.begin(), byOffset.end(),
              [&](std::size_t a, std::size_t b) { return writes[a].Offset < writes[b].Offset; });
    std::vector<std::optional<TPayloadSpan>> hits(writes.size());
    VisitPayloadSpans(chunks, fileSize, [&](const TPayloadSpan& span) {
        // A write that reaches into the span starts less than the widest write before it.
        const std::uint64_t from = span.Start > WIDEST_WRITE ? span.Start - WIDEST_WRITE : 0;
        const auto first =
            std::lower_bound(byOffset.begin(), byOffset.end(), from,
                             [&](std::size_t w, std::uint64_t o) { return writes[w].Offset < o; });
        for (auto at = first; at != byOffset.end() && writes[*at].Offset < span.End; ++at) {
            const TPayloadWrite& write = writes[*at];
            // A write of 4 bytes at 996 ends where a span from 1000 starts and misses it; one of 8
            // bytes hits. A write already hit keeps its earlier span.
            if (write.Offset + write.Width <= span.Start || hits[*at])
                continue;
            if (write.Ds64Field && !span.Claimed && HasId(chunks[span.Chunk].ID, "ds64"))
                continue;
            hits[*at] = span;
        }
    });
    return hits;
}

std::optional<TPayloadSpan> SamplesAltered(const TChunkList& chunks, std::uint64_t fileSize, std::uint64_t at,
                                           std::uint64_t end, std::optional<std::size_t> own) {
    // Stays 0 without Own. Otherwise the subtree is the run of deeper chunks right after it.
    std::size_t ownEnd = 0;
    if (own) {
        ownEnd = *own + 1;
        while (ownEnd < chunks.size() && chunks[ownEnd].Level > chunks[*own].Level)
            ++ownEnd;
    }
    std::optional<TPayloadSpan> altered;
    VisitPayloadSpans(chunks, fileSize, [&](const TPayloadSpan& span) {
        if (altered || !span.Samples || (own && span.Chunk >= *own && span.Chunk < ownEnd))
            return;
        // An insertion at the start of claimed samples still puts a byte between them and the chunk's own.
        const std::uint64_t stream =
            span.Claimed ? chunks[span.Chunk].Offset + CHUNK_HEADER_BYTES : span.Start;
        // Removal tests for overlap. Insertion is strict at both ends: at 144, between own data 44
        // to 144 and claimed 144 to 1044, only the claimed span matches, as its stream starts at
        // 44.
        const bool touched = end > at ? span.Start < end && at < span.End : stream < at && at < span.End;
        if (touched)
            altered = span;
    });
    return altered;
}
