#include "FormCommands.h"

#include "CommandTable.h"
#include "DefinitionsNotice.h"
#include "ErrorReport.h"
#include "FileForms.h"
#include "KsFileDialog.h"
#include "KsFormat.h"
#include "KsPath.h"
#include "OffsetLookup.h"
#include "ProgramVersion.h"
#include "ProgressRun.h"
#include "ReportRows.h"
#include "Rf64Conversion.h"
#include "Settings.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

constexpr int PANEL_COUNT_WIDTH = 120;
constexpr int PANEL_TOTAL_WIDTH = 220;
constexpr int PANEL_MODE_WIDTH = 44;
// The "RIFF files" entry of the Open dialog's filter, counted from 1.
constexpr int RIFF_FILTER_INDEX = 2;
constexpr char RECENT_FILES_CAPTION[] = "Recent Files";

// Drawing stays suspended only while a whole branch changes, also when that fails.
class TSuspendedDrawing {
public:
    explicit TSuspendedDrawing(ITreeDrawing& drawing) : FDrawing(drawing) { FDrawing.SuspendDrawing(); }
    ~TSuspendedDrawing() { FDrawing.ResumeDrawing(); }
    TSuspendedDrawing(const TSuspendedDrawing&) = delete;
    TSuspendedDrawing& operator=(const TSuspendedDrawing&) = delete;

private:
    ITreeDrawing& FDrawing;
};

} // namespace

TFormCommands::TFormCommands(TFormChunkwell& form, TTreeStore& tree, IStatusBar& status, IMenu& menu,
                             TWindowServices services)
    : Form(form), Chunk_Tree(tree), Main_Status(status), Menu(menu), Services(services),
      FEdits(
          form, tree, menu, services.Editors,
          [this](std::optional<std::uint64_t> offset) { RescanAfterWrite(offset); },
          [this] { FollowFileChange(); }),
      FTyping(form.Document(), form.Offsets(), FEdits,
              [this](const std::function<void()>& command) { Run(command); }),
      FOverwrite(FTyping, menu),
      FStructure(
          form, tree, {services.OpenDialog, services.SaveDialog, services.InsertChunkDialog},
          [this](std::uint64_t offset) { RescanAfterWrite(offset); },
          [this](const std::string& path, std::uint64_t offset) {
              OpenNewFile(path);
              SelectNodeStartingAt(offset);
          }),
      FCompare(form, tree, menu, status, services.ComparedTree, services.CompareView),
      FConversion(form, [this](std::uint64_t offset) { RescanAfterWrite(offset); }),
      FRecovery(
          form,
          {services.OpenDialog, services.SaveDialog, {services.RebuildPlanDialog, services.FoundFormsDialog}},
          [this](const std::string& path) { OpenAnotherFile(path); },
          [this](const TFoundForm& found) { ViewForm(found); }) {}

void TFormCommands::FormCreate(const std::vector<std::string>& arguments) {
    // Every message box from here on, those of creation included, belongs to the main window.
    MainWindowHandle = Services.Window.Handle();
    const std::string caption = ProgramCaption();
    Services.Window.SetCaption(caption);
    Services.Window.SetApplicationTitle(caption);
    LoadSettings(Services.SettingsFile, Services.Window, Menu);
    Services.Window.UseTitleFont();
    Services.Window.AcceptDroppedFiles();
    Form.CopyScanOptions();
    FRecentFiles.Load(Services.SettingsFile);
    Services.RecentFilesMenu.ShowRecentFiles(FRecentFiles.Paths());
    if (!IsRegularFile(Form.DefinitionsDir() + "RiffDef.ini"))
        MsgBox(DEFINITIONS_MISSING_TEXT, DEFINITIONS_MISSING_CAPTION, MB_ICONERROR);
    if (arguments.size() > 1)
        OpenAnotherFile(arguments[1]);
}

