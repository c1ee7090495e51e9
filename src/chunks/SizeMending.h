// Mending the sizes of a file that was cut short, written by a tool that could not seek back, or given
// a wrong size: the size fields that make the file read, strictly, as a lenient scan reads it.
//
// The proposals follow the repair reading of a lenient scan (TRiffChunkReader with FLenientSizes on):
// each valid chunk that scan read with another size than its header's gets that size: a placeholder or a
// size past the parent the bytes up to the parent's end, a size that ends where no chunk starts the
// bytes up to the next header, a container whose children run past it the bytes that hold them, the
// sample chunk a main form ends with, continued by samples after the form, the bytes to the file's end
// (and the form with it). Chunks the scan read by their own size need nothing, so a sound file gets no
// proposal; nor do top-level chunks after the main form (trailing bytes are reported, never mended),
// chunks whose ID (or a container's SubID) is not printable (their "header" may be any bytes), or a
// missing pad byte (a size cannot add it).
// An index chunk that the file cuts short (IndexChunks.h) is left out too: shortened to its entries left,
// it reads as whole, and players trust it and lose the frames after them. So are the sizes of the
// containers around it: ended inside it, they let ffmpeg read its entries as frames and samples. Deleting
// the index (StructureEdits.h) sets them.
//
// Where the size goes:
// - the 32-bit Size of the chunk's header, in the reader's byte order. A header cannot hold a size
//   above 0xFFFFFFFE (0xFFFFFFFF reads as a placeholder), so a chunk that would need more is left out,
//   as a RIFF/WAVE form and data chunk whose sizes wrapped past 4 GiB are.
// - inside a top-level RF64 or BW64 form whose first child is a ds64 chunk, a Size of 0xFFFFFFFF stands
//   for a ds64 field: that 64-bit field is mended instead, in the reader's byte order (riffSize for the
//   form, dataSize for "data", the table entry for another ID; a chunk without an entry gets its header
//   mended). Besides a valid ds64 this takes one whose sizes run past the end of the file, as a file cut
//   after it was finished holds: those stale sizes are what needs mending. The scanner ignores such a
//   ds64 and reads the form's 0xFFFFFFFF sizes as placeholders, so of its fields only those that run past
//   their chunk's parent are mended; one that fits may be right (a data chunk before a cut list), and
//   once the others are mended a new scan reads by it and shows what is left to mend. A ds64 too short
//   for its fields or with a table count past its chunk is left alone.
//
// A sample count follows the mended size of its form's chunk of samples (SampleCounts.h): a WAVE fact
// chunk's dwSampleLength or an RF64/BW64 ds64 chunk's sampleCount beside data, an AIFF/AIFC COMM chunk's
// numSampleFrames beside SSND, that was a placeholder or counted the frames of the old size is set to
// the frames of the new one, as a mend of its own (Target SampleCount, its chunk the fact, ds64 or COMM
// chunk, its sizes counts of frames). It is proven with the size mends, and its proof reads the count
// back and counts the sample chunk's frames in the mended reading. A count whose sample chunk's size is
// left out is left out too.
//
// A mend is proven before it is proposed: its bytes are laid over the file in memory and the file is
// read again with the sizes exactly as the fields then hold them (FExactSizes). The mend stands only when
// that reading lists every chunk the lenient scan listed where the lenient scan read it, with the size it
// read it with, puts the mend's field in a header (or ds64 chunk) of a chunk of that reading, and finds
// none of the size faults of the mended chunks left. Mends that fail are left out, each with the reason.
//
// Typical use, also in the window: plan from a lenient scan, show the mends and what is left out, and
// on confirmation write the mends with WriteSizeMends (src/app/MendWrites.h), which puts each field only
// where the file still holds EncodeOldSize's bytes.
#pragma once

#include "ChunkProblems.h"
#include "LibRiffChunks.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::uint8_t HEADER_SIZE_WIDTH = 4;
inline constexpr std::uint8_t DS64_SIZE_WIDTH = 8;
// The largest size a 32-bit header can take: one more is the streaming placeholder.
inline constexpr std::uint64_t LARGEST_HEADER_SIZE = 0xFFFFFFFE;

