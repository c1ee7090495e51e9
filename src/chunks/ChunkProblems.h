// What is wrong with a scanned file: sizes that do not fit the file or the chunk around them, pad bytes
// missing or not zero, IDs with unprintable bytes, data after the main form, faulty ds64 chunks of
// RF64/BW64 forms, WAVE format fields that contradict each other, AVI index entries that point outside
// the movi list, and what a form needs and lacks.
//
// The check works from the chunk list of the reader's last scan, lenient or strict, in the reader's byte
// order and padding, and reads the few bytes it judges (pad bytes, fmt fields, ds64 and idx1 chunks)
// through one open of the file. A problem is a small record; its text is made only when it is shown,
// since a crafted file may have a million problems.
//
// Typical use (the dump tool's --check, the window's Problems panel):
//     for (const TChunkProblem& problem : FindChunkProblems(reader))
//         show(problem.Offset, IdText(problem.ID), ProblemText(problem));
#pragma once

#include "LibRiffChunks.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Per kind: where Offset points, what Found holds, and Expected when it is known. "Room" is what is left
// for a chunk's data between the end of its header and the end of its parent (or of the file).
enum class TProblemKind : std::uint8_t {
    // The main form (the first top-level chunk, a container) does not end where the file ends: its size
    // is not the file size minus 8. At the chunk; Found its size; Expected the file size minus 8. Not
    // judged for a file of several forms of the same ID (an OpenDML AVI's RIFF AVIX forms), nor for an
    // RF64/BW64 form whose size lives in its ds64. After a lenient scan only a form read with another
    // size than its own is judged, and Expected is the size it was read with: the size that holds its
    // children, or reaches the end of the file. Bytes after a form that holds its children are told as
    // trailing chunks or unlisted bytes, not as a fault of its size.
    FormSize,
    // The size runs past the end of the chunk's parent. At the chunk; Found its size; Expected the room.
    // A strict scan does not list a chunk whose size exceeds the whole file: its header, where its
    // level's walk ended, is judged instead, and the problem names no Chunk.
    PastParent,
    // The size runs past the end of the file. As PastParent.
    PastFile,
    // A streaming placeholder (0xFFFFFFFF, or 0 before bytes that form no chunk) that a lenient scan read
    // to its parent's end. At the chunk; Found the header's size; Expected the bytes read.
    PlaceholderSize,
    // An odd size, padding on, and the pad byte would lie at or past the end of the parent or file. At
    // the chunk (the offset that Add Pad Byte takes), or after a strict scan at the position of the
    // missing byte; Found the chunk's size.
    MissingPad,
    // An odd size, padding on, and the next chunk starts right after the data, where the pad byte
    // belongs (only a lenient scan reads such a chunk without it). At the chunk; Found its size.
    NoPadBeforeNext,
    // A size that ends where no chunk header starts, inside the parent, while one starts further on: a
    // lenient scan read the chunk up to it. At the chunk; Found its size; Expected the bytes up to the
    // next header.
    SizeMissesNext,
    // A container (other than the main form, which is told by FormSize) whose children run past its
    // size and land where a chunk or the file starts or ends. At the chunk; Found its size; Expected
    // the bytes that hold them.
    ContainerTooShort,
    // The pad byte after an odd size is not zero. At the pad byte; Found its value.
    NonZeroPad,
    // A top-level chunk after the main form (trailing data). At the chunk; Found its size.
    TrailingChunk,
    // Bytes after the last chunk of a container, or of the file, that form no chunk. At the first such
    // byte; ID its first four bytes; Chunk the container (none at the top level); Found the byte count.
    UnlistedBytes,
    // A top-level RF64/BW64 form whose first child is not a ds64 chunk. At the form; Found 0.
    Ds64Missing,
    // A ds64 chunk too short for its three sizes and table length. At the chunk; Found the bytes it
    // holds. The ds64 kinds name the ds64 chunk as their Chunk.
    Ds64TooShort,
    // The ds64 table length reaches past the chunk's data or past the entries a table may have. At the
    // table length field; Found the length; Reference the entries the chunk holds.
    Ds64TableTooLong,
    // A ds64 table entry whose size runs past the end of the file. At the entry; ID the entry's chunk ID.
    Ds64PastFile,
    // The ds64 riffSize disagrees with the file. At the field; Found the value; Expected the file size
    // minus 8.
    Ds64RiffSize,
    // The ds64 dataSize disagrees with the file. At the field; Found the value; Expected the bytes the
    // form's data chunk has (up to its next chunk, or to the form's end), or nothing when the form has no
    // data chunk and the size runs past the file.
    Ds64DataSize,
    // A WAVE fmt chunk of a PCM-like tag (PCM, IEEE float, A-law, mu-law, extensible) whose block align
    // is not channels * bytes per sample. At the field; Found and Expected the field's values; Fmt the
    // channels and bytes per sample it was judged by.
    BlockAlign,
    // Such a fmt chunk whose byte rate is not sample rate * the block align that channels * bytes per
    // sample make (whatever the block align field holds). At the field; Found and Expected the field's
    // values; Fmt the sample rate, channels and bytes per sample it was judged by.
    ByteRate,
    // A data chunk whose size is not a whole number of the sample frames of the fmt chunk of a PCM-like
    // tag before it in the same form. At the chunk; Found its size; Reference the frame's bytes: the
    // block align, or channels * bytes per sample when those are known.
    DataPartialBlock,
    // A fact chunk's sample count that a mend of its form's data chunk's size sets to the frames of the
    // data as read (SampleCounts.h): a placeholder, or the frames of the data's old size. At the field;
    // Found the count; Expected and Reference the frames.
    FactSampleCount,
    // The same of an RF64/BW64 form's ds64 sampleCount. At the field; as FactSampleCount.
    Ds64SampleCount,
    // The same of an AIFF/AIFC form's COMM numSampleFrames, which counts the frames of its SSND chunk.
    // At the field; as FactSampleCount.
    CommSampleFrames,
    // An AVI idx1 entry that points outside the movi list (only the first few are listed). At the entry;
    // ID the entry's chunk ID; Found the file position it points at.
    IndexOutsideMovi,
    // How many idx1 entries point outside the movi list, when more than are listed. At the idx1 chunk;
    // Found the count; Reference the number of entries.
    IndexOutsideMoviCount,
    // The sample chunk the main form ends with, whose samples a lenient scan found going on past its
    // size and the form's end, and read to the end of the file. At the chunk; Found the bytes of samples
    // after its size; Expected the bytes read.
    SamplesPastSize,
    // An index chunk (IndexChunks.h) whose size runs past the end of the file, as a lenient scan reads
    // it: no size mend shortens it, since a player would trust the entries left. At the chunk; Found its
    // size; Reference the bytes the file holds of its data.
    IndexCutShort,
    // The main form lacks what the definitions' [Needs] section says a form of its type needs
    // (FormNeeds.h). At the form; Words: who needs it ("the WAVE form") and what ("[fmt ]").
    FormNeedsChunk,
    // A chunk that meets a need holds fewer bytes than the need, or its fmt fields' format tag, calls
    // for. At the chunk; Found its size; Reference the bytes needed; Words: who needs them ("the WAVE
    // form", "format tag 0x0003").
    FormNeedsSize,
    // A chunk that meets a need comes after the chunk the need puts it before. At the chunk; Words: who
    // needs it and the chunk it comes after ("[data]").
    FormNeedsOrder,
    // The file's first four bytes are one byte away from the ID of a form of the definitions' [Forms]
    // section. At 0; ID those bytes; Words: what the form's ID is.
    DamagedFormId,
    // The file has no bytes at all. At 0.
    EmptyFile,
    // A chunk other than a container whose ID holds unprintable bytes (listed with them as '_'). Only
    // after a lenient scan: the strict report stays as it was. At the chunk; Found 0.
    DamagedId,
    // A RIFF/WAVE form or its data chunk that a lenient scan read with its size wrapped past 4 GiB: the
    // size plus whole multiples of 2^32. No 32-bit size holds it. At the chunk; Found its size; Expected
    // the bytes read.
    SizeWrapped,
    // A form of [Forms] whose chunks chain, in the bytes after the main form (not one of the main form's
    // ID and another sub-type, as an OpenDML AVI goes on in). Only after a lenient scan. At the form; ID
    // its ID.
    AnotherFormAfter,
    // A file that starts with no form of [Forms] and holds some whose chunks chain. Only after a lenient
    // scan. At 0; ID the first form's; Found how many; Words: their offsets ("0x000003E9, 0x00001F6C").
    FormsNotAtStart,
    // An AVI whose movi list holds frames and that has no idx1: players show no duration and seek by
    // reading the frames. Only after a lenient scan. At the form; Found the frames.
    AviNoIndex,
    // An AVI frame count (avih total frames, a strh length, dmlh total frames) that is not the count of
    // the frames its movi list holds (AviLayout.h). Only after a lenient scan. At the field; Found its
    // value; Expected the count; Words: which count ("avih total frames").
    AviFrameCount,
    // An RF64/BW64 form whose sizes all fit in 32 bits: nothing is wrong, but programs that read no RF64
    // read it once it is RIFF. Never found by FindChunkProblems, so that the check judges such a file
    // sound: the window lists it beside the problems for its mend (Convert to RIFF). At the form; ID its ID.
    Rf64FitsInRiff,
};

