// Mending the sizes of a file that was cut short or written by a tool that could not seek back: the
// size fields that make each form and the last chunk of every level end where the bytes really end.
//
// The proposals follow the structure of a lenient scan (TRiffChunkReader with FLenientSizes on): such a
// scan reads a truncated or placeholder-sized chunk to its parent's end, so it is the last chunk of its
// level. Per level, only its last chunk is mended, to the bytes left in its parent: the form (or any
// last top-level chunk) to the end of the file, a chunk inside a container to the container's end, as
// mended. A chunk whose size already reaches its parent's end, or leaves exactly one pad byte before it
// with odd padding on, needs nothing; so a sound file gets no proposal.
//
// Where the size goes:
// - the 32-bit Size of the chunk's header, in the reader's byte order. A header cannot hold a size
//   above 0xFFFFFFFE (0xFFFFFFFF reads as a placeholder), so a chunk that would need more gets no
//   proposal: its header is left as it is, and the chunks inside it are still mended.
// - inside a top-level RF64 or BW64 form whose first child is a ds64 chunk, a Size of 0xFFFFFFFF stands
//   for a ds64 field: that 64-bit field is mended instead, in the reader's byte order (riffSize for the
//   form, dataSize for "data", the table entry for another ID; a chunk without an entry gets its header
//   mended). Besides a valid ds64 this takes one whose sizes run past the end of the file, as a file cut
//   after it was finished holds: those stale sizes are what needs mending. The scanner ignores such a
//   ds64 and reads the form's 0xFFFFFFFF sizes as placeholders, so of its fields only those that run past
//   their chunk's parent are mended; one that fits may be right (a data chunk before a cut list), and
//   once the others are mended a new scan reads by it and shows what is left to mend. A ds64 too short
//   for its fields or with a table count past its chunk is left alone.
// - chunks whose ID (or a container's SubID) is not printable are never mended: their "header" may be
//   any bytes, such as samples read after a size that was too small.
//
// Typical use, also in the window: propose from the scan the window shows, show the list, and on
// confirmation write it with WriteSizeMends (src/app/MendWrites.h), which puts each field only where the
// file still holds EncodeOldSize's bytes.
#pragma once

#include "LibRiffChunks.h"

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr std::uint8_t HEADER_SIZE_WIDTH = 4;
inline constexpr std::uint8_t DS64_SIZE_WIDTH = 8;
// The largest size a 32-bit header can take: one more is the streaming placeholder.
inline constexpr std::uint64_t LARGEST_HEADER_SIZE = 0xFFFFFFFE;

struct TSizeMend {
    std::size_t ChunkIndex = 0;    // in the reader's FChunks
    std::uint64_t ChunkOffset = 0; // of the chunk's header
    char ID[4] = {};
    std::uint64_t OldSize = 0;     // as the field holds it: the header's Size or the ds64 value
    std::uint64_t NewSize = 0;     // the bytes left in the chunk's parent after its header
    std::uint64_t FieldOffset = 0; // where the size field lies in the file
    std::uint8_t FieldWidth = 0;   // HEADER_SIZE_WIDTH or DS64_SIZE_WIDTH
};

// The mends of the file as Reader last scanned it (its FChunks, FFileSize, FOddPadding, Ds64Tables()), in
// the order of FChunks; empty when nothing needs mending. Meant for a lenient scan: a strict one does not
// list a chunk whose size runs past the file, so its level is not mended. Linear in the number of chunks.
[[nodiscard]] std::vector<TSizeMend> ProposeSizeMends(const TRiffChunkReader& reader);

// The bytes the mend writes (its NewSize) and the bytes the file holds before it (its OldSize), FieldWidth
// of them in file order, most significant first when BigEndian is set.
[[nodiscard]] std::vector<std::uint8_t> EncodeSizeMend(const TSizeMend& mend, bool bigEndian);
[[nodiscard]] std::vector<std::uint8_t> EncodeOldSize(const TSizeMend& mend, bool bigEndian);
