// The main window's commands: creation and closing, the three ways a file is opened, re-analysis, the
// options, the popup commands, keys and the status bar. Written against the small window interfaces,
// so that tests drive every command without a window system.
#pragma once

#include "ChunkProblems.h"
#include "CompareCommands.h"
#include "ConversionCommands.h"
#include "EditCommands.h"
#include "FormChunkwell.h"
#include "InsertChoice.h"
#include "Interfaces.h"
#include "OverwriteGate.h"
#include "RecentFiles.h"
#include "RecoveryCommands.h"
#include "RecoveryDialogs.h"
#include "StructureCommands.h"
#include "TypingCommands.h"
#include "WindowServices.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The tags of the popup's Collapse All and Expand All items.
inline constexpr int TAG_COLLAPSE_ALL = 1;
inline constexpr int TAG_EXPAND_ALL = 2;

// The Open dialog's entries, each a description and its patterns.
inline constexpr char OPEN_FILE_FILTER[] = "All files (*.*)|*.*|"
                                           "RIFF files (*.wav;*.avi;*.mid;*.iff)|*.wav;*.avi;*.mid;*.iff|"
                                           "Wave files (*.wav)|*.wav|"
                                           "AVI files (*.avi)|*.avi|"
                                           "MIDI files (*.mid)|*.mid|";
// After those entries: every extension of the forms the program knows, big-endian IFF included.
inline constexpr char CHUNKED_FILES_FILTER[] =
    "Chunked files "
    "(*.wav;*.avi;*.rf64;*.bw64;*.webp;*.sf2;*.sf3;*.dls;*.rmi;*.mid;*.aif;*.aiff;*.aifc;*.8svx;"
    "*.iff)|*.wav;*.avi;*.rf64;*.bw64;*.webp;*.sf2;*.sf3;*.dls;*.rmi;*.mid;*.aif;*.aiff;*.aifc;*.8svx;*.iff|";

struct TWindowServices {
    IMainWindow& Window;
    ITreeDrawing& TreeDrawing;
    IClipboard& Clipboard;
    IOpenDialog& OpenDialog;
    ISaveDialog& SaveDialog;
    IChunkEditorFactory& Editors;
    IFontDialog& FontDialog;
    IAboutBox& AboutBox;
    IProblemsPanel& Problems;
    IMendSizesDialog& MendSizesDialog;
    IRecentFilesMenu& RecentFilesMenu;
    IInsertChunkDialog& InsertChunkDialog;
    // The compared file's tree (Compare With...), and what shows it.
    TTreeStore& ComparedTree;
    ICompareView& CompareView;
    // Where the settings are read at creation and written at every close.
    std::string SettingsFile;
    IRebuildPlanDialog& RebuildPlanDialog;
    IFoundFormsDialog& FoundFormsDialog;
};

class TFormCommands {
public:
    TFormCommands(TFormChunkwell& form, TTreeStore& tree, IStatusBar& status, IMenu& menu,
                  TWindowServices services);
    virtual ~TFormCommands() = default;
    TFormCommands(const TFormCommands&) = delete;
    TFormCommands& operator=(const TFormCommands&) = delete;

    // Arguments as the program got them: the program itself first, then the file to open, if any.
    void FormCreate(const std::vector<std::string>& arguments);
    // Saves the settings; always true: closing never fails, also when they cannot be saved, which only a
    // line on standard error tells.
    bool FormCloseQuery();
    // Opens the first of the dropped files.
    void FilesDropped(const std::vector<std::string>& paths);
    // Rescans the file on show and selects the node at the offset of the one selected before.
    void ReanalyseFile();
    // Rescans the file on show and selects the first chunk or field node at Offset, if any.
    void ReanalyseAndSelect(std::optional<std::uint64_t> offset);