// A size field of the file and the value it holds.
struct TSizeField {
    std::uint64_t Offset;
    std::uint8_t Width;
    std::uint64_t Value;
};
// The ds64 field that stands for a Size of 0xFFFFFFFF of Chunk, inside the form of Ds64: riffSize for the
// form, dataSize for "data", else the table's entry for its ID; nothing without an entry.
[[nodiscard]] std::optional<TSizeField> Ds64FieldOf(const TDs64& ds64, const TRiffChunk& chunk);

// What a mend writes: a chunk's size, or a sample count that follows the size of its data chunk.
enum class TMendTarget : std::uint8_t { Size, SampleCount };

struct TSizeMend {
    std::size_t ChunkIndex = 0;    // in the reader's FChunks
    std::uint64_t ChunkOffset = 0; // of the chunk's header
    char ID[4] = {};
    std::uint64_t OldSize = 0;     // as the field holds it: the header's Size or the ds64 value
    std::uint64_t NewSize = 0;     // the bytes left in the chunk's parent after its header
    std::uint64_t FieldOffset = 0; // where the size field lies in the file
    std::uint8_t FieldWidth = 0;   // HEADER_SIZE_WIDTH or DS64_SIZE_WIDTH
    TMendTarget Target = TMendTarget::Size;
};

// What the mend's field holds, as the user is told: "size" or "sample count".
[[nodiscard]] const char* MendedFieldName(const TSizeMend& mend);

// A size the repair reading calls for that is not proposed, and why ("a 32-bit size cannot hold it", "a
// strict reading after it would not list [data] at 0x0000002c", ...).
struct TLeftOutMend {
    TSizeMend Mend;
    std::string Reason;
};

struct TMendPlan {
    std::vector<TSizeMend> Mends;      // proven, in the order of FChunks
    std::vector<TLeftOutMend> LeftOut; // in the order of FChunks
};

// The mends of the file as Reader last scanned it (its FChunks, FFileSize, FOddPadding, Ds64Tables()).
// Meant for a lenient scan: a strict one reads every size from its header and proposes nothing. The
// proof reads the file once more, and again per mend when the mends do not pass together (then at most
// MAX_MENDS_PROVEN_ONE_BY_ONE of them are tried one by one; the others are left out).
[[nodiscard]] TMendPlan PlanSizeMends(const TRiffChunkReader& reader);
inline constexpr std::size_t MAX_MENDS_PROVEN_ONE_BY_ONE = 32;
// The proven mends of PlanSizeMends.
[[nodiscard]] std::vector<TSizeMend> ProposeSizeMends(const TRiffChunkReader& reader);
// The mend, proposed or left out, that Problem's Expected value stands for: the mend of its chunk, or
// for a ds64 fault the mend of the ds64 field at its offset. Null when the plan has none.
[[nodiscard]] const TSizeMend* MendFor(const TMendPlan& plan, const TChunkProblem& problem);
[[nodiscard]] const TLeftOutMend* LeftOutFor(const TMendPlan& plan, const TChunkProblem& problem);
// Why the plan leaves out the size that Problem says a field should hold; null when Problem is no such
// size fault or the plan writes that size.
[[nodiscard]] const std::string* NotMendedReason(const TMendPlan& plan, const TChunkProblem& problem);
// ProblemText, and for a size the plan (when given) leaves out "; not mended: " and the reason: so every
// "should be" without that note is what the mend writes.
[[nodiscard]] std::string PlannedProblemText(const TChunkProblem& problem, const TMendPlan* plan);
// Text with that note added, for a caller that words the problem otherwise (the panel's column).
[[nodiscard]] std::string WithNotMendedNote(std::string text, const TChunkProblem& problem,
                                            const TMendPlan* plan);

// The bytes the mend writes (its NewSize) and the bytes the file holds before it (its OldSize), FieldWidth
// of them in file order, most significant first when BigEndian is set.
[[nodiscard]] std::vector<std::uint8_t> EncodeSizeMend(const TSizeMend& mend, bool bigEndian);
[[nodiscard]] std::vector<std::uint8_t> EncodeOldSize(const TSizeMend& mend, bool bigEndian);
