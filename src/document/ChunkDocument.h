// The open file as the window and the tools share it: its path, the options its scan used, the form
// its first bytes named, its chunks and their decoded fields, what their sizes add up to, and the one
// road of a change into it with the history of the changes made. No window parts: the main window
// shows a document as a tree, the dump tool prints it, the edit tool changes it.
#pragma once

#include "ChunkInfo.h"
#include "FieldDecoder.h"
#include "FileForms.h"
#include "KsMsgBox.h"
#include "KsNumbers.h"
#include "LibRiffChunks.h"
#include "WriteHistory.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a scan reads sizes; a document starts with these defaults, a first run's.
struct TScanOptions {
    bool BigEndian = false;
    bool OddPadding = true;
    bool LenientSizes = false;
};

// The records a chunk's decoding appended to ChunkInfos.
struct TFieldSpan {
    std::uint32_t First = 0;
    std::uint32_t Count = 0;
};

// The value the root line and the size notices show for a file whose size cannot be read.
inline constexpr std::uint64_t UNREADABLE_SIZE = 0xFFFFFFFFu;

// What the chunks' sizes add up to, and how many chunks stand at the top level.
struct TChunkTotals {
    std::uint64_t Size = 0;
    std::size_t TopLevelChunks = 0;
};

// A refused or failed undo or redo tells where it was; a done one where the file changed.
struct THistoryStep {
    TReplaceResult Result = TReplaceResult::Failed;
    TWritePlace Place;
};

class TChunkDocument {
public:
    // DefinitionsDir: where RiffDef.ini and KnownChunks.ini lie (with a trailing separator); empty means
    // the data directory (DataDir: the executable's, or the installed one).
    explicit TChunkDocument(std::string definitionsDir = {});

    [[nodiscard]] const std::string& DefinitionsDir() const { return FDefinitionsDir; }

    // The form [Forms] lists for the file's first four bytes, remembered as the detected form; nothing
    // (and none remembered) for a form not listed or a file shorter than four bytes.
    std::optional<TFileForm> DetectForm(const std::string& path);
    [[nodiscard]] const std::optional<TFileForm>& DetectedForm() const { return FDetectedForm; }

    // The options the next scan reads with; the last scan's are ScannedBigEndian() and the reader's.
    void SetScanOptions(const TScanOptions& options);
    [[nodiscard]] TScanOptions ScanOptions() const;

    // Takes Path as the file on show, forgets the fields and lists its chunks. A file that cannot be
    // opened leaves the list empty; a scan that fails part-way throws, its list holding the chunks found
    // before the failure. Either way the write history follows the file now on show.
    void Scan(const std::string& path);
    // The bytes the next scans list instead of the whole file, from its first to past its last (a form
    // found inside the file, read alone), or nothing for the whole file.
    void SetScanRange(std::optional<std::pair<std::uint64_t, std::uint64_t>> range) { FScanRange = range; }
    [[nodiscard]] const std::optional<std::pair<std::uint64_t, std::uint64_t>>& ScanRange() const {
        return FScanRange;
    }

    // Decodes the fields of every chunk, their values in the byte order BigEndian says (TFieldPass).
    void DecodeAllFields(bool bigEndian);
    // Decodes one chunk's fields again, appending new records (the old ones stay until the next pass)
    // and telling OnField of each; true when their widths add up to more than 0. A record of the list
    // gets them as its fields.
    bool DecodeChunkFields(const TRiffChunk& chunk, bool bigEndian,
                           const std::function<void(std::size_t)>& onField);
    // The records of the chunk's latest decoding; an empty span for a chunk without fields.
    [[nodiscard]] TFieldSpan FieldsOf(std::size_t chunk) const;

    // The label of a decoded field, as its node shows it.
    void AppendFieldLabel(std::string& out, const TChunkInfo& info) const;
    // How a field's characters enter its label (Latin-1 text unless told otherwise).
    void SetFileBytes(TFileBytes form) { FFieldDecoder.SetValueBytes(form); }
    [[nodiscard]] TFileBytes FileBytes() const { return FFieldDecoder.ValueBytes(); }
    [[nodiscard]] const TFieldDecoder& FieldDecoder() const { return FFieldDecoder; }
    // Whether fields show readably (texts, signed numbers, repeats) or as the earlier release showed them.
    void SetReadableFields(bool readable) { FFieldDecoder.SetReadable(readable); }
    // True when the last refresh refused the definitions or the layouts for their size.
    [[nodiscard]] bool DefinitionsTooLarge() const { return ChunkReader->DefinitionsTooLarge(); }
    [[nodiscard]] bool LayoutsTooLarge() const { return FFieldDecoder.LayoutsTooLarge(); }

    // The summed size of the chunks as the total panel shows it: a container's header (its whole size
    // when its children are not listed), every other chunk's size with its header, and pad bytes.
    [[nodiscard]] std::uint64_t TotalChunkSize() const { return Totals().Size; }
    // The total and the count of top-level chunks, in one pass over the list.
    [[nodiscard]] TChunkTotals Totals() const;
    // The notices about sizes (Totals, as Totals() gave them) that do not add up to FileSize
    // (UNREADABLE_SIZE when it is unknown), in the order they are shown: "Chunk Size Notice", then
    // "Temp Error" for a single main chunk.
    [[nodiscard]] std::vector<TMessage> SizeNotices(const TChunkTotals& totals,
                                                    std::optional<std::uint64_t> fileSize,
                                                    const TDigitGrouping& grouping) const;

