/*
 * Describes the menus as one table of rows and gives the few functions that read it. An item's row
 * ties it to its caption, keys, enabling condition and handler; the handlers are plain functions
 * that pass the call on to a TFormCommands method. CommandRows hands out the table in display
 * order, CommandRow finds the row that defines an item, and EnableItems switches the items that
 * share a condition. The table is constant: whether an item is enabled at the moment is told to
 * the menu, not kept here, so whoever sees a condition change has to call EnableItems.
 */
#include "CommandTable.h"

#include "FormCommands.h"

#include <algorithm>

namespace {

// Makes a plain function out of a TFormCommands method without parameters, since a row's handler
// is a function pointer and cannot hold a member pointer. Each method named in the angle brackets
// gives a function of its own: Run<&TFormCommands::About_Click> calls commands.About_Click(). The
// item is dropped, so a command that has to know which item was chosen needs a handler like the
// two below.
template <void (TFormCommands::*Click)()> void Run(TFormCommands& commands, TMenuItem) {
    (commands.*Click)();
}

// One handler serves five option rows, so the item goes along to tell the method which check is
// meant. OverwriteBytes1 is checkable too but has a method of its own, and HexPane1 has no
// handler.
void ToggleCheck(TFormCommands& commands, TMenuItem item) {
    commands.ToggleCheck_Click(item);
}

// Both items run the same method and differ in the Tag of their rows: ExpandAll1 passes
// TAG_EXPAND_ALL, CollapseAll1 TAG_COLLAPSE_ALL. A row that took this handler without setting Tag
// would pass 0.
void CollapseExpandAll(TFormCommands& commands, TMenuItem item) {
    commands.CollapseExpandAll_Click(CommandRow(item).Tag);
}

// The short names of the places and of the states stay in a namespace of the table's own, so that they
// reach none of the files a unity build compiles after this one.
namespace rows {

using enum TMenuPlace;
using enum TEnabledWhen;
// TRowKind is not opened with using enum like the two above, so the kinds the table repeats get
// short names here.
constexpr TRowKind SEPARATOR = TRowKind::Separator;
constexpr TRowKind ALSO_SHOWN = TRowKind::AlsoShown;

// The rows of one place stand together in the order they show, so moving a row moves the menu
// entry. The initializers have to name the fields in the order TCommandRow declares them, or the
// table does not compile. A field left out keeps its default: a row without Kind is an item, one
// without Enabled follows no condition. An AlsoShown row gives only its place, name, kind and
// item; to change its caption, keys or condition, change the popup's row.
const TCommandRow COMMAND_ROWS[] = {
    {.Place = Main,
     .Name = "OpenFile1",
     .Item = TMenuItem::OpenFile1,
     .Caption = "&Open File...",
     .Keys = {"Ctrl+O"},
     .Handler = Run<&TFormCommands::OpenFile_Click>,
     .ReplacesView = true},
    {.Place = Main, .Name = "RecentFiles1", .Kind = TRowKind::Submenu, .Caption = "Recent &Files"},
    {.Place = Main,
     .Name = "CompareWith1",
     .Item = TMenuItem::CompareWith1,
     .Caption = "Compare &With...",
     .Keys = {"Ctrl+Shift+O"},
     .Handler = Run<&TFormCommands::CompareWith_Click>,
     .ReplacesView = true},
    {.Place = Main,
     .Name = "CloseComparison1",
     .Item = TMenuItem::CloseComparison1,
     .Caption = "Close Compari&son",
     .Enabled = Comparing,
     .Handler = Run<&TFormCommands::CloseComparison_Click>,
     .ReplacesView = true},
    // F5 is the desktop's usual key for reloading what is on show, besides the design's Ctrl+R.
    {.Place = Main,
     .Name = "ReanalyseFile1",
     .Item = TMenuItem::ReanalyseFile1,
     .Caption = "&Reanalyse File",
     .Keys = {"Ctrl+R", "F5"},
     .Handler = Run<&TFormCommands::ReanalyseFile_Click>,
     .ReplacesView = true},
    {.Place = Main,
     .Name = "MendSizes1",
     .Item = TMenuItem::MendSizes1,
     .Caption = "&Mend Sizes...",
     .Handler = Run<&TFormCommands::MendSizes_Click>},
    {.Place = Main,
     .Name = "CutTrailingBytes1",
     .Item = TMenuItem::CutTrailingBytes1,
     .Caption = "Cut &Trailing Bytes",
     .Enabled = FileScanned,
     .Handler = Run<&TFormCommands::CutTrailingBytes_Click>},
    {.Place = Main,
     .Name = "RebuildAviIndex1",
     .Item = TMenuItem::RebuildAviIndex1,
     .Caption = "Rebuild AVI &Index",
     .Enabled = FileScanned,
     .Handler = Run<&TFormCommands::RebuildAviIndex_Click>},
    {.Place = Main, .Name = "N1", .Kind = SEPARATOR},
    {.Place = Main,
     .Name = "About1",
     .Item = TMenuItem::About1,
     .Caption = "&About...",
     .Keys = {"F1"},
     .Handler = Run<&TFormCommands::About_Click>},
    {.Place = Main, .Name = "N2", .Kind = SEPARATOR},
    // Ctrl+Q is the desktop's usual key for quitting, besides the design's Alt+Q.
    {.Place = Main,
     .Name = "Close1",
     .Item = TMenuItem::Close1,
     .Caption = "&Close",
     .Keys = {"Alt+Q", "Ctrl+Q"},
     .Handler = Run<&TFormCommands::Close_Click>},

    {.Place = Edit,
     .Name = "UndoWrite1",
     .Item = TMenuItem::UndoWrite1,
     .Caption = "&Undo Write",
     .Keys = {"Ctrl+Z"},
     .Enabled = UndoRecorded,
     .Handler = Run<&TFormCommands::UndoWrite_Click>},
    {.Place = Edit,
     .Name = "RedoWrite1",
     .Item = TMenuItem::RedoWrite1,
     .Caption = "&Redo Write",
     .Keys = {"Ctrl+Y", "Ctrl+Shift+Z"},
     .Enabled = RedoRecorded,
     .Handler = Run<&TFormCommands::RedoWrite_Click>},
    {.Place = Edit, .Name = "N9", .Kind = SEPARATOR},
    // Off at every start: a key pressed where the keyboard is by accident writes nothing. Ins, the
    // desktop's key for overwriting, acts in the hex pane alone: in the tree it inserts a chunk.
    {.Place = Edit,
     .Name = "OverwriteBytes1",
     .Item = TMenuItem::OverwriteBytes1,
     .Caption = "&Overwrite Bytes",
     .Keys = {"Ins"},
     .HexPaneKeys = true,
     .Checkable = true,
     .Handler = Run<&TFormCommands::OverwriteBytes_Click>},
    {.Place = Edit, .Name = "N10", .Kind = SEPARATOR},
    // The changes of structure, in the popup's order, for those who look for them in the menu bar; their
    // access keys are none of this menu's others.
    {.Place = Edit, .Name = "SaveChunkDataAs1", .Kind = ALSO_SHOWN, .Item = TMenuItem::SaveChunkDataAs1},
    {.Place = Edit, .Name = "SaveChunkAs1", .Kind = ALSO_SHOWN, .Item = TMenuItem::SaveChunkAs1},
    {.Place = Edit, .Name = "ReplaceChunkData1", .Kind = ALSO_SHOWN, .Item = TMenuItem::ReplaceChunkData1},
    {.Place = Edit, .Name = "InsertChunk1", .Kind = ALSO_SHOWN, .Item = TMenuItem::InsertChunk1},
    {.Place = Edit, .Name = "AddPadByte1", .Kind = ALSO_SHOWN, .Item = TMenuItem::AddPadByte1},
    {.Place = Edit, .Name = "DeleteChunk1", .Kind = ALSO_SHOWN, .Item = TMenuItem::DeleteChunk1},
    {.Place = Edit, .Name = "N6", .Kind = SEPARATOR},
    {.Place = Edit, .Name = "Find1", .Item = TMenuItem::Find1, .Caption = "&Find...", .Keys = {"Ctrl+F"}},
    {.Place = Edit,
     .Name = "FindNext1",
     .Item = TMenuItem::FindNext1,
     .Caption = "Find &Next",
     .Keys = {"F3"}},
    {.Place = Edit,
     .Name = "FindPrevious1",
     .Item = TMenuItem::FindPrevious1,
     .Caption = "Find &Previous",
     .Keys = {"Shift+F3"}},
    {.Place = Edit,
     .Name = "GoToOffset1",
     .Item = TMenuItem::GoToOffset1,
     .Caption = "&Go to Offset...",
     .Keys = {"Ctrl+G"}},
    {.Place = Edit, .Name = "N8", .Kind = SEPARATOR},
    {.Place = Edit,
     .Name = "NextDifference1",
     .Item = TMenuItem::NextDifference1,
     .Caption = "Next &Difference",
     .Keys = {"F8"},
     .Enabled = Comparing,
     .Handler = Run<&TFormCommands::NextDifference_Click>},
    {.Place = Edit,
     .Name = "PreviousDifference1",
     .Item = TMenuItem::PreviousDifference1,
     .Caption = "Pre&vious Difference",
     .Keys = {"Shift+F8"},
     .Enabled = Comparing,
     .Handler = Run<&TFormCommands::PreviousDifference_Click>},

    {.Place = Options,
     .Name = "AnalyseChunkData1",
     .Item = TMenuItem::AnalyseChunkData1,
     .Caption = "Analyse Chunk Data",
     .Checkable = true,
     .Checked = true,
     .Handler = ToggleCheck},
    {.Place = Options, .Name = "N4", .Kind = SEPARATOR},
    {.Place = Options,
     .Name = "BigEndian1",
     .Item = TMenuItem::BigEndian1,
     .Caption = "&Big Endian",
     .Keys = {"Ctrl+B"},
     .Checkable = true,
     .Handler = ToggleCheck},
    {.Place = Options,
     .Name = "OddChunkPadding1",
     .Item = TMenuItem::OddChunkPadding1,
     .Caption = "Odd Chunk &Padding",
     .Keys = {"Ctrl+P"},
     .Checkable = true,
     .Checked = true,
     .Handler = ToggleCheck},
    {.Place = Options,
     .Name = "LenientSizes1",
     .Item = TMenuItem::LenientSizes1,
     .Caption = "&Lenient Sizes",
     .Checkable = true,
     .Checked = true,
     .Handler = ToggleCheck},
    {.Place = Options,
     .Name = "DetectByteOrder1",
     .Item = TMenuItem::DetectByteOrder1,
     .Caption = "&Detect Byte Order",
     .Checkable = true,
     .Checked = true,
     .Handler = ToggleCheck},
    {.Place = Options, .Name = "N5", .Kind = SEPARATOR},
    {.Place = Options,
     .Name = "HexPane1",
     .Item = TMenuItem::HexPane1,
     .Caption = "&Hex Pane",
     .Keys = {"Ctrl+H"},
     .Checkable = true,
     .Checked = true},
    {.Place = Options,
     .Name = "TreeFont1",
     .Item = TMenuItem::TreeFont1,
     .Caption = "Tree &Font...",
     .Handler = Run<&TFormCommands::TreeFont_Click>},

    {.Place = Popup,
     .Name = "EditChunk1",
     .Item = TMenuItem::EditChunk1,
     .Caption = "&Edit Chunk...",
     .Keys = {"F4"},
     .Enabled = ChunkOrFieldSelected,
     .Handler = Run<&TFormCommands::EditChunk_Click>},
    {.Place = Popup,
     .Name = "CopyChunkOffset1",
     .Item = TMenuItem::CopyChunkOffset1,
     .Caption = "Copy Chunk &Offset",
     .Keys = {"Ctrl+C"},
     .Enabled = ChunkOrFieldSelected,
     .Handler = Run<&TFormCommands::CopyChunkOffset_Click>},
    {.Place = Popup, .Name = "N7", .Kind = SEPARATOR},
    // Ctrl+S, which desktop users read as saving the file, is left free: E as in extract.
    {.Place = Popup,
     .Name = "SaveChunkDataAs1",
     .Item = TMenuItem::SaveChunkDataAs1,
     .Caption = "Save Chunk Da&ta As...",
     .Keys = {"Ctrl+E"},
     .Enabled = ChunkSelected,
     .Handler = Run<&TFormCommands::SaveChunkDataAs_Click>},
    {.Place = Popup,
     .Name = "SaveChunkAs1",
     .Item = TMenuItem::SaveChunkAs1,
     .Caption = "Save Chunk &As...",
     .Keys = {"Ctrl+Shift+E"},
     .Enabled = ChunkSelected,
     .Handler = Run<&TFormCommands::SaveChunkAs_Click>},
    {.Place = Popup,
     .Name = "ReplaceChunkData1",
     .Item = TMenuItem::ReplaceChunkData1,
     .Caption = "Replace C&hunk Data...",
     .Keys = {"Ctrl+Shift+R"},
     .Enabled = ChunkSelected,
     .Handler = Run<&TFormCommands::ReplaceChunkData_Click>},
    {.Place = Popup,
     .Name = "InsertChunk1",
     .Item = TMenuItem::InsertChunk1,
     .Caption = "&Insert Chunk...",
     .Keys = {"Ins"},
     .Enabled = ChunkSelected,
     .Handler = Run<&TFormCommands::InsertChunk_Click>},
    {.Place = Popup,
     .Name = "AddPadByte1",
     .Item = TMenuItem::AddPadByte1,
     .Caption = "Add Pad &Byte",
     .Keys = {"Ctrl+Shift+P"},
     .Enabled = PadByteMissing,
     .Handler = Run<&TFormCommands::AddPadByte_Click>},
    {.Place = Popup,
     .Name = "DeleteChunk1",
     .Item = TMenuItem::DeleteChunk1,
     .Caption = "De&lete Chunk",
     .Keys = {"Del"},
     .Enabled = ChunkSelected,
     .Handler = Run<&TFormCommands::DeleteChunk_Click>},
    {.Place = Popup, .Name = "N3", .Kind = SEPARATOR},
    {.Place = Popup,
     .Name = "CollapseAll1",
     .Item = TMenuItem::CollapseAll1,
     .Caption = "&Collapse All",
     .Keys = {"Ctrl+Left"},
     .Handler = CollapseExpandAll,
     .Tag = TAG_COLLAPSE_ALL},
    // "*" is the tree views' own key for expanding a whole branch. Qt's version of it lays the branch
    // out node by node and ignores the tree's depth limit; the program's Expand All does neither.
    {.Place = Popup,
     .Name = "ExpandAll1",
     .Item = TMenuItem::ExpandAll1,
     .Caption = "&Expand All",
     .Keys = {"Ctrl+Right", "*"},
     .Handler = CollapseExpandAll,
     .Tag = TAG_EXPAND_ALL},
};

} // namespace rows

using rows::COMMAND_ROWS;

} // namespace