bool TFormCommands::FormCloseQuery() {
    // One replacement of the file for all the keys: a close costs one rename and one sync, not dozens.
    TKsIni settings(Services.SettingsFile, TIniWrites::OnFlush);
    SaveSettings(settings, Services.Window, Menu);
    FRecentFiles.Save(settings);
    // The window closes all the same and shows nothing, as it always has: a box at every close would be
    // worse than settings left as they were. One line says where and why, for whoever looks.
    if (const TProfileWriteResult saved = settings.Flush(); !saved)
        std::cerr << "chunkwell: the settings were not saved in " << Services.SettingsFile << ": "
                  << saved.Failure << '\n';
    return true;
}

void TFormCommands::FilesDropped(const std::vector<std::string>& paths) {
    if (!paths.empty())
        OpenAnotherFile(paths.front());
}

void TFormCommands::ReanalyseFile() {
    ReanalyseAndSelect(Form.SelectedOffset());
}

void TFormCommands::ReanalyseAndSelect(std::optional<std::uint64_t> offset) {
    const std::string path = Form.CurrentFileName;
    OpenRiffFile(path);
    if (offset)
        SelectNodeStartingAt(*offset);
}

void TFormCommands::RescanAfterWrite(std::optional<std::uint64_t> offset) {
    // The notices of a lenient reading were shown when the file was opened and the Problems panel keeps
    // them; raised again at every write they would take the keys typed ahead. A strict reading has no
    // panel entries for them, so it tells them each time.
    OpenRiffFile(Form.CurrentFileName, !Form.ChunkReader->FLenientSizes);
    if (offset)
        SelectNodeStartingAt(*offset);
}

void TFormCommands::SelectNodeStartingAt(std::uint64_t offset) {
    if (const TNodeId node = Form.Offsets().NodeStartingAt(offset); node != NO_NODE)
        Chunk_Tree.Select(node);
}

void TFormCommands::OpenNewFile(const std::string& path) {
    Form.Document().SetScanRange(std::nullopt);
    Form.DetectByteOrder(path);
    OpenRiffFile(path);
    Services.Window.SetCaption(FileCaption(Form.CurrentFileName));
    // A file that could not be scanned is still the one the user opened; only a name that leads
    // nowhere is not worth offering again.
    if (IsRegularFile(path)) {
        FRecentFiles.Add(RememberedPath(path));
        Services.RecentFilesMenu.ShowRecentFiles(FRecentFiles.Paths());
        FRecovery.FileOpened();
    }
}

void TFormCommands::ViewForm(const TFoundForm& found) {
    const std::string path = Form.CurrentFileName;
    FCompare.CloseComparison_Click();
    if (Menu.Checked(TMenuItem::OverwriteBytes1))
        OverwriteBytes_Click();
    // The file's first bytes name no form, or another one: the byte order is the found form's own.
    if (Menu.Checked(TMenuItem::DetectByteOrder1))
        if (const std::optional<TFileForm> form = FindFileForm(*Form.ChunkReader->Definitions(), found.ID)) {
            Menu.SetChecked(TMenuItem::BigEndian1, form->BigEndian);
            Menu.SetChecked(TMenuItem::OddChunkPadding1, form->OddPadding);
            Form.CopyScanOptions();
        }
    Form.Document().SetScanRange(std::pair{found.Offset, found.Offset + 8 + found.ChunksSize});
    OpenRiffFile(path);
    Services.Window.SetCaption(FileCaption(path) +
                               Format(" - the %s form at 0x%.8x, read-only", {found.ID, found.Offset}));
}

void TFormCommands::EnableWrites() {
    const bool viewOnly = ViewsFormAlone();
    for (const TCommandRow& row : CommandRows())
        if (row.Kind == TRowKind::Item && row.Item && row.WritesFile &&
            (viewOnly || row.Enabled == TEnabledWhen::Always))
            Menu.SetEnabled(*row.Item, !viewOnly);
}

void TFormCommands::OpenAnotherFile(const std::string& path) {
    FCompare.CloseComparison_Click();
    OpenNewFile(path);
}

std::string TFormCommands::LastFileFolder() const {
    if (FRecentFiles.Paths().empty())
        return {};
    const std::filesystem::path folder = std::filesystem::path(FRecentFiles.Paths().front()).parent_path();
    std::error_code error;
    return std::filesystem::is_directory(folder, error) ? folder.string() : std::string();
}

