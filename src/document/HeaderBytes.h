// Which bytes the scan reads the chunks' sizes and names from: a write there changes the tree, which only
// a rescan shows; a write anywhere else changes at most the fields decoded there.
#pragma once

#include "ByteSpan.h"
#include "LibRiffChunks.h"

// The first listed chunk whose header (ID, Size, and a container's SubID) shares a byte with Span, or
// null.
[[nodiscard]] const TRiffChunk* ChunkWithHeaderIn(const TChunkList& chunks, TByteSpan span);

// Whether a change of Span's bytes may change what the last scan listed: they hold a chunk's header, or
// the scan read sizes leniently, which judges them by what the bytes around look like (a header where a
// chunk ends, a ds64 chunk, a missing pad byte).
[[nodiscard]] bool ScanDependsOn(const TRiffChunkReader& reader, TByteSpan span);
