// The sample counts a WAVE form keeps beside its data chunk: a fact chunk's dwSampleLength and an
// RF64/BW64 ds64 chunk's sampleCount. A writer that never came back to set its sizes left these unset
// too (0, 0xFFFFFFFF), or with the count of the same early header as its stale data size (sox, killed,
// leaves a fact that counts the frames of its placeholder data size). When the data chunk's size is
// mended, such a count follows it: it is set to the frames the mended data holds.
//
// Only counts the bytes tell are judged: the data of a PCM or IEEE float format (tag 1 or 3, or
// extensible with either subformat), whose block align is channels * bytes per sample, holds data bytes /
// block align frames (a partial frame a cut left at the end is no frame). A compressed format's fact
// counts what only its decoder knows, and is left alone. So is a count that agrees with neither the old
// nor the new size: a writer may mean it (fewer frames than a padded last block holds), and nothing
// shows which it is. Nor does a fact follow into a value its 32 bits cannot hold, nor in an RF64/BW64
// form from 0xFFFFFFFF, which there says that the ds64 holds the count.
#pragma once

#include "ChunkList.h"
#include "ChunkProblems.h"
#include "KsFile.h"

#include <cstdint>
#include <optional>
#include <vector>

enum class TCountField : std::uint8_t {
    Fact, // dwSampleLength, the first 4 bytes of a fact chunk's data
    Ds64, // sampleCount, the third 8-byte field of a ds64 chunk's data
};

// A sample count of a WAVE form and what it counts.
struct TSampleCount {
    TCountField Field = TCountField::Fact;
    std::uint32_t Chunk = 0; // the fact or ds64 chunk, as an index in the chunk list
    std::uint32_t Data = 0;  // the form's data chunk, as an index in the chunk list
    std::uint64_t FieldOffset = 0;
    std::uint8_t Width = 0; // in bytes: 4 for fact, 8 for ds64
    std::uint64_t Value = 0;
    std::uint32_t FrameBytes = 0; // the block align of the form's fmt chunk
    bool Ds64Form = false;        // the form is an RF64 or BW64 form
    // The data size the data chunk's size field holds (its header's Size, or the ds64 dataSize that its
    // 0xFFFFFFFF stands for), as the size mend reads it; none when no size mend would take it.
    std::optional<std::uint64_t> OldDataSize;
};

inline constexpr std::uint64_t DS64_SAMPLE_COUNT_AT = 24; // from the ds64 chunk's header

// The counts of the top-level WAVE forms of Chunks (their first fmt, fact, ds64 and data chunks) whose
// frames the bytes tell, read through File in the given byte order, in the order of their fields.
// Linear in the number of chunks; reads a few bytes per form.
[[nodiscard]] std::vector<TSampleCount> FindSampleCounts(const TChunkList& chunks, TBinaryFile& file,
                                                         bool bigEndian, std::uint64_t fileSize);

// Whether Count, when its data chunk's size goes from OldDataSize bytes to NewDataSize, is set to the
// frames of the new size: it is not already, and is a placeholder or the frames of the old size.
[[nodiscard]] bool CountFollows(const TSampleCount& count, std::uint64_t oldDataSize,
                                std::uint64_t newDataSize);

// Appends to Problems the counts of a lenient reading (Chunks) that would follow a data chunk read with
// another size than its field's: FactSampleCount and Ds64SampleCount, at the count's field.
void AddSampleCountProblems(const TChunkList& chunks, TBinaryFile& file, bool bigEndian,
                            std::uint64_t fileSize, std::vector<TChunkProblem>& problems);