// The words from the definitions that the problems of what a form needs are told with.
struct TNeedWords {
    std::string Who;  // who needs it: "the WAVE form", "format tag 0xFFFE"
    std::string What; // the need, the chunk it comes after, or the form ID, as the kind says
};

// The fmt fields a block align or byte rate was judged by, so that the problem can name them.
struct TFmtFigures {
    std::uint32_t SampleRate = 0;
    std::uint32_t Channels = 0;
    std::uint32_t BytesPerSample = 0;
};

struct TChunkProblem {
    TProblemKind Kind{};
    char ID[4] = {};                       // of the chunk concerned, printable as the scanner leaves IDs
    std::optional<std::uint32_t> Chunk;    // the chunk concerned, as an index in the reader's FChunks;
                                           // none for bytes the scan did not list
    std::uint64_t Offset = 0;              // file position of the problem, as the kind says
    std::uint64_t Found = 0;               // the value found
    std::optional<std::uint64_t> Expected; // the right value, where it is known
    std::uint64_t Reference = 0;           // what Found was measured against, for the kinds that say so
    TFmtFigures Fmt{};                     // for BlockAlign and ByteRate

    // For the kinds that say so; few problems have any.
    std::shared_ptr<const TNeedWords> Words;
};

// Index entries listed one by one before IndexOutsideMoviCount sums up the rest.
inline constexpr std::size_t LISTED_INDEX_PROBLEMS = 3;

