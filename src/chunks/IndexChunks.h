// The index chunks of AVI files: idx1, and OpenDML's super index indx and standard indexes ix00, ix01,
// ... Their entries point at frames, so a player trusts them; one that the file cuts short holds only the
// first entries, and a player that trusts it loses the frames after them.
#pragma once

#include "ChunkList.h"

#include <cstdint>

[[nodiscard]] inline bool IsIndexId(const char (&id)[4]) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return HasId(id, "idx1") || HasId(id, "indx") ||
           (id[0] == 'i' && id[1] == 'x' && digit(id[2]) && digit(id[3]));
}

// Whether an index chunk's header size runs past the end of a file of FileSize bytes.
[[nodiscard]] inline bool RunsPastFile(const TRiffChunk& chunk, std::uint64_t fileSize) {
    return chunk.Offset + 8 + chunk.Size > fileSize;
}

// An index chunk that the file cuts short, which a lenient reading read to what the file still holds.
[[nodiscard]] inline bool IsCutIndex(const TRiffChunk& chunk, std::uint64_t fileSize) {
    return chunk.SizeSource() == TSizeSource::Truncated && IsIndexId(chunk.ID) &&
           RunsPastFile(chunk, fileSize);
}
