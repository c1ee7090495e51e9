// The main window's commands over plain window parts and fakes of the desktop services that record
// what the commands asked of them.
#pragma once

#include "FakeEditor.h"
#include "FormCommands.h"
#include "FormFixture.h"
#include "KsFileDialog.h"

#include <optional>
#include <string>
#include <vector>

class FakeWindow : public IMainWindow {
public:
    static constexpr TWindowHandle HANDLE = 0x5150;

    explicit FakeWindow(std::vector<std::string>& log) : FLog(log) {}
    TWindowHandle Handle() override {
        FLog.push_back("handle");
        return HANDLE;
    }
    void SetCaption(const std::string& caption) override { FLog.push_back("caption " + caption); }
    void SetApplicationTitle(const std::string& title) override {
        FTitle = title;
        FLog.push_back("title " + title);
    }
    [[nodiscard]] std::string ApplicationTitle() const override { return FTitle; }
    void UseTitleFont() override { FLog.push_back("title font"); }
    void AcceptDroppedFiles() override { FLog.push_back("accept drops"); }
    void Close() override { FLog.push_back("close"); }

    [[nodiscard]] std::string TreeFont() const override { return Font; }
    void SetTreeFont(const std::string& description) override {
        Font = description;
        FLog.push_back("tree font " + description);
    }
    [[nodiscard]] TWindowBounds NormalBounds() const override { return Bounds; }
    void SetNormalBounds(const TWindowBounds& bounds) override {
        Bounds = bounds;
        FLog.push_back("bounds");
    }
    [[nodiscard]] int WindowState() const override { return State; }
    void SetWindowState(int state) override {
        State = state;
        FLog.push_back("state " + std::to_string(state));
    }
    [[nodiscard]] std::vector<TWindowBounds> Screens() const override { return ScreenList; }
    [[nodiscard]] int HexPaneWidth() const override { return HexWidth; }
    void SetHexPaneWidth(int width) override { HexWidth = width; }

    std::string Font;
    TWindowBounds Bounds;
    int State = WINDOW_NORMAL;
    std::vector<TWindowBounds> ScreenList{{0, 0, 1920, 1080}};
    int HexWidth = 0;

private:
    std::vector<std::string>& FLog;
    std::string FTitle;
};

class FakeTreeDrawing : public ITreeDrawing {
public:
    void SuspendDrawing() override { ++Suspended; }
    void ResumeDrawing() override { ++Resumed; }
    int Suspended = 0;
    int Resumed = 0;
};

class FakeClipboard : public IClipboard {
public:
    bool CopyText(const std::string& text) override {
        Texts.push_back(text);
        return true;
    }
    std::vector<std::string> Texts;
};

class FakeOpenDialog : public IOpenDialog {
public:
    std::optional<std::string> Run(const TKsFileDialog& dialog) override {
        Filters = dialog.Filters();
        FilterIndex = dialog.FFilterIndex;
        InitialDir = dialog.FInitialDir;
        ++Runs;
        return Answer;
    }
    std::optional<std::string> Answer;
    std::vector<TFileFilter> Filters;
    int FilterIndex = -1;
    std::string InitialDir;
    int Runs = 0;
};

class FakeSaveDialog : public ISaveDialog {
public:
    std::optional<std::string> Run(const TKsFileDialog& dialog) override {
        Title = dialog.FTitle;
        FileName = dialog.FFileName;
        InitialDir = dialog.FInitialDir;
        ++Runs;
        return Answer;
    }
    std::optional<std::string> Answer;
    std::string Title;
    std::string FileName; // proposed
    std::string InitialDir;
    int Runs = 0;
};

class FakeRecentFilesMenu : public IRecentFilesMenu {
public:
    void ShowRecentFiles(const std::vector<std::string>& paths) override {
        Entries = paths;
        ++Shows;
    }
    std::vector<std::string> Entries;
    int Shows = 0;
};

class FakeFontDialog : public IFontDialog {
public:
    std::optional<std::string> Choose(const std::string& current) override {
        Offered.push_back(current);
        return Answer;
    }
    std::optional<std::string> Answer;
    std::vector<std::string> Offered;
};

class FakeAboutBox : public IAboutBox {
public:
    void ShowAboutBox(std::uint32_t version, const std::string& name) override {
        Shown.emplace_back(version, name);
    }
    std::vector<std::pair<std::uint32_t, std::string>> Shown;
};

// Counts the calls of the editing command, which has nothing else to show yet.
class FakeProblemsPanel : public IProblemsPanel {
public:
    void ShowProblems(const std::vector<TReportRow>& rows) override {
        Rows = rows;
        ++Shows;
    }
    std::vector<TReportRow> Rows;
    int Shows = 0;
};

class FakeMendSizesDialog : public IMendSizesDialog {
public:
    TMendChoice Confirm(const std::string& fileName, const std::vector<TReportRow>& rows,
                        const std::vector<std::string>& leftOut) override {
        FileName = fileName;
        Rows = rows;
        LeftOut = leftOut;
        ++Runs;
        return Answer;
    }
    TMendChoice Answer = TMendChoice::Cancel;
    std::string FileName;
    std::vector<TReportRow> Rows;
    std::vector<std::string> LeftOut;
    int Runs = 0;
};

