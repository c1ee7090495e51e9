// The bytes of a reading that are payload: what no size write and no change of structure the program
// advises may alter. A size written there would be a header written over data, a pad byte put there
// would shift the samples after it.
//
// The payload of a reading is the data of every chunk that is no container (a ds64 chunk's too: only its
// own fields are written there), a container's sub-type (its four bytes, even where the container's size
// is smaller), and all the data of a container whose children are not listed. A chunk that holds samples or
// frames (SamplesChunk) claims more: the bytes its own size gives it inside its parent, where the reading
// ended it sooner at a header it found there (a "chunk" inside the samples, as four printable bytes in sound
// often make). A placeholder size claims nothing beyond what the reading read.
//
// Meant for a lenient reading, whose offsets rise and whose valid chunks lie inside their parents; spans
// are cut to the chunk's room (its parent's data, the file), so a damaged chunk whose size runs past its
// parent claims nothing of the chunks after it.
#pragma once

#include "ChunkList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

struct TPayloadSpan {
    std::size_t Chunk = 0;   // its index in the list
    std::uint64_t Start = 0; // the first payload byte
    std::uint64_t End = 0;   // one past the last
    bool Samples = false;    // the chunk holds samples or frames
    bool Claimed = false;    // the bytes its own size gives it past the data the reading read
};

// Whether the chunk holds samples or frames: a `data`, `SSND`, `BODY`, `smpl` or `sm24` chunk (by its
// ID alone, in whatever form), or any chunk inside a `movi` list (InsideMovi).
[[nodiscard]] bool SamplesChunk(const TRiffChunk& chunk, bool insideMovi);

// Calls Visit with each payload span of Chunks, in the order of the list; a chunk's claimed span comes
// right after its own data's.
void VisitPayloadSpans(const TChunkList& chunks, std::uint64_t fileSize,
                       const std::function<void(const TPayloadSpan&)>& visit);

// A write of Width bytes at Offset; a ds64 field may lie in the data of a ds64 chunk.
struct TPayloadWrite {
    std::uint64_t Offset = 0;
    std::uint8_t Width = 0;
    bool Ds64Field = false;
};

// Per write, the first payload span it lies in, in the order of Writes; nothing where it lies in none.
// One pass over the list, whatever the number of writes.
[[nodiscard]] std::vector<std::optional<TPayloadSpan>>
PayloadSpansWritten(const TChunkList& chunks, std::uint64_t fileSize,
                    const std::vector<TPayloadWrite>& writes);

// The first span of samples or frames (claimed or not) that a change of structure would alter: one
// that loses bytes to the removal of [At, End), or, for an insertion at At (End == At), one that At
// splits (for claimed samples, At at their start too: they follow the chunk's own). Chunks from Own on to the
// end of its subtree are left out: the chunk the user chose to delete.
[[nodiscard]] std::optional<TPayloadSpan> SamplesAltered(const TChunkList& chunks, std::uint64_t fileSize,
                                                         std::uint64_t at, std::uint64_t end,
                                                         std::optional<std::size_t> own = std::nullopt);
