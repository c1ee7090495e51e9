// Edit Chunk and the undo and redo of its writes: the chunk-header and field-value editors, the write
// into the file, the refresh of the tree, and the history of the writes made to the open file.
#pragma once

#include "EditorForm.h"
#include "FormChunkwell.h"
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
    // an offset; BytesChanged follows a write shown without a rescan (a field value, or its undo).
    TEditCommands(TFormChunkwell& form, TTreeStore& tree, IMenu& menu, IChunkEditorFactory& editors,
                  std::function<void(std::uint64_t)> reanalyseAt, std::function<void()> bytesChanged);

    // Opens the editor of the selected chunk or field; a confirmed edit is written and shown.
    void EditChunk_Click();
    void UndoWrite_Click();
    void RedoWrite_Click();
    // Proposes the sizes that make a cut or streamed file's chunks end where the bytes end, shows them in
    // Dialog, and on confirmation writes them, each an entry of the write history; or, when the user
    // chooses a copy, asks for its name in SaveDialog and writes the mended file there, the open file
    // and its history left as they are.
    void MendSizes(IMendSizesDialog& dialog, ISaveDialog& saveDialog);
    // Called after every scan, which binds the history to the file now on show.
    void FileScanned() { ShowHistoryState(); }

private:
    void EditHeader(TRiffChunk& chunk);
    void WriteMendedCopy(ISaveDialog& saveDialog, const std::vector<TSizeMend>& mends, bool bigEndian);
    void EditField(TChunkInfo& info, TNodeId fieldNode);
    // Adds a change that was written and changed a byte to the history.
    void Record(const TWritePlace& place, const TWriteOutcome& written);
    // Decodes the fields of the chunk at ChunkNode anew and selects the field at Position (the last
    // one when fewer are left, the chunk when none is).
    void RefreshFields(TNodeId chunkNode, std::uint32_t position);
    // Takes the last write back (Undo) or makes the next one again, and shows the outcome.
    void StepHistory(bool undo);
    // Shows the file after an undo or redo as after the write itself.
    void ShowWritten(const TWritePlace& place);
    void ShowHistoryState();

    TFormChunkwell& Form;
    TTreeStore& Chunk_Tree;
    IMenu& Menu;
    IChunkEditorFactory& Editors;
    std::function<void(std::uint64_t)> FReanalyseAt;
    std::function<void()> FBytesChanged;
};