// The span looks straight into the static table, so it stays valid for the whole run of the
// program.
std::span<const TCommandRow> CommandRows() {
    return COMMAND_ROWS;
}

// The search result is dereferenced at once, so a new TMenuItem value needs a row of kind Item
// before anything asks for it. The reference points into the static table and may be kept.
const TCommandRow& CommandRow(TMenuItem item) {
    // The test of the kind matters because an item can occur twice. InsertChunk1 comes first in
    // the Edit menu as an AlsoShown row, without caption, keys or handler; with the item alone
    // compared, that row would be returned instead of the popup's.
    return *std::find_if(std::begin(COMMAND_ROWS), std::end(COMMAND_ROWS), [item](const TCommandRow& row) {
        return row.Kind == TRowKind::Item && row.Item == item;
    });
}

// Touches only the rows whose condition is exactly When; no condition implies another. Comparing
// reaches CloseComparison1, NextDifference1 and PreviousDifference1, while ChunkSelected leaves
// EditChunk1 and CopyChunkOffset1 alone, as they follow ChunkOrFieldSelected. A state that bears
// on several conditions therefore takes one call for each.
void EnableItems(IMenu& menu, TEnabledWhen when, bool enabled) {
    // AlsoShown rows are passed over: their Enabled is just the default, and the state is set
    // through the item's own row. Separators and submenus carry no item to set.
    for (const TCommandRow& row : COMMAND_ROWS)
        if (row.Kind == TRowKind::Item && row.Item && row.Enabled == when)
            menu.SetEnabled(*row.Item, enabled);
}