void TFormCommands::OpenRiffFile(const std::string& path, bool showNotices) {
    if (path == Form.CurrentFileName)
        Form.KeepExpandedBranches();
    Form.OpenRiffFile(path, showNotices);
    FEdits.FileScanned();
    // After a scan stopped short, the bytes it did not reach would pass for trailing ones.
    EnableItems(Menu, TEnabledWhen::FileScanned,
                Form.ChunkReader->ScannedFile().has_value() && !Form.ScanCancelled());
    EnableWrites();
    FollowFileChange();
}

void TFormCommands::FollowFileChange() {
    ShowProblems();
    FCompare.FileChanged();
}

void TFormCommands::StepHistory(bool undo) {
    const TWriteHistory& history = Form.Document().History();
    const TWriteRecord* record = undo ? history.UndoRecord() : history.RedoRecord();
    if (record && record->Place.Kind == TWriteKind::Structure)
        FStructure.StepHistory(undo);
    else if (undo)
        FEdits.UndoWrite_Click();
    else
        FEdits.RedoWrite_Click();
}

void TFormCommands::ShowProblems() {
    // On a large file the search takes a while after the tree has shown: it is told as the last piece of
    // the open, or of the rescan after a write.
    const TProgressRun run(Form.Progress(), "Looking for problems", 0);
    FProblems = FindChunkProblems(*Form.ChunkReader);
    if (Form.ScanCancelled()) {
        FProblems = ProblemsBeforeCancel(std::move(FProblems), Form.Document().Chunks());
        Services.Problems.ShowProblems(CancelledScanRows(FProblems, Form.Document().Chunks()));
        return;
    }
    if (!ViewsFormAlone())
        if (auto offer = RiffConversionOffer(*Form.ChunkReader))
            FProblems.push_back(*offer);
    // The sizes a mend would leave out are marked, so that the panel and Mend Sizes agree; a strict scan
    // reads every size from its header and plans nothing.
    std::optional<TMendPlan> plan;
    if (Form.ChunkReader->FLenientSizes && !FProblems.empty())
        plan = PlanSizeMends(*Form.ChunkReader);
    Services.Problems.ShowProblems(ProblemRows(FProblems, plan ? &*plan : nullptr));
}

void TFormCommands::ProblemActivated(std::size_t row) {
    if (row >= FProblems.size() || !FProblems[row].Chunk)
        return;
    const TChunkProblem& problem = FProblems[row];
    const TNodeId node = Form.ChunkNode(*problem.Chunk);
    if (node == NO_NODE)
        return;
    // A problem of a field (a fmt chunk's byte rate) leads to the field, where its chunk shows one.
    const TNodeId field = problem.Offset != Form.Document().Chunks()[*problem.Chunk].Offset
                              ? Form.Offsets().NodeStartingAt(problem.Offset)
                              : NO_NODE;
    if (field != NO_NODE && Chunk_Tree.Parent(field) == node)
        Chunk_Tree.SelectShowing(field);
    else
        Chunk_Tree.Select(node);
}

std::optional<TMenuItem> TFormCommands::ProblemMend(std::size_t row) const {
    if (row >= FProblems.size() || ViewsFormAlone())
        return std::nullopt;
    const TChunkProblem& problem = FProblems[row];
    if ((problem.Kind == TProblemKind::MissingPad || problem.Kind == TProblemKind::NoPadBeforeNext) &&
        problem.Chunk)
        return TMenuItem::AddPadByte1;
    if (problem.Kind == TProblemKind::UnlistedBytes && !problem.Chunk)
        return TMenuItem::CutTrailingBytes1;
    // No 32-bit size holds the true one: only RF64's ds64 chunk does.
    if (problem.Kind == TProblemKind::SizeWrapped)
        return TMenuItem::ConvertToRf64_1;
    if (problem.Kind == TProblemKind::Rf64FitsInRiff)
        return TMenuItem::ConvertToRiff_1;
    if (problem.Kind == TProblemKind::AviNoIndex || problem.Kind == TProblemKind::AviFrameCount ||
        (problem.Kind == TProblemKind::IndexCutShort && problem.Chunk &&
         HasId(Form.Document().Chunks()[*problem.Chunk].ID, "idx1")))
        return TMenuItem::RebuildAviIndex1;
    if (IsSizeFault(problem.Kind))
        return TMenuItem::MendSizes1;
    return std::nullopt;
}

