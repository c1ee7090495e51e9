// Edit Chunk and the undo and redo of its writes: the chunk-header and field-value editors, the write
// into the file, the refresh of the tree, and the history of the writes made to the open file.
#pragma once

#include "EditorForm.h"
#include "FormChunkwell.h"
#include "OffsetLookup.h"
#include "SizeMending.h"
#include "WindowServices.h"
#include "WriteHistory.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

inline constexpr char MEND_SIZES_CAPTION[] = "Mend Sizes";
inline constexpr char MEND_COPY_CAPTION[] = "Write a Mended Copy";

class TEditCommands {
public:
    // ReanalyseAt rescans the file on show after a write that may change its sizes and selects the node at
    // an offset (none: the root the rescan selects); BytesChanged follows a write shown without a rescan
    // (a field value, or its undo).
    TEditCommands(TFormChunkwell& form, TTreeStore& tree, IMenu& menu, IChunkEditorFactory& editors,
                  std::function<void(std::optional<std::uint64_t>)> reanalyseAt,
                  std::function<void()> bytesChanged);

    // Opens the editor of the selected chunk or field; a confirmed edit is written and shown.
    void EditChunk_Click();
    void UndoWrite_Click();
    void RedoWrite_Click();
    // Proposes the sizes that make a cut or streamed file's chunks end where the bytes end, shows them in
    // Dialog, and on confirmation writes them, all one entry of the write history; or, when the user
    // chooses a copy, asks for its name in SaveDialog and writes the mended file there, the open file
    // and its history left as they are.
    void MendSizes(IMendSizesDialog& dialog, ISaveDialog& saveDialog);
    // Called after every scan, which binds the history to the file now on show.
    void FileScanned() { ShowHistoryState(); }

    // Shows bytes written in place at Span without a rescan: the chunks with decoded fields there are
    // decoded again, the node on show stays selected, and the problems are judged again.
    void ShowBytesWritten(TByteSpan span);
    // Rescans the file on show and selects the node that was selected before, the root included.
    void RescanKeepingSelection();
    // Tells the user why a write of What ("byte") at Offset was refused or failed.
    void ShowWriteRefusal(TReplaceResult result, const std::string& what, std::uint64_t offset) const;
    // The Undo Write and Redo Write items as the history now stands.
    void ShowHistoryState();

private:
    void EditHeader(TRiffChunk& chunk);
    void WriteMendedCopy(ISaveDialog& saveDialog, const std::vector<TSizeMend>& mends, bool bigEndian);
    void EditField(TChunkInfo& info, TNodeId fieldNode);
    // Adds a change that was written and changed a byte to the history.
    // A text of fixed width given a new text in the editor, written in place with its undo.
    void EditFixedText(const TChunkInfo& info, TNodeId fieldNode);
    void Record(const TWritePlace& place, const TWriteOutcome& written);
    // Decodes the fields of the chunk at ChunkNode anew and selects the field at Position (the last
    // one when fewer are left, the chunk when none is).
    void RefreshFields(TNodeId chunkNode, std::uint32_t position);
    // Decodes the fields of the chunk at ChunkNode anew; a selected field leaves the chunk selected.
    void DecodeFieldsAgain(TNodeId chunkNode);
    // Takes the last write back (Undo) or makes the next one again, and shows the outcome.
    void StepHistory(bool undo);
    // Shows the file after an undo or redo of Length bytes as after the write itself.
    void ShowWritten(const TWritePlace& place, std::uint64_t length);

    TFormChunkwell& Form;
    TTreeStore& Chunk_Tree;
    IMenu& Menu;
    IChunkEditorFactory& Editors;
    std::function<void(std::optional<std::uint64_t>)> FReanalyseAt;
    std::function<void()> FBytesChanged;
};