    // Writes Edited's value over AsRead's (as the fields were decoded at the scan) into the scanned file,
    // in the byte order BigEndian says. A field of width 0 is not written (Failed).
    TWriteOutcome WriteChunkInfo(const TChunkInfo& asRead, const TChunkInfo& edited, bool bigEndian);
    // Adds a change that was written (confirmed on the disk or not) and changed a byte to the history.
    void RecordWrite(const TWritePlace& place, const TWriteOutcome& written);
    void RecordWrite(TWriteRecord record) {
        FHistory.Add(std::move(record));
        NoteOwnWrite();
    }
    // Adds a byte written right after the last write to it (TWriteHistory::ExtendLast).
    void ExtendLastWrite(std::uint8_t before, std::uint8_t after) {
        FHistory.ExtendLast(before, after);
        NoteOwnWrite();
    }
    // The program has just written the file in place (a write recorded or not): the history and the tree
    // take the times it left, so that neither an undo of a change of structure nor the next typed byte
    // takes the program's own write for another program's.
    void NoteOwnWrite();
    // Whether another program has rewritten the file in place since the last scan and the program's own
    // writes: the same file under the name, at its size, with other times. The tree may then show chunks
    // where the file no longer holds them.
    [[nodiscard]] bool ChangedInPlaceSinceScan() const;
    [[nodiscard]] const TWriteHistory& History() const { return FHistory; }
    // Takes the last write back, or makes the next one again, where the file still holds the bytes
    // expected there; nothing to do gives no step.
    std::optional<THistoryStep> UndoWrite() { return StepHistory(true); }
    std::optional<THistoryStep> RedoWrite() { return StepHistory(false); }
    // The file under the path is now Version, which the program wrote itself: a change of structure just
    // recorded. The history goes on with it through the rescan that follows.
    void FollowNewVersion(const TKeptVersion& version) {
        FHistory.Follow(version.Identity(), version.Times());
    }
    // The change of structure that undo (or redo) stands at was copied back over the file, which is now
    // Identity: the history steps over it and goes on with the file.
    void SteppedOverStructure(bool undo, const TKeptVersion& version);

    // The chunks of the last scan, a container before its children: the list every command reads.
    [[nodiscard]] const TChunkList& Chunks() const { return ChunkReader->FChunks; }
    [[nodiscard]] TChunkList& Chunks() { return ChunkReader->FChunks; }

    // The one scanner of the file and the path of the file on show; ChunkInfos, the field records of
    // the last decoding pass and of the decodings after it.
    std::unique_ptr<TRiffChunkReader> ChunkReader;
    std::string CurrentFileName;
    TChunkInfoList ChunkInfos;

private:
    friend class TFieldPass;

    std::optional<THistoryStep> StepHistory(bool undo);
    // Makes room for the records a pass will append and for the spans of the chunks they are of, so
    // that neither list grows by copying (a list that grows holds its old and new room at once); returns
    // the number of records.
    std::size_t ReserveFields();
    void SetFieldSpan(std::size_t chunk, TFieldSpan span);

    std::string FDefinitionsDir;
    TFieldDecoder FFieldDecoder;
    std::optional<TFileForm> FDetectedForm;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> FScanRange;
    // Chunks with fields only, in chunk order: most chunks of a large file have none.
    struct TChunkFields {
        std::uint32_t Chunk;
        TFieldSpan Fields;
    };
    std::vector<TChunkFields> FFieldSpans;
    TWriteHistory FHistory;
    // The file's times as the last scan began, or as the program's last write in place left them.
    std::optional<TFileTimes> FTreeTimes;
};

// One decoding of every chunk's fields, in list order, during one open of the file: it forgets the
// fields of the last pass, reads the definitions and layouts anew if they changed, and closes the file
// when it ends. Without Decode (Analyse Chunk Data off) it decodes nothing.
class TFieldPass {
public:
    TFieldPass(TChunkDocument& document, bool decode, bool bigEndian);
    TFieldPass(const TFieldPass&) = delete;
    TFieldPass& operator=(const TFieldPass&) = delete;

    // How many records the pass appends when the file holds every chunk's bytes.
    [[nodiscard]] std::size_t FieldCount() const { return FFieldCount; }
    // Decodes the fields of the chunk (each chunk once, in list order), telling OnField (when given) of
    // each record as it is appended; true when their widths add up to more than 0. A faulty template
    // throws EFormatError, the records before it appended.
    bool Decode(std::size_t chunk, const std::function<void(std::size_t)>& onField = {});

private:
    TChunkDocument& FDocument;
    bool FBigEndian;
    TBinaryFile FFile;
    bool FFileOpen = false;
    std::size_t FFieldCount = 0;
};

// The count and the total as the status bar and the text dump show them: "Chunks: %d" and
// "Total Chunk Size: " with the digits grouped.
[[nodiscard]] std::string ChunkCountText(std::size_t count);
[[nodiscard]] std::string TotalChunkSizeText(std::uint64_t total, const TDigitGrouping& grouping);

// Messages of a definition file too large to be used.
[[nodiscard]] TMessage OversizedDefinitionsMessage(const char* fileName);
