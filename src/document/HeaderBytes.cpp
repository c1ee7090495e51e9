#include "HeaderBytes.h"

#include <algorithm>

const TRiffChunk* ChunkWithHeaderIn(const TChunkList& chunks, TByteSpan span) {
    // Every record is looked at, since a strict scan of a broken file lists chunks out of offset order: a
    // few milliseconds per million chunks, once for each byte typed.
    const auto found = std::find_if(chunks.begin(), chunks.end(), [span](const TRiffChunk& chunk) {
        return chunk.Offset < span.End && span.Begin < chunk.Offset + HeaderLength(chunk);
    });
    return found == chunks.end() ? nullptr : &*found;
}

bool ScanDependsOn(const TRiffChunkReader& reader, TByteSpan span) {
    return reader.FLenientSizes || ChunkWithHeaderIn(reader.FChunks, span) != nullptr;
}
