// The sample counts a form keeps beside its chunk of samples: in a WAVE form a fact chunk's
// dwSampleLength and an RF64/BW64 ds64 chunk's sampleCount beside data, in an AIFF/AIFC form the COMM
// chunk's numSampleFrames beside SSND. A writer that never came back to set its sizes left these unset
// too (0, 0xFFFFFFFF; ffmpeg's AIFF, killed, leaves FORM, SSND and numSampleFrames at 0), or with the
// count of the same early header as its stale data size (sox, killed, leaves a fact that counts the
// frames of its placeholder data size). When the sample chunk's size is mended, such a count follows it:
// it is set to the frames the mended chunk holds.
//
// Only counts the bytes tell are judged: the data of a PCM or IEEE float format (tag 1 or 3, or
// extensible with either subformat), whose block align is channels * bytes per sample, holds data bytes /
// block align frames (a partial frame a cut left at the end is no frame). A compressed format's fact
// counts what only its decoder knows, and is left alone. So is a count that agrees with neither the old
// nor the new size: a writer may mean it (fewer frames than a padded last block holds), and nothing
// shows which it is. Nor does a 32-bit count follow into a value it cannot hold, nor a fact in an
// RF64/BW64 form from 0xFFFFFFFF, which there says that the ds64 holds the count.
//
// An SSND holds its offset and blockSize fields and then Offset bytes before its first frame. Its frames
// are judged only in an AIFF, or an AIFC whose compressionType names uncompressed samples (NONE, sowt,
// twos, raw , in24, in32, fl32/FL32, fl64/FL64) and whose sampleSize is the width that type stores: the
// frame is then numChannels * ceil(sampleSize / 8) bytes, as Python's aifc counts it and ffmpeg decodes
// it, where a type of a fixed width with another sampleSize would be counted one way by one decoder and
// another way by the next. Another compression's count is its decoder's to know, and is left alone.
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
    Comm, // numSampleFrames, the 4 bytes of a COMM chunk's data after numChannels
};

// A sample count of a WAVE or AIFF/AIFC form and what it counts.
struct TSampleCount {
    TCountField Field = TCountField::Fact;
    std::uint32_t Chunk = 0; // the fact, ds64 or COMM chunk, as an index in the chunk list
    std::uint32_t Data = 0;  // the form's data or SSND chunk, as an index in the chunk list
    std::uint64_t FieldOffset = 0;
    std::uint8_t Width = 0; // in bytes: 4 for fact and COMM, 8 for ds64
    std::uint64_t Value = 0;
    std::uint32_t FrameBytes = 0; // the block align of the form's fmt chunk, or a COMM's frame
    std::uint64_t LeadBytes = 0;  // of the data chunk's data before its first frame (SSND's fields)
    bool Ds64Form = false;        // the form is an RF64 or BW64 form
    // The data size the data chunk's size field holds (its header's Size, or the ds64 dataSize that its
    // 0xFFFFFFFF stands for), as the size mend reads it; none when no size mend would take it.
    std::optional<std::uint64_t> OldDataSize;
};

inline constexpr std::uint64_t DS64_SAMPLE_COUNT_AT = 24; // from the ds64 chunk's header

// The counts of the top-level WAVE forms of Chunks (their first fmt, fact, ds64 and data chunks) and
// AIFF/AIFC forms (their first COMM and SSND chunks, read big-endian only, as every AIFF is) whose frames
// the bytes tell, read through File in the given byte order, in the order of their fields. Linear in the
// number of chunks; reads a few bytes per form.
[[nodiscard]] std::vector<TSampleCount> FindSampleCounts(const TChunkList& chunks, TBinaryFile& file,
                                                         bool bigEndian, std::uint64_t fileSize);

// The whole frames that Count's data chunk holds with DataSize bytes of data.
[[nodiscard]] std::uint64_t FramesOf(const TSampleCount& count, std::uint64_t dataSize);

// Whether Count, when its data chunk's size goes from OldDataSize bytes to NewDataSize, is set to the
// frames of the new size: it is not already, and is a placeholder or the frames of the old size.
[[nodiscard]] bool CountFollows(const TSampleCount& count, std::uint64_t oldDataSize,
                                std::uint64_t newDataSize);

// Appends to Problems the counts of a lenient reading (Chunks) that would follow a data chunk read with
// another size than its field's: FactSampleCount, Ds64SampleCount and CommSampleFrames, at the count's
// field.
void AddSampleCountProblems(const TChunkList& chunks, TBinaryFile& file, bool bigEndian,
                            std::uint64_t fileSize, std::vector<TChunkProblem>& problems);