    void OpenFile_Click();
    // Opens the Recent Files entry at Index (from 0) as the Open dialog would; an entry whose file no
    // longer exists is removed instead, and the user is told.
    void RecentFile_Click(std::size_t index);
    void ReanalyseFile_Click() { ReanalyseFile(); }
    void About_Click();
    void Close_Click() { Services.Window.Close(); }
    void ToggleCheck_Click(TMenuItem item);
    // Lets the user choose the tree's font; it applies at once and is saved at the close.
    void TreeFont_Click();
    void PopupMenu1Popup();
    // Virtual so that tests can see when a key or a shortcut reaches it.
    virtual void EditChunk_Click();
    // Undo and redo step over in-place writes and changes of structure alike, in the order made.
    void UndoWrite_Click() { StepHistory(true); }
    void RedoWrite_Click() { StepHistory(false); }
    void MendSizes_Click() { FEdits.MendSizes(Services.MendSizesDialog, Services.SaveDialog); }
    // Typing over bytes in the hex pane, while Overwrite Bytes is on; each call runs as a command (Run).
    [[nodiscard]] IByteTyping& ByteTyping() { return FOverwrite; }
    // Turns typing over bytes on or off, and says so in the status bar; turned off, a run of typing ends.
    void OverwriteBytes_Click();
    void DeleteChunk_Click() { FStructure.DeleteChunk_Click(); }
    void SaveChunkDataAs_Click() { FStructure.SaveChunkBytes_Click(false); }
    void SaveChunkAs_Click() { FStructure.SaveChunkBytes_Click(true); }
    void ReplaceChunkData_Click() { FStructure.ReplaceChunkData_Click(); }
    void InsertChunk_Click() { FStructure.InsertChunk_Click(); }
    void AddPadByte_Click() { FStructure.AddPadByte_Click(); }
    void CutTrailingBytes_Click() { FStructure.CutTrailingBytes_Click(); }
    void ConvertToRf64_Click() { FConversion.ConvertToRf64_Click(); }
    void ConvertToRiff_Click() { FConversion.ConvertToRiff_Click(); }
    void RebuildAviIndex_Click() { FStructure.RebuildAviIndex_Click(); }
    [[nodiscard]] TStructureCommands& Structure() { return FStructure; }
    // Asks for a good file to hold the open one against (TCompareCommands).
    void CompareWith_Click();
    void CloseComparison_Click() { FCompare.CloseComparison_Click(); }
    void NextDifference_Click() { FCompare.NextDifference_Click(); }
    void PreviousDifference_Click() { FCompare.PreviousDifference_Click(); }
    [[nodiscard]] TCompareCommands& Compare() { return FCompare; }
    void RebuildFromGoodFile_Click() { FRecovery.RebuildFromGoodFile_Click(); }
    void FoundForms_Click() { FRecovery.FoundForms_Click(); }
    // Shows Found, a form that starts inside the open file, alone: its tree, its offsets those of the file,
    // and no command that writes enabled until another file is opened.
    void ViewForm(const TFoundForm& found);
    // Whether the window shows one form of the file alone (ViewForm).
    [[nodiscard]] bool ViewsFormAlone() const { return Form.Document().ScanRange().has_value(); }
    // A problem of the panel was chosen: its chunk is selected, or the field it names where the chunk
    // shows its fields.
    void ProblemActivated(std::size_t row);
    // The command that mends the problem of the panel's Row (Add Pad Byte, Cut Trailing Bytes, Mend
    // Sizes, or Convert to RF64 for a size wrapped past 4 GiB), or nothing for a problem no command mends.
    [[nodiscard]] std::optional<TMenuItem> ProblemMend(std::size_t row) const;
    // Selects the problem's chunk and runs the command that mends it.
    void MendProblem(std::size_t row);
    // Selects the deepest node whose bytes hold Offset (a field before a chunk), its branch expanded;
    // false, the selection unchanged, when no node holds it.
    bool SelectAtOffset(std::uint64_t offset);
    void CopyChunkOffset_Click();
    void CollapseExpandAll_Click(int tag);
    void Chunk_Tree_KeyDown(int key, unsigned shift);
    void Main_StatusResize();
    // A popup item's shortcut: enables the items as opening the popup would, then runs the item's
    // command if it is enabled.
    void PopupShortcut(TMenuItem item);
    // A menu item or its shortcut was chosen: runs its command (CommandRow(Item).Handler), a popup
    // item's as PopupShortcut does.
    void Choose(TMenuItem item);

    // Runs one command; an error it raises ends it and is reported, and the program goes on.
    void Run(const std::function<void()>& command);

private:
    // Opening a file anew (dialog, drop, command line, Recent Files) detects its byte order first, names
    // the file in the window's caption and puts it first in Recent Files; a rescan does none of that.
    void OpenNewFile(const std::string& path);
    // A file the user chose to open instead of the one on show: a comparison ends first.
    void OpenAnotherFile(const std::string& path);
    // The folder of the most recent file while it exists, else "" (the dialog's own choice).
    [[nodiscard]] std::string LastFileFolder() const;
    // Every open and rescan goes here, so the write history and the problems follow the file on show.
    void OpenRiffFile(const std::string& path, bool showNotices = true);
    // The rescan after a write of the program's own, or its undo or redo, selecting the node at Offset
    // (none: the root).
    void RescanAfterWrite(std::optional<std::uint64_t> offset);
    // Selects the chunk or field node that starts at Offset, if one does.
    void SelectNodeStartingAt(std::uint64_t offset);
    void ShowProblems();
    // After every scan and every write shown without one: the problems and the comparison judged anew.
    void FollowFileChange();
    void StepHistory(bool undo);
    // After every scan: the commands that write disabled while one form is shown alone, and those that
    // are always enabled enabled again once a whole file is.
    void EnableWrites();

    TFormChunkwell& Form;
    TTreeStore& Chunk_Tree;
    IStatusBar& Main_Status;
    IMenu& Menu;
    TWindowServices Services;
    TEditCommands FEdits;
    TTypingCommands FTyping;
    TOverwriteGate FOverwrite;
    TStructureCommands FStructure;
    TCompareCommands FCompare;
    TConversionCommands FConversion;
    TRecoveryCommands FRecovery;
    std::vector<TChunkProblem> FProblems;
    TRecentFiles FRecentFiles;
};