void TFormCommands::MendProblem(std::size_t row) {
    const std::optional<TMenuItem> mend = ProblemMend(row);
    if (!mend)
        return;
    ProblemActivated(row);
    if (*mend == TMenuItem::AddPadByte1)
        AddPadByte_Click();
    else if (*mend == TMenuItem::CutTrailingBytes1)
        CutTrailingBytes_Click();
    else if (*mend == TMenuItem::ConvertToRf64_1)
        ConvertToRf64_Click();
    else if (*mend == TMenuItem::ConvertToRiff_1)
        ConvertToRiff_Click();
    else if (*mend == TMenuItem::RebuildAviIndex1)
        RebuildAviIndex_Click();
    else
        MendSizes_Click();
}

bool TFormCommands::SelectAtOffset(std::uint64_t offset) {
    const std::optional<std::uint32_t> index = Form.Offsets().DeepestNodeAt(offset);
    if (!index)
        return false;
    Chunk_Tree.SelectShowing(Chunk_Tree.GetNodeFromIndex(*index));
    return true;
}

void TFormCommands::OpenFile_Click() {
    TKsFileDialog dialog(Services.OpenDialog);
    dialog.SetFilter(std::string(OPEN_FILE_FILTER) + CHUNKED_FILES_FILTER);
    dialog.FFilterIndex = RIFF_FILTER_INDEX;
    dialog.FInitialDir = LastFileFolder();
    if (dialog.Execute())
        OpenAnotherFile(dialog.FFileName);
}

void TFormCommands::CompareWith_Click() {
    if (!FCompare.FileToCompare())
        return;
    TKsFileDialog dialog(Services.OpenDialog);
    dialog.SetFilter(std::string(OPEN_FILE_FILTER) + CHUNKED_FILES_FILTER);
    dialog.FFilterIndex = RIFF_FILTER_INDEX;
    dialog.FTitle = COMPARE_CAPTION;
    // The good file most often lies beside the broken one.
    const std::filesystem::path folder = std::filesystem::path(Form.CurrentFileName).parent_path();
    std::error_code error;
    dialog.FInitialDir = std::filesystem::is_directory(folder, error) ? folder.string() : LastFileFolder();
    if (dialog.Execute())
        FCompare.CompareWith(dialog.FFileName);
}

void TFormCommands::RecentFile_Click(std::size_t index) {
    if (index >= FRecentFiles.Paths().size())
        return;
    const std::string path = FRecentFiles.Paths()[index];
    std::error_code error;
    if (std::filesystem::status(path, error).type() != std::filesystem::file_type::not_found) {
        OpenAnotherFile(path);
        return;
    }
    FRecentFiles.Remove(path);
    Services.RecentFilesMenu.ShowRecentFiles(FRecentFiles.Paths());
    MsgBox("\"" + path + "\" no longer exists; it was removed from the list.", RECENT_FILES_CAPTION,
           MB_ICONWARNING);
}

void TFormCommands::About_Click() {
    Services.AboutBox.ShowAboutBox(PROGRAM_VERSION, "Chunkwell");
}

void TFormCommands::ToggleCheck_Click(TMenuItem item) {
    Menu.SetChecked(item, !Menu.Checked(item));
    Form.CopyScanOptions();
    // A byte order or padding chosen by hand is no longer the one detected, even before a rescan.
    if (item == TMenuItem::DetectByteOrder1 || item == TMenuItem::BigEndian1 ||
        item == TMenuItem::OddChunkPadding1) {
        Main_Status.SetPanelText(PANEL_FORM, "");
        Main_StatusResize();
    }
}

void TFormCommands::OverwriteBytes_Click() {
    const bool on = !Menu.Checked(TMenuItem::OverwriteBytes1);
    if (!on)
        FTyping.EndRun();
    Menu.SetChecked(TMenuItem::OverwriteBytes1, on);
    Main_Status.SetPanelText(PANEL_MODE, on ? "OVR" : "");
    Main_StatusResize();
}

