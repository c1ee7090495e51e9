// Edits that change a file's length: a chunk deleted, its data replaced, a chunk inserted, a missing pad
// byte added, the bytes after the last chunk cut. Each is planned from the document's last scan as the
// pieces of the new file (ranges of the file, and of an input file, and new bytes), with every enclosing
// size updated in the byte order the scan used: a header's 32-bit Size, or for a Size of 0xFFFFFFFF in an
// RF64/BW64 form the ds64 field that stands for it. A plan is refused while a size it would change is not
// the one the scan read by (a placeholder, a size cut at the file's end: mend the sizes first), and where a
// 32-bit size cannot hold the result (no RF64 conversion is made). An index chunk that the file cuts short
// (IndexChunks.h), which no mend sets, is deleted to the end of the file, and the sizes around it that
// were read to there are given what is left before it.
//
// Written with WriteStructureEdit: the new version is made beside the file, read back by a scan that must
// list every chunk the edit did not touch where the plan puts it, and only then renamed over the file.
#pragma once

#include "ByteSpan.h"
#include "ChunkDocument.h"
#include "KsFileSplice.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class TStructureEditKind { Delete, ReplaceData, Insert, AddPad, CutTrailing, ReplaceBytes };
enum class TInsertPlace { Before, After, Into };

struct TStructureEdit {
    TStructureEditKind Kind = TStructureEditKind::Delete;
    // What the Edit menu and the tool name the edit by: "Delete Chunk [JUNK] at 0x00000024".
    std::string Title;
    // Source 0 is the document's file; source 1, when present, the file the new bytes come from.
    std::vector<std::string> Sources;
    TSplicePlan Splice;
    // One line per change, for a dry run: the bytes removed or inserted, and each size changed.
    std::vector<std::string> Changes;
    // The old version's bytes [RemovedAt, RemovedEnd) give way to InsertedLength new bytes, at RemovedAt
    // in both versions. The chunks the new version lists there are the new chunks; the first must carry
    // InsertedId, when set. Every other chunk must be listed as before, moved by the change, with the size
    // NewSizes gives it (by its index in the scan's list, rising) or its own.
    std::uint64_t RemovedAt = 0;
    std::uint64_t RemovedEnd = 0;
    std::uint64_t InsertedLength = 0;
    std::optional<std::array<char, 4>> InsertedId;
    std::vector<std::pair<std::size_t, std::uint64_t>> NewSizes;
    // The chunk to select after the edit, by its offset in the new version.
    std::uint64_t SelectAfter = 0;
};

struct TStructurePlan {
    std::optional<TStructureEdit> Edit;
    std::string Refusal; // why there is no edit
};

// The new chunk of an insert: a file that holds one chunk with its header (as Save Chunk Data As saves
// it "with header"), or a chunk made new of an ID and a size of zero bytes.
struct TNewChunk {
    std::string FileName;
    char ID[4] = {};
    std::uint32_t Size = 0;
};

[[nodiscard]] TStructurePlan PlanDeleteChunk(const TChunkDocument& document, std::size_t chunk);
[[nodiscard]] TStructurePlan PlanReplaceChunkData(const TChunkDocument& document, std::size_t chunk,
                                                  const std::string& dataFile);
// The chunk's data bytes Replaced (file offsets within its data) give way to Bytes, under Title. When
// Replaced runs to the data's end, the chunk takes the size its kept bytes and Bytes add up to, with the
// pad byte that size calls for, and every enclosing size follows; elsewhere Bytes are as many as they
// replace and no size changes.
[[nodiscard]] TStructurePlan PlanReplaceDataBytes(const TChunkDocument& document, std::size_t chunk,
                                                  TByteSpan replaced, std::vector<std::uint8_t> bytes,
                                                  std::string title);
[[nodiscard]] TStructurePlan PlanInsertChunk(const TChunkDocument& document, std::size_t chunk,
                                             TInsertPlace place, const TNewChunk& newChunk);
// An odd chunk whose pad byte is missing (read without it, or its data end where its parent or the file
// ends) gets a zero byte after its data. Refused for a container whose last child lacks its pad byte at
// the container's end: that child's pad byte is the one to add, and it makes the container's size even.
[[nodiscard]] TStructurePlan PlanAddPadByte(const TChunkDocument& document, std::size_t chunk);
// Whether PlanAddPadByte has a pad byte to add to the chunk: padding on, an odd size, and no pad byte.
[[nodiscard]] bool LacksPadByte(const TChunkDocument& document, std::size_t chunk);
// The bytes after the last top-level chunk with a printable ID that was read by its own size and ends
// within the file: junk that forms no chunk, or a header whose size runs past the file.
[[nodiscard]] TStructurePlan PlanCutTrailingBytes(const TChunkDocument& document);

// The pieces of a chunk's data (without its header and pad byte), or of the whole chunk with its header
// and pad byte, for Save Chunk Data As.
[[nodiscard]] TSplicePlan ChunkBytesPlan(const TChunkDocument& document, std::size_t chunk, bool withHeader);

// A new chunk for the end of the main form, with its header and pad byte, and changes in place of the
// bytes before it (header fields that count what the chunk lists).
struct TFormTail {
    std::string Title;
    std::vector<std::uint8_t> Chunk;
    std::vector<TByteReplacement> Patches;
    // The form's last child when the chunk goes after it and its last child of odd size ends it without
    // a pad byte: the pad byte is put in first, and that child grows by it.
    std::optional<std::size_t> PaddedList;
};
// Tail's chunk in place of the main form's child Replaced (whole, or an index cut short at the file's
// end), or else after the form's last child; the form's size updated, Tail's patches written with it.
[[nodiscard]] TStructurePlan PlanLastChunkOfForm(const TChunkDocument& document,
                                                 std::optional<std::size_t> replaced, const TFormTail& tail);

// Whether the new version at Path, scanned as the document was, lists what Edit expects: every chunk the
// change did not remove where the change moved it, with its ID, the size it is read with, the size its
// header (or ds64 field) means and the rule it was read by (a lenient reading of a size the change got
// wrong would read the same bytes), and the new chunk where it was inserted.
[[nodiscard]] bool ReadsAsPlanned(const TChunkDocument& document, const TStructureEdit& edit,
                                  const std::string& path);

// The bytes after the main form (the first chunk at the top level), which the scan reads as no chunk or
// as chunks of their own; none when the form ends the file. A byte after an odd size counts among them.
[[nodiscard]] std::optional<TByteSpan> BytesAfterMainForm(const TRiffChunkReader& reader);
// Why Edit's new version did not read back as planned, where the plan tells, and what to do about it: a
// pad byte added inside the form moves the bytes after it, which then read as other chunks. CutCommand
// names what cuts them ("Cut Trailing Bytes", "--cut-trailing"). Lower case, without a full stop.
[[nodiscard]] std::optional<std::string>
NotAsPlannedReason(const TChunkDocument& document, const TStructureEdit& edit, const std::string& cutCommand);

// Writes Edit's new version over the document's file, or to OutputFile (the file left as it is), proven
// by ReadsAsPlanned before it takes the name.
[[nodiscard]] TSpliceResult WriteStructureEdit(const TChunkDocument& document, const TStructureEdit& edit,
                                               const std::string& outputFile, TSpliceOptions options);