class FakeInsertChunkDialog : public IInsertChunkDialog {
public:
    std::optional<TInsertChoice> Ask(const std::string& chunk, bool intoAllowed) override {
        Chunk = chunk;
        IntoAllowed = intoAllowed;
        ++Runs;
        return Answer;
    }
    std::optional<TInsertChoice> Answer;
    std::string Chunk;
    bool IntoAllowed = false;
    int Runs = 0;
};

class FakeCompareView : public ICompareView {
public:
    void ShowComparison(const std::string& fileName, const std::string& goodName) override {
        Names = {fileName, goodName};
    }
    void HideComparison() override { Names.clear(); }
    void MarksChanged() override { ++MarkChanges; }
    // The names on show, the first file's first; none while hidden.
    std::vector<std::string> Names;
    int MarkChanges = 0;
};

// Records the plan shown and answers as told: true writes the copy.
class FakeRebuildPlanDialog : public IRebuildPlanDialog {
public:
    bool ConfirmRebuild(const std::string& fileName, const std::string& good,
                        const std::vector<std::string>& lines) override {
        Names = {fileName, good};
        Lines = lines;
        ++Runs;
        return Answer;
    }
    bool Answer = false;
    std::vector<std::string> Names;
    std::vector<std::string> Lines;
    int Runs = 0;
};

class FakeFoundFormsDialog : public IFoundFormsDialog {
public:
    TFoundFormChoice ChooseForm(const std::string& fileName, const std::string& note,
                                const std::vector<TReportRow>& rows) override {
        FileName = fileName;
        Note = note;
        Rows = rows;
        ++Runs;
        return Answer;
    }
    TFoundFormChoice Answer;
    std::string FileName;
    std::string Note;
    std::vector<TReportRow> Rows;
    int Runs = 0;
};

class CountingCommands : public TFormCommands {
public:
    using TFormCommands::TFormCommands;
    void EditChunk_Click() override { ++EditChunkCalls; }
    int EditChunkCalls = 0;
};

class CommandsFixture : public FormFixture {
protected:
    CountingCommands& Commands() {
        if (!FCommands)
            FCommands = std::make_unique<CountingCommands>(Form(), FTree, FStatus, FMenu, Services());
        return *FCommands;
    }

    // The fakes, and the settings in the test's directory.
    TWindowServices Services() {
        return {FWindow,
                FDrawing,
                FClipboard,
                FDialog,
                FSaveDialog,
                FEditors,
                FFontDialog,
                FAboutBox,
                FProblemsPanel,
                FMendSizesDialog,
                FRecentFilesMenu,
                FInsertChunkDialog,
                FComparedTree,
                FCompareView,
                FDir.File("config.ini"),
                FRebuildPlanDialog,
                FFoundFormsDialog};
    }

    // Commands whose Edit Chunk is the real one, over the same form and fakes.
    TFormCommands& EditingCommands() {
        if (!FEditingCommands)
            FEditingCommands = std::make_unique<TFormCommands>(Form(), FTree, FStatus, FMenu, Services());
        return *FEditingCommands;
    }

    // The absolute index of the selected node, or -1 when none is selected.
    std::int64_t SelectedIndex() const {
        const TNodeId node = FTree.Selected();
        return node == NO_NODE ? -1 : std::int64_t{FTree.AbsoluteIndex(node)};
    }
    void SelectIndex(std::uint32_t index) { FTree.Select(FTree.GetNodeFromIndex(index)); }

    // A field node by hand below the node at ParentIndex, as the decoder would add it.
    void AddField(std::uint32_t parentIndex, std::uint64_t offset) {
        const auto info = static_cast<std::uint32_t>(Form().ChunkInfos.size());
        Form().ChunkInfos.push_back(TChunkInfo{offset, 2, 0, 0, 1});
        FTree.AddChildObject(FTree.GetNodeFromIndex(parentIndex), "field",
                             static_cast<std::int32_t>(CHUNK_INFO_FLAG | info));
    }

    std::vector<std::string> FLog;
    FakeWindow FWindow{FLog};
    FakeTreeDrawing FDrawing;
    FakeClipboard FClipboard;
    FakeOpenDialog FDialog;
    FakeSaveDialog FSaveDialog;
    FakeEditorFactory FEditors;
    FakeFontDialog FFontDialog;
    FakeAboutBox FAboutBox;
    FakeProblemsPanel FProblemsPanel;
    FakeMendSizesDialog FMendSizesDialog;
    FakeRecentFilesMenu FRecentFilesMenu;
    FakeInsertChunkDialog FInsertChunkDialog;
    TTreeStore FComparedTree;
    FakeCompareView FCompareView;
    FakeRebuildPlanDialog FRebuildPlanDialog;
    FakeFoundFormsDialog FFoundFormsDialog;
    std::unique_ptr<CountingCommands> FCommands;
    std::unique_ptr<TFormCommands> FEditingCommands;
};
