// The window's changes of structure (StructureEdits.h) on the selected chunk: Delete Chunk, Replace
// Chunk Data..., Insert Chunk..., Add Pad Byte, Cut Trailing Bytes and Rebuild AVI Index, and Save Chunk Data
// As... and Save Chunk As..., which write a new file and leave the open one as it is.
//
// A change is planned from the last scan, shown with its Title and Changes for the user to confirm, and
// written as a new version beside the file that is read back and renamed over it. The previous version
// stays open for undo, which joins the Edit menu's history of in-place writes; a disk without the room for
// both versions is told first, and the user may go on without undo. Where the file cannot be replaced in
// place (other hard links, a folder that takes no new file), the new version may be saved under another
// name instead, which is then opened.
#pragma once

#include "AviIndexRebuild.h"
#include "EditorForm.h"
#include "FormChunkwell.h"
#include "InsertChoice.h"
#include "StructureEdits.h"
#include "WindowServices.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The bytes free for a new file in a folder, or nothing when the system cannot tell.
using TFreeRoom = std::function<std::optional<std::uint64_t>(const std::string& folder)>;
[[nodiscard]] std::optional<std::uint64_t> FreeRoomOnDisk(const std::string& folder);

class TStructureCommands {
public:
    struct TDialogs {
        IOpenDialog& Open;
        ISaveDialog& Save;
        IInsertChunkDialog& Insert;
    };
    // RescanAt rescans the file on show and selects the node at an offset; OpenAt opens another file
    // anew (a changed version saved under another name) and selects the node at an offset there.
    TStructureCommands(TFormChunkwell& form, TTreeStore& tree, TDialogs dialogs,
                       std::function<void(std::uint64_t)> rescanAt,
                       std::function<void(const std::string&, std::uint64_t)> openAt);

    // The chunk-list index of the selected chunk node; nothing for the root, a field, or no selection.
    [[nodiscard]] std::optional<std::size_t> SelectedChunk() const;

    void DeleteChunk_Click();
    // Writes the selected chunk's data (WithHeader: the whole chunk, header and pad byte included) to a
    // file the Save dialog asks for.
    void SaveChunkBytes_Click(bool withHeader);
    void ReplaceChunkData_Click();
    void InsertChunk_Click();
    void AddPadByte_Click();
    void CutTrailingBytes_Click();
    // An AVI's idx1 and frame counts made anew from its frames (AviIndexRebuild.h), as a change of
    // structure of the whole file.
    void RebuildAviIndex_Click();
    // When the selected node is a decoded text field that runs to its chunk's end (or takes no text): its
    // text edited in Editors and, confirmed, written as a change of structure is, with its undo; true
    // then. False for any other node, a text of fixed width among them.
    bool EditSelectedText(IChunkEditorFactory& editors);

    // Undo (or redo) of the change of structure the history stands at: the version kept from before
    // (or after) it is copied back over the file, which must be the version the last scan read.
    void StepHistory(bool undo);

    // Where the free room of the file's folder is asked (tests stand in a disk of their own).
    void SetFreeRoom(TFreeRoom freeRoom) { FFreeRoom = std::move(freeRoom); }

private:
    // Writes the edit to the file (OutputFile empty) or to OutputFile, with its proof by read-back.
    using TEditWrite = std::function<TSpliceResult(const std::string& outputFile, const TSpliceOptions&)>;

    // Shows a plan's refusal, or asks for its confirmation and writes it.
    void Apply(const TStructurePlan& plan, const char* command, std::uint64_t chunkOffset);
    // Asks for the confirmation of Edit, told with the lines of Plan before its changes, and writes it.
    void Write(const TStructureEdit& edit, const std::vector<std::string>& plan, const char* command,
               std::uint64_t chunkOffset, const TEditWrite& write);
    // Whether to keep the previous version for undo: yes when the disk has the room for the new version
    // and a copy of the previous one; else the user is asked. Nothing when the user cancels.
    [[nodiscard]] std::optional<bool> KeepPreviousVersion(const TStructureEdit& edit,
                                                          const char* command) const;
    // The file cannot be replaced in place: offers to save the new version under another name.
    void OfferSaveAs(const TStructureEdit& edit, const TSpliceResult& result, const char* command,
                     const TEditWrite& write);

    TFormChunkwell& Form;
    TTreeStore& Chunk_Tree;
    TDialogs FDialogs;
    std::function<void(std::uint64_t)> FRescanAt;
    std::function<void(const std::string&, std::uint64_t)> FOpenAt;
    TFreeRoom FFreeRoom = FreeRoomOnDisk;
};