// The problems of the file as Reader last scanned it (its FChunks, FFileSize, FBigEndian, FOddPadding,
// FPatches),
// ordered by Offset. Empty when the file cannot be opened. The ds64 chunk is read here, so RF64/BW64
// forms are judged after a strict scan too, as far as it lists them. Linear in the number of chunks and
// idx1 entries. After a lenient scan also what the main form needs and lacks, and a start of the file
// that is empty or a damaged form ID (NeedProblems.h).
[[nodiscard]] std::vector<TChunkProblem> FindChunkProblems(const TRiffChunkReader& reader);

// Appends to Problems one of Kind, of the chunk at index Chunk of Chunks (its ID taken), at Offset.
TChunkProblem& AddProblem(std::vector<TChunkProblem>& problems, const TChunkList& chunks, TProblemKind kind,
                          std::optional<std::uint32_t> chunk, std::uint64_t offset, std::uint64_t found = 0);

// One line: what is wrong and, where the right value is known, ", should be N"; e.g. "size 1600 runs
// past the end of the file, should be 400". Without the offset and ID, which the caller shows.
[[nodiscard]] std::string ProblemText(const TChunkProblem& problem);
// ProblemText without the ", should be N", for a caller that shows the right value apart.
[[nodiscard]] std::string ProblemWhat(const TChunkProblem& problem);
// A stable lowercase name of the kind, as the JSON output names it: "form-size", "past-parent", ...
[[nodiscard]] std::string_view ProblemKindName(TProblemKind kind);
// Whether Expected is a size (a header or ds64 size) rather than the value of a fmt field or a count.
[[nodiscard]] bool ExpectsSize(TProblemKind kind);
// Whether the kind says that a size field holds the wrong value, which a size mend may set right; a
// sample count that follows a mended size is one too.
[[nodiscard]] bool IsSizeFault(TProblemKind kind);
// Whether the kind is a sample count that follows a mended size (FactSampleCount, ...).
[[nodiscard]] bool IsSampleCountFault(TProblemKind kind);
