// FormChunkwell: the program's main window. It owns the tree store, the command logic and the Qt parts
// they work through; every Qt event that starts a command goes through Run, so that no error escapes
// into Qt's event loop.
#pragma once

#include "AboutBox.h"
#include "DesktopServices.h"
#include "TreeStore.h"
#include "WindowServices.h"

#include <QMainWindow>
#include <QMargins>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TChunkTreeModel;
class TChunkTreeView;
class TComparePanes;
class TFindBar;
class TFindCommands;
class TFormChunkwell;
class TFormCommands;
class THexPane;
class TMainMenus;
class TMainStatus;
class TQtChunkEditorFactory;
class TScanProgress;
class TProblemsPanel;
class TQtInsertChunkDialog;
class TQtMendSizesDialog;
class TQtFoundFormsDialog;
class TQtRebuildPlanDialog;
class TQtOffsetDialog;
class TRecentFilesMenu;
class QMenu;
class QSplitter;

class TChunkwellWindow : public QMainWindow, public IMainWindow, public IAboutBox {
    Q_OBJECT

public:
    // DefinitionsDir: where RiffDef.ini and KnownChunks.ini lie (with a trailing separator); empty means
    // the data directory (DataDir: the executable's, or the installed one). The settings file lies in
    // DefinitionsDir when one is given, else where SettingsFileIn puts it.
    explicit TChunkwellWindow(std::string definitionsDir = {});
    ~TChunkwellWindow() override;

    // Creation as the program runs it: the creation command with the program's arguments, then the
    // window shows. Arguments are bytes as the program got them, so that a file name that is not valid
    // UTF-8 still names its file. A file that may not be scanned (MayScan) is refused after creation.
    void Start(std::vector<std::string> arguments);

    [[nodiscard]] TTreeStore& Store() { return FStore; }
    [[nodiscard]] TFormChunkwell& Form() { return *FForm; }
    [[nodiscard]] TFormCommands& Commands() { return *FCommands; }
    [[nodiscard]] TMainMenus& Menus() { return *FMenus; }
    [[nodiscard]] TChunkTreeModel* Model() const { return FModel; }
    [[nodiscard]] TChunkTreeView* Chunk_Tree() const { return FTree; }
    [[nodiscard]] TMainStatus* Main_Status() const { return FStatus; }
    [[nodiscard]] TScanProgress* ScanProgress() const { return FScanProgress; }
    [[nodiscard]] TProblemsPanel* Problems() const { return FProblems; }
    [[nodiscard]] TFindBar* FindBar() const { return FFindBar; }
    [[nodiscard]] THexPane* HexPane() const { return FHexPane; }
    // The compared file's tree and hex pane (Compare With...), and their store.
    [[nodiscard]] TComparePanes* ComparePanes() const { return FComparePanes.get(); }
    [[nodiscard]] TTreeStore& ComparedStore() { return FComparedStore; }

    TWindowHandle Handle() override { return static_cast<TWindowHandle>(winId()); }
    void SetCaption(const std::string& caption) override;
    void SetApplicationTitle(const std::string& title) override;
    [[nodiscard]] std::string ApplicationTitle() const override;
    void UseTitleFont() override;
    void AcceptDroppedFiles() override { setAcceptDrops(true); }
    void Close() override { close(); }
    [[nodiscard]] std::string TreeFont() const override;
    void SetTreeFont(const std::string& description) override;
    [[nodiscard]] TWindowBounds NormalBounds() const override { return FNormalBounds; }
    // False while the frame is being put on the normal bounds, after the show or a restore: moves and
    // resizes count as the user's only after that.
    [[nodiscard]] bool FramePlaced() const { return !FFrameFitPending; }
    void SetNormalBounds(const TWindowBounds& bounds) override;
    [[nodiscard]] int WindowState() const override;
    void SetWindowState(int state) override;
    [[nodiscard]] std::vector<TWindowBounds> Screens() const override;
    [[nodiscard]] int HexPaneWidth() const override { return FHexPaneWidth; }
    void SetHexPaneWidth(int width) override;

