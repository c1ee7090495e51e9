// A RIFF/WAVE over 4 GiB whose 32-bit sizes wrapped turned into RF64 (its true sizes in a ds64 chunk),
// and an RF64 or BW64 WAVE whose sizes all fit in 32 bits turned back into RIFF. The plan says which
// bytes change; the write goes in place when no byte moves (a JUNK chunk after WAVE holds the ds64
// chunk, or the ds64 chunk becomes a JUNK chunk), else through the safe save with ds64 inserted. Every
// write is read back and proven; the tool and the window share all of it.
#pragma once

#include "ChunkProblems.h"
#include "KsFile.h"
#include "KsFileSplice.h"
#include "LibRiffChunks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class TRf64Way : std::uint8_t {
    ToRf64,
    ToRiff,
};

// A chunk as a scan of the converted file must list it.
struct TConvertedChunk {
    std::uint64_t Offset = 0;
    std::string Id;
    std::uint64_t Size = 0; // the size it is walked with, from its header or ds64

    bool operator==(const TConvertedChunk&) const = default;
};

struct TRf64Conversion {
    TRf64Way Way = TRf64Way::ToRf64;
    std::string SourceForm;        // the form's ID before the conversion: RIFF, RF64 or BW64
    std::uint64_t RiffSize = 0;    // the form's true size once converted
    std::uint64_t DataOffset = 0;  // of the data chunk's header, in the converted file
    std::uint64_t DataSize = 0;    // of its samples, which no conversion changes
    std::uint64_t SourceData = 0;  // where those samples start in the file converted
    std::uint64_t SampleCount = 0; // frames of the block align of 'fmt '
    // The JUNK chunk that ds64 takes the place of (ToRf64), or the ds64 chunk that becomes JUNK (ToRiff),
    // at RoomOffset; a size of 0 for ds64 inserted.
    std::uint64_t RoomOffset = 0;
    std::uint64_t RoomSize = 0;
    // The bytes that change, in the order an in-place write makes them: the form's ID last, so that a
    // write cut short leaves the file read as the form it was. An empty Expected inserts Replacement.
    std::vector<TByteReplacement> Changes;
    // Other chunks whose 32-bit size ToRiff writes (those a ds64 table gave), for the plan's lines.
    std::vector<TConvertedChunk> Resized;
    std::uint64_t SourceSize = 0; // of the file converted
    std::vector<TConvertedChunk> Result;

    // No byte moves: only headers change.
    [[nodiscard]] bool InPlace() const;
    // The bytes the copy inserts (the ds64 chunk of a conversion by copy), 0 in place.
    [[nodiscard]] std::uint64_t Inserted() const;
    // The room left after ds64 in the JUNK chunk it takes the place of stays a smaller JUNK chunk.
    [[nodiscard]] bool SplitsRoom() const;
};

struct TRf64Planning {
    std::optional<TRf64Conversion> Conversion;
    std::string Refusal; // why there is none, to follow the file's name
};

// The conversion of the file Scanned read (a lenient scan: a wrapped size is read with its true value)
// into RF64: in place when a JUNK chunk of 28 bytes or more stands right after WAVE, else by copy.
[[nodiscard]] TRf64Planning PlanToRf64(const TRiffChunkReader& scanned);
// The conversion of an RF64 or BW64 WAVE that Scanned read into RIFF, in place: refused when a size does
// not fit in 32 bits or a size reads otherwise than its header or ds64 gives it.
[[nodiscard]] TRf64Planning PlanToRiff(const TRiffChunkReader& scanned);
// The note the window lists beside a lenient scan's problems when PlanToRiff would plan a conversion:
// nothing is wrong with such a file, so the check never reports it.
[[nodiscard]] std::optional<TChunkProblem> RiffConversionOffer(const TRiffChunkReader& scanned);

// The plan as the tool prints it and the window asks about it, one line each, "\n" after each.
[[nodiscard]] std::string Rf64ConversionText(const TRf64Conversion& conversion);

// Whether the file at Path reads (with Scanned's definitions, leniently) as the conversion's Result
// says, its samples byte-identical to those of the file converted when Path is a copy.
[[nodiscard]] bool ReadsAsConverted(const TRiffChunkReader& scanned, const TRf64Conversion& conversion,
                                    const std::string& path);

enum class TRf64WriteOutcome : std::uint8_t {
    Written,
    WriteFailed,    // a change could not be written: those written before it are put back
    NotAsConverted, // the file did not read back as planned: every change is put back
};

struct TRf64WriteResult {
    TRf64WriteOutcome Outcome = TRf64WriteOutcome::WriteFailed;
    std::uint64_t Offset = 0;                       // WriteFailed: where the write failed
    TReplaceResult Result = TReplaceResult::Failed; // WriteFailed: what became of that write
    bool Restored = true; // false when a failure's old bytes could not all be put back
    // The changes that reached the file (put back after a failure): none leaves its times as they were.
    std::size_t Written = 0;
};

// Writes an in-place conversion into the file Scanned read and reads it back; on any failure the old
// bytes are put back (Restored tells whether they all were), so the file is as it was.
[[nodiscard]] TRf64WriteResult WriteConversionInPlace(const TRiffChunkReader& scanned,
                                                      const TRf64Conversion& conversion);

// Writes the converted file through the safe save: over the file Scanned read (a new version beside it,
// read back by ReadsAsConverted, renamed over it), or to OutputFile, the file then left as it is.
[[nodiscard]] TSpliceResult WriteConversionCopy(const TRiffChunkReader& scanned,
                                                const TRf64Conversion& conversion,
                                                const std::string& outputFile, TSpliceOptions options);