void TFormCommands::TreeFont_Click() {
    if (const auto chosen = Services.FontDialog.Choose(Services.Window.TreeFont()))
        Services.Window.SetTreeFont(*chosen);
}

void TFormCommands::PopupMenu1Popup() {
    const TNodeId selected = Chunk_Tree.Selected();
    const bool onChunkOrField = selected != NO_NODE && Chunk_Tree.Level(selected) > 0;
    const std::optional<std::size_t> chunk = FStructure.SelectedChunk();
    const bool padByteMissing = chunk && LacksPadByte(Form.Document(), *chunk);
    for (const TCommandRow& row : CommandRows()) {
        if (row.Place != TMenuPlace::Popup || !row.Item)
            continue;
        const bool enabled = row.Enabled == TEnabledWhen::ChunkOrFieldSelected ? onChunkOrField
                             : row.Enabled == TEnabledWhen::ChunkSelected      ? chunk.has_value()
                             : row.Enabled == TEnabledWhen::PadByteMissing     ? padByteMissing
                                                                               : true;
        Menu.SetEnabled(*row.Item, enabled && !(row.WritesFile && ViewsFormAlone()));
    }
}

void TFormCommands::EditChunk_Click() {
    // A text can change its chunk's size: it is written as a change of structure is.
    if (!ViewsFormAlone() && !FStructure.EditSelectedText(Services.Editors))
        FEdits.EditChunk_Click();
}

void TFormCommands::CopyChunkOffset_Click() {
    const TNodeId selected = Chunk_Tree.Selected();
    if (selected == NO_NODE || Chunk_Tree.Level(selected) == 0)
        return;
    const TRiffChunk* chunk = Form.ChunkAt(Chunk_Tree.AbsoluteIndex(selected));
    if (!chunk)
        return;
    // Nothing else shows that the copy was made.
    const std::string offset = Format("%s%.8x", {"0x", chunk->Offset});
    Main_Status.ShowNote(Services.Clipboard.CopyText(offset) ? "Copied " + offset
                                                             : "The clipboard did not take " + offset);
}

void TFormCommands::CollapseExpandAll_Click(int tag) {
    const TNodeId selected = Chunk_Tree.Selected();
    if (selected == NO_NODE)
        return;
    TSuspendedDrawing suspended(Services.TreeDrawing);
    if (tag == TAG_COLLAPSE_ALL)
        Chunk_Tree.Collapse(selected, true);
    else if (tag == TAG_EXPAND_ALL)
        Chunk_Tree.Expand(selected, true);
}

void TFormCommands::Chunk_Tree_KeyDown(int key, unsigned shift) {
    if (key == KEY_ENTER && shift == SHIFT_NONE)
        EditChunk_Click();
}

void TFormCommands::Main_StatusResize() {
    // The path keeps all the room the count, the total and the overwrite mode's word leave: the detected
    // form takes none of it (the status bar shows it on the count's panel when asked), nor the mode while
    // it is off. A bar too narrow for all panels leaves the path panel empty rather than negative.
    const int mode = Menu.Checked(TMenuItem::OverwriteBytes1) ? PANEL_MODE_WIDTH : 0;
    Main_Status.SetPanelWidth(PANEL_FORM, 0);
    Main_Status.SetPanelWidth(PANEL_MODE, mode);
    Main_Status.SetPanelWidth(
        PANEL_PATH, std::max(0, Main_Status.ClientWidth() - PANEL_COUNT_WIDTH - PANEL_TOTAL_WIDTH - mode));
}

void TFormCommands::PopupShortcut(TMenuItem item) {
    PopupMenu1Popup();
    if (Menu.Enabled(item))
        CommandRow(item).Handler(*this, item);
}

void TFormCommands::Choose(TMenuItem item) {
    // A key reaches the command also while its item is disabled.
    if (CommandRow(item).WritesFile && ViewsFormAlone())
        return;
    if (CommandRow(item).Place == TMenuPlace::Popup)
        PopupShortcut(item);
    else
        CommandRow(item).Handler(*this, item);
}

void TFormCommands::Run(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ReportUncaughtError(error, Services.Window.ApplicationTitle());
    }
}