    void ShowAboutBox(std::uint32_t version, const std::string& name) override;
    [[nodiscard]] const std::string& SettingsFile() const { return FSettingsFile; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Shows the window in the state the settings gave it.
    void ShowInStartState();
    void ConnectCommands();
    void ShowPopup(const QPoint& position);
    // The Problems panel's popup on a row: the command that mends its problem, if one does.
    void ShowProblemPopup(std::size_t row, const QPoint& globalPosition);
    void OpenDroppedFiles(const std::vector<std::string>& paths);
    void ConnectFind();
    // Find Next (Forward) or Find Previous: the bar shows what they found, or opens for a text first.
    void FindAgain(bool forward);
    void OpenRecentFile(std::size_t index);
    void Run(const std::function<void()>& command);
    // Keeps the normal bounds as the window frame stands while it is shown in the normal state.
    void FollowNormalFrame();
    // Back from maximised or minimised: the frame goes to the normal bounds kept meanwhile.
    void RestoreNormalBounds();
    // The frame's margins around the client area, once they are known.
    [[nodiscard]] std::optional<QMargins> FrameMargins() const;
    // True when the window's frame shows Bounds; otherwise asks for them with the frame's extents as
    // known now (none while the frame is not known).
    bool PlaceFrame(const TWindowBounds& bounds);
    // Applies the normal bounds to the frame once its extents are known, looking again WaitsLeft times.
    void FitFrameToNormalBounds(int waitsLeft);
    static constexpr int FRAME_WAITS = 100;
    static constexpr int FRAME_WAIT_MS = 20;
    static constexpr int RESTORE_SETTLE_MS = 100;
    // Shows the bytes of the node selected in the store.
    void ShowSelectedBytes();
    // Measures the tree's labels, after a scan or a change of font, and lays the panes out anew.
    void MeasureTreeLabels();
    // Gives the hex pane its width, the tree the rest.
    void ApplyHexPaneWidth();

    TTreeStore FStore;
    TTreeStore FComparedStore;
    TChunkTreeModel* FModel = nullptr;
    TChunkTreeView* FTree = nullptr;
    TMainStatus* FStatus = nullptr;
    TScanProgress* FScanProgress = nullptr;
    std::unique_ptr<TMainMenus> FMenus;
    TQtClipboard FClipboard;
    std::unique_ptr<TQtOpenDialog> FOpenDialog;
    std::unique_ptr<TQtSaveDialog> FSaveDialog;
    std::unique_ptr<TQtChunkEditorFactory> FEditors;
    std::unique_ptr<TQtFontDialog> FFontDialog;
    std::unique_ptr<TQtMendSizesDialog> FMendSizesDialog;
    std::unique_ptr<TQtOffsetDialog> FOffsetDialog;
    std::unique_ptr<TQtInsertChunkDialog> FInsertChunkDialog;
    std::unique_ptr<TQtRebuildPlanDialog> FRebuildPlanDialog;
    std::unique_ptr<TQtFoundFormsDialog> FFoundFormsDialog;
    TFindBar* FFindBar = nullptr;
    std::unique_ptr<TRecentFilesMenu> FRecentFilesMenu;
    QSplitter* FSplitter = nullptr;
    // The tree, and the compared file's beside it; the hex pane, and the compared file's below it.
    QSplitter* FTrees = nullptr;
    QSplitter* FHexPanes = nullptr;
    std::unique_ptr<TComparePanes> FComparePanes;
    QMenu* FProblemPopup = nullptr;
    TProblemsPanel* FProblems = nullptr;
    QSplitter* FHexSplitter = nullptr;
    THexPane* FHexPane = nullptr;
    int FHexPaneWidth = 0;
    // The width the tree's labels need (TChunkTreeView::LabelsWidth), as last measured.
    int FTreeLabelsWidth = 0;
    TQtShellOpen FShell;
    std::string FSettingsFile;
    std::string FApplicationTitle;
    TWindowBounds FNormalBounds;
    bool FFrameFitPending = false;
    // The fit after the show ends as soon as the frame arrives; the one after a restore by looking.
    bool FFitEndsOnArrival = true;
    int FFramePlacedLooks = 0;
    int FStartState = WINDOW_NORMAL; // the state the window shows in at the start
    std::unique_ptr<TFormChunkwell> FForm;
    std::unique_ptr<TFormCommands> FCommands;
    std::unique_ptr<TFindCommands> FFind;
};
