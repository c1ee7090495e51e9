#include "ChunkwellWindow.h"

#include "AppIcon.h"
#include "ChunkIcons.h"
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "CommandTable.h"
#include "ComparePanes.h"
#include "FileNames.h"
#include "FindBar.h"
#include "FindCommands.h"
#include "FontDescriptions.h"
#include "FormChunkEditor.h"
#include "FormChunkwell.h"
#include "FormCommands.h"
#include "FoundFormsDialog.h"
#include "FrameExtents.h"
#include "HexPane.h"
#include "InsertChunkDialog.h"
#include "KsPath.h"
#include "MainMenus.h"
#include "MainStatus.h"
#include "MendSizesDialog.h"
#include "OffsetDialog.h"
#include "ProblemsPanel.h"
#include "RebuildPlanDialog.h"
#include "RecentFilesMenu.h"
#include "ScanProgress.h"
#include "Settings.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include <filesystem>

namespace {

// Beside a portable copy or a build, else in the user's configuration directory.
std::string DefaultSettingsFile() {
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return SettingsFileIn(ExecutableDir(), DataDir(), userDir.toStdString() + "/");
}

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(LocalFileBytes(url));
    return paths;
}

} // namespace

TChunkwellWindow::TChunkwellWindow(std::string definitionsDir) {
    setObjectName(QStringLiteral("FormChunkwell"));
    FModel = new TChunkTreeModel(FStore, PaintChunkIcons(), this);
    FTree = new TChunkTreeView(this);
    FTree->SetChunkModel(FModel);
    FSplitter = new QSplitter(Qt::Vertical, this);
    FSplitter->setObjectName(QStringLiteral("TreeAndProblems"));
    FSplitter->setChildrenCollapsible(false);
    FTrees = new QSplitter(Qt::Horizontal, FSplitter);
    FTrees->setObjectName(QStringLiteral("Trees"));
    FTrees->setChildrenCollapsible(false);
    FTrees->addWidget(FTree);
    FSplitter->addWidget(FTrees);
    FProblems = new TProblemsPanel(FSplitter);
    FSplitter->addWidget(FProblems);
    FSplitter->setStretchFactor(0, 3);
    FSplitter->setStretchFactor(1, 1);
    // The hex pane keeps its width as the window is resized; the tree takes the rest.
    FHexSplitter = new QSplitter(Qt::Horizontal, this);
    FHexSplitter->setObjectName(QStringLiteral("TreeAndHex"));
    FHexSplitter->setChildrenCollapsible(false);
    FHexSplitter->addWidget(FSplitter);
    FHexPanes = new QSplitter(Qt::Vertical, FHexSplitter);
    FHexPanes->setObjectName(QStringLiteral("HexPanes"));
    FHexPanes->setChildrenCollapsible(false);
    FHexPane = new THexPane(FHexPanes);
    FHexPanes->addWidget(FHexPane);
    FHexSplitter->addWidget(FHexPanes);
    FComparePanes = std::make_unique<TComparePanes>(FComparedStore, *FModel, *FTree, *FTrees, *FHexPane,
                                                    *FHexPanes, *FHexSplitter);
    FHexSplitter->setStretchFactor(0, 1);
    FHexSplitter->setStretchFactor(1, 0);
    // The Find bar lies above the tree, hidden until Find is chosen.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    FFindBar = new TFindBar(central);
    // The bar keeps the height of its one row; the tree and the panes take the rest.
    FFindBar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    centralLayout->addWidget(FFindBar);
    centralLayout->addWidget(FHexSplitter, 1);
    setCentralWidget(central);
    FStatus = new TMainStatus(this);
    setStatusBar(FStatus);
    FMenus = std::make_unique<TMainMenus>(*this, *FTree, *FHexPane);
    FOpenDialog = std::make_unique<TQtOpenDialog>(*this);
    FSaveDialog = std::make_unique<TQtSaveDialog>(*this);
    FEditors = std::make_unique<TQtChunkEditorFactory>(*this);
    FFontDialog = std::make_unique<TQtFontDialog>(*this);
    FMendSizesDialog = std::make_unique<TQtMendSizesDialog>(*this);
    FOffsetDialog = std::make_unique<TQtOffsetDialog>(*this);
    FInsertChunkDialog = std::make_unique<TQtInsertChunkDialog>(*this);
    FRebuildPlanDialog = std::make_unique<TQtRebuildPlanDialog>(*this);
    FFoundFormsDialog = std::make_unique<TQtFoundFormsDialog>(*this);
    FProblemPopup = new QMenu(FProblems);
    FProblemPopup->setObjectName(QStringLiteral("ProblemPopup"));
    FRecentFilesMenu = std::make_unique<TRecentFilesMenu>(
        *FMenus->RecentFiles(), [this](std::size_t index) { OpenRecentFile(index); });
    const bool givenDir = !definitionsDir.empty();
    FForm = std::make_unique<TFormChunkwell>(FStore, *FStatus, *FMenus, std::move(definitionsDir));
    // A long scan of the file named on the command line shows the window with its progress at once,
    // instead of after the scan.
    FScanProgress = new TScanProgress(*FStatus, [this] {
        if (!isVisible())
            ShowInStartState();
    });
    FForm->SetProgress(FScanProgress);
    // The tree is empty while the first file is read: it says which file, not how to open one.
    connect(FScanProgress, &TScanProgress::RunningChanged, this, [this](bool running) {
        FTree->ShowReading(running
                               ? ShownPath(std::filesystem::path(FForm->CurrentFileName).filename().string())
                               : QString());
    });
    FSettingsFile = givenDir ? FForm->DefinitionsDir() + SETTINGS_FILE_NAME : DefaultSettingsFile();
    FCommands = std::make_unique<TFormCommands>(
        *FForm, FStore, *FStatus, *FMenus,
        TWindowServices{*this, *FTree, FClipboard, *FOpenDialog, *FSaveDialog, *FEditors, *FFontDialog, *this,
                        *FProblems, *FMendSizesDialog, *FRecentFilesMenu, *FInsertChunkDialog, FComparedStore,
                        *FComparePanes, FSettingsFile, *FRebuildPlanDialog, *FFoundFormsDialog});
    FFind = std::make_unique<TFindCommands>(*FForm, FStore, *FOffsetDialog);
    FHexPane->SetTyping(&FCommands->ByteTyping());
    FComparePanes->Connect(FCommands->Compare(),
                           [this](const std::function<void()>& command) { Run(command); });
    ConnectCommands();
    ConnectFind();
    // The design's client area of 709 x 380 pixels below the menu.
    resize(709, 380 + menuBar()->sizeHint().height());
}

TChunkwellWindow::~TChunkwellWindow() {
    if (MainWindowHandle == static_cast<TWindowHandle>(internalWinId()) && internalWinId() != 0)
        MainWindowHandle = 0;
    // The pane types through the commands, which go before it.
    FHexPane->SetTyping(nullptr);
    // The views and the models go before the stores they read.
    FComparePanes.reset();
    delete FTree;
    delete FModel;
}

void TChunkwellWindow::Start(std::vector<std::string> arguments) {
    // Refused only after creation, so that the refusal has the window as its owner and follows the
    // messages of creation.
    std::string refused;
    if (arguments.size() > 1 && !IsScannablePath(arguments[1])) {
        refused = arguments[1];
        arguments.resize(1);
    }
    Run([&] { FCommands->FormCreate(arguments); });
    if (!refused.empty())
        (void)MayScan(refused);
    if (!isVisible())
        ShowInStartState();
}

void TChunkwellWindow::ShowInStartState() {
    // Shown in its state only after its normal bounds: Qt keeps the bounds a window had when it was last
    // shown normal as those to restore.
    if (FStartState == WINDOW_MAXIMISED)
        showMaximized();
    else if (FStartState == WINDOW_MINIMISED)
        showMinimized();
    else
        show();
}

void TChunkwellWindow::ConnectCommands() {
    for (const TCommandRow& row : CommandRows()) {
        if (!row.Item || !row.Handler)
            continue;
        QAction* action = FMenus->Action(*row.Item);
        connect(action, &QAction::triggered, this,
                [this, action, item = *row.Item, checkable = row.Checkable, replacesView = row.ReplacesView] {
                    Run([&] {
                        // Qt has toggled the check already; the command inverts it itself.
                        if (checkable)
                            action->setChecked(!action->isChecked());
                        FCommands->Choose(item);
                    });
                    if (replacesView)
                        FTree->setFocus();
                });
    }
    connect(FProblems, &TProblemsPanel::ProblemChosen, this, [this](std::size_t row) {
        Run([this, row] { FCommands->ProblemActivated(row); });
        FTree->setFocus();
    });
    connect(FProblems, &TProblemsPanel::PopupRequested, this, &TChunkwellWindow::ShowProblemPopup);

    connect(FTree, &TChunkTreeView::customContextMenuRequested, this, &TChunkwellWindow::ShowPopup);
    // The Edit menu shows the popup's changes of structure as the popup would for the selected node.
    QMenu* edit = FMenus->Menu(TMenuPlace::Edit);
    connect(edit, &QMenu::aboutToShow, this, [this] {
        Run([this] { FCommands->PopupMenu1Popup(); });
        FMenus->ShowPopupStates(true);
    });
    connect(edit, &QMenu::aboutToHide, this, [this] { FMenus->ShowPopupStates(false); });
    connect(FTree, &TChunkTreeView::KeyDown, this,
            [this](int key, unsigned shift) { Run([&] { FCommands->Chunk_Tree_KeyDown(key, shift); }); });
    connect(FStatus, &TMainStatus::Resized, this,
            [this] { Run([this] { FCommands->Main_StatusResize(); }); });

    connect(FMenus->Action(TMenuItem::OverwriteBytes1), &QAction::toggled, FHexPane,
            &THexPane::ShowOverwriting);
    connect(FMenus->Action(TMenuItem::HexPane1), &QAction::toggled, this, [this](bool shown) {
        FHexPanes->setVisible(shown);
        if (shown)
            ApplyHexPaneWidth();
    });
    // The width the user gives the pane beside the tree; while comparing the panes lie below the trees.
    connect(FHexSplitter, &QSplitter::splitterMoved, this, [this] {
        if (!FComparePanes->Shown())
            FHexPaneWidth = FHexPanes->width();
    });
    connect(FComparePanes.get(), &TComparePanes::Hidden, this, [this] { ApplyHexPaneWidth(); });
    // The store's selection, and a rebuild after a rescan (an edit, an undo), change the bytes on show.
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowSelectedBytes(); });
    connect(FModel, &TChunkTreeModel::StoreReset, this, [this] {
        ShowSelectedBytes();
        MeasureTreeLabels();
    });
    connect(FHexPane, &THexPane::ByteClicked, this,
            [this](std::uint64_t offset) { Run([&] { FCommands->SelectAtOffset(offset); }); });
}

void TChunkwellWindow::Run(const std::function<void()>& command) {
    FCommands->Run(command);
}

void TChunkwellWindow::ShowSelectedBytes() {
    FComparePanes->ShowSelectedBytes();
}

void TChunkwellWindow::SetHexPaneWidth(int width) {
    FHexPaneWidth = width;
    ApplyHexPaneWidth();
}

void TChunkwellWindow::MeasureTreeLabels() {
    FTreeLabelsWidth = FTree->LabelsWidth();
    ApplyHexPaneWidth();
}

void TChunkwellWindow::ApplyHexPaneWidth() {
    const int room = FHexSplitter->width() - FHexSplitter->handleWidth();
    if (room <= 0 || !FHexPane->isVisibleTo(this) || FComparePanes->Shown())
        return;
    // By default the tree comes first: its labels name what the bytes are. The pane takes what the
    // labels leave, as wide as its rows at most (its text column, then its bytes, may drop out of view,
    // and it scrolls sideways) and no narrower than its scroll bars; a wider window gives the tree what
    // the pane cannot use.
    const int full = FHexPane->sizeHint().width();
    const int least = std::min(FHexPane->minimumSizeHint().width(), room / 2);
    const int width = FHexPaneWidth > 0 ? FHexPaneWidth : std::clamp(room - FTreeLabelsWidth, least, full);
    FHexSplitter->setSizes({std::max(1, room - width), width});
}

void TChunkwellWindow::ConnectFind() {
    const auto on = [this](TMenuItem item, std::function<void()> command) {
        connect(FMenus->Action(item), &QAction::triggered, this, [this, command] { Run(command); });
    };
    on(TMenuItem::Find1, [this] { FFindBar->Open(); });
    on(TMenuItem::FindNext1, [this] { FindAgain(true); });
    on(TMenuItem::FindPrevious1, [this] { FindAgain(false); });
    on(TMenuItem::GoToOffset1, [this] {
        if (const std::optional<std::uint64_t> offset = FFind->GoToOffset())
            FHexPane->ShowByte(*offset);
    });
    connect(FFindBar, &TFindBar::TextChanged, this, [this](const std::string& text) {
        Run([&] { FFindBar->ShowStatus(FFind->FindTextChanged(text)); });
    });
    connect(FFindBar, &TFindBar::NextRequested, this, [this] { Run([this] { FindAgain(true); }); });
    connect(FFindBar, &TFindBar::PreviousRequested, this, [this] { Run([this] { FindAgain(false); }); });
    connect(FFindBar, &TFindBar::Closed, this, [this] { FTree->setFocus(); });
}

void TChunkwellWindow::FindAgain(bool forward) {
    if (FFind->FindText().empty()) {
        FFindBar->Open();
        return;
    }
    FFindBar->show();
    FFindBar->ShowStatus(forward ? FFind->FindNext() : FFind->FindPrevious());
}

void TChunkwellWindow::ShowPopup(const QPoint& position) {
    Run([this] { FCommands->PopupMenu1Popup(); });
    FMenus->ShowPopupStates(true);
    FMenus->PopupMenu1()->exec(FTree->viewport()->mapToGlobal(position));
    FMenus->ShowPopupStates(false);
}

void TChunkwellWindow::ShowProblemPopup(std::size_t row, const QPoint& globalPosition) {
    const std::optional<TMenuItem> mend = FCommands->ProblemMend(row);
    if (!mend)
        return;
    FProblemPopup->clear();
    QAction* action = FProblemPopup->addAction(FMenus->Action(*mend)->text());
    action->setObjectName(QStringLiteral("MendProblem"));
    connect(action, &QAction::triggered, this,
            [this, row] { Run([this, row] { FCommands->MendProblem(row); }); });
    FProblemPopup->exec(globalPosition);
}

void TChunkwellWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromUtf8(caption));
}

void TChunkwellWindow::SetApplicationTitle(const std::string& title) {
    // Not Qt's application display name: on X11 Qt appends that, after a dash, to the title of every
    // window whose title does not end in it, message boxes and dialogs included.
    FApplicationTitle = title;
}

std::string TChunkwellWindow::ApplicationTitle() const {
    return FApplicationTitle.empty() ? QCoreApplication::applicationName().toStdString() : FApplicationTitle;
}

void TChunkwellWindow::UseTitleFont() {
    // The tree has a font of its own, which this does not replace.
    setFont(QFontDatabase::systemFont(QFontDatabase::TitleFont));
}

void TChunkwellWindow::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    Run([&] { canClose = FCommands->FormCloseQuery(); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

void TChunkwellWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void TChunkwellWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> paths = LocalFiles(event->mimeData());
    event->acceptProposedAction();
    // The drag source waits until the drop returns: the scan and any box it shows come after that.
    QMetaObject::invokeMethod(
        this, [this, paths = std::move(paths)] { OpenDroppedFiles(paths); }, Qt::QueuedConnection);
}

void TChunkwellWindow::OpenRecentFile(std::size_t index) {
    Run([&] {
        // A name that has come to stand for a directory or a pipe is refused as a dropped one is.
        if (index < FRecentFilesMenu->Paths().size() && MayScan(FRecentFilesMenu->Paths()[index]))
            FCommands->RecentFile_Click(index);
    });
    // The tree shows another file: the keyboard goes back to it, as after Open.
    FTree->setFocus();
}

void TChunkwellWindow::OpenDroppedFiles(const std::vector<std::string>& paths) {
    Run([&] {
        if (paths.empty() || MayScan(paths.front()))
            FCommands->FilesDropped(paths);
    });
    FTree->setFocus();
}

std::string TChunkwellWindow::TreeFont() const {
    return FontToString(FTree->font());
}

void TChunkwellWindow::SetTreeFont(const std::string& description) {
    QFont font = StringToFont(description);
    // The labels are columns: a face that is missing falls back to a fixed-pitch one.
    font.setStyleHint(QFont::TypeWriter);
    FTree->setFont(font);
    FHexPane->setFont(font);
    FComparePanes->Tree()->setFont(font);
    FComparePanes->HexPane()->setFont(font);
    MeasureTreeLabels();
}

void TChunkwellWindow::SetNormalBounds(const TWindowBounds& bounds) {
    FNormalBounds = bounds;
    if (isVisible()) {
        FFrameFitPending = true;
        FitFrameToNormalBounds(FRAME_WAITS);
        return;
    }
    // Until the frame is known, the bounds go to the client area; the fit after the show puts them on
    // the frame.
    setGeometry(bounds.Left, bounds.Top, std::max(1, bounds.Width), std::max(1, bounds.Height));
    FFrameFitPending = true;
}

void TChunkwellWindow::RestoreNormalBounds() {
    // The frame's extents known now may still be those of the maximised frame, for a moment after the
    // state has changed: the first look waits for them, and only looks at the frame end this fit, not a
    // move or resize reported meanwhile.
    FFrameFitPending = true;
    FFitEndsOnArrival = false;
    QTimer::singleShot(RESTORE_SETTLE_MS, this, [this] { FitFrameToNormalBounds(FRAME_WAITS); });
}

std::optional<QMargins> TChunkwellWindow::FrameMargins() const {
    if (const std::optional<QMargins> declared = DeclaredFrameExtents(*this))
        return declared;
    // Elsewhere Qt's frame stands, once it surrounds the client area.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    if (frame.size() == client.size() || !frame.contains(client))
        return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

bool TChunkwellWindow::PlaceFrame(const TWindowBounds& bounds) {
    const std::optional<QMargins> margins = FrameMargins();
    if (!margins)
        return false;
    const QRect client = geometry();
    const QRect wanted(bounds.Left + margins->left(), bounds.Top + margins->top(),
                       std::max(1, bounds.Width - margins->left() - margins->right()),
                       std::max(1, bounds.Height - margins->top() - margins->bottom()));
    if (client == wanted)
        return true;
    // Geometry is the client area's. A window manager answers later, and may place the window once
    // more after it mapped it: only a later look tells where it is.
    setGeometry(wanted);
    return false;
}

int TChunkwellWindow::WindowState() const {
    if (!isVisible())
        return FStartState;
    if (isMinimized())
        return WINDOW_MINIMISED;
    return isMaximized() ? WINDOW_MAXIMISED : WINDOW_NORMAL;
}

void TChunkwellWindow::SetWindowState(int state) {
    if (!isVisible()) {
        FStartState = state;
        return;
    }
    setWindowState(state == WINDOW_MINIMISED   ? Qt::WindowMinimized
                   : state == WINDOW_MAXIMISED ? Qt::WindowMaximized
                                               : Qt::WindowNoState);
}

std::vector<TWindowBounds> TChunkwellWindow::Screens() const {
    std::vector<TWindowBounds> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const auto add = [&screens](const QScreen* screen) {
        const QRect r = screen->availableGeometry();
        screens.push_back({r.left(), r.top(), r.width(), r.height()});
    };
    if (primary)
        add(primary);
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            add(screen);
    return screens;
}

void TChunkwellWindow::ShowAboutBox(std::uint32_t version, const std::string& name) {
    ::ShowAboutBox(this, version, name, MainIcon(), FShell);
}

void TChunkwellWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FFrameFitPending)
        QTimer::singleShot(0, this, [this] { FitFrameToNormalBounds(FRAME_WAITS); });
    // The splitter has its width only once the window is laid out.
    QTimer::singleShot(0, this, [this] { ApplyHexPaneWidth(); });
}

void TChunkwellWindow::FitFrameToNormalBounds(int waitsLeft) {
    if (!FFrameFitPending || windowState() != Qt::WindowNoState || DeclaredOutOfNormalState(*this))
        return;
    // A window manager tells the frame's extents some time after the window is mapped, and a window
    // restored from maximised may keep the maximised extents for a moment; without a window manager
    // they never come, and the bounds stay those of the client area. So the frame is placed until it
    // shows the bounds, each time with the extents then known.
    // Done when two looks in a row find the frame in place: extents that change under it show between.
    FFramePlacedLooks = PlaceFrame(FNormalBounds) ? FFramePlacedLooks + 1 : 0;
    if (FFramePlacedLooks >= 2 || waitsLeft == 0) {
        FFrameFitPending = false;
        FFitEndsOnArrival = true;
        FFramePlacedLooks = 0;
    } else
        QTimer::singleShot(FRAME_WAIT_MS, this, [this, waitsLeft] { FitFrameToNormalBounds(waitsLeft - 1); });
}

void TChunkwellWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    const Qt::WindowStates left = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    // Back to normal: to the bounds kept meanwhile, which the window did not always show before (it may
    // have started maximised). At once, before the events already queued: a window manager may move and
    // resize the frame in two steps, and a frame followed between them (the normal place with the
    // maximised size) would stand for the bounds kept.
    if ((change->oldState() & left) != 0 && windowState() == Qt::WindowNoState)
        RestoreNormalBounds();
}

void TChunkwellWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FollowNormalFrame();
}

void TChunkwellWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FollowNormalFrame();
    // The tree takes what the window gains or loses; the pane keeps its width once the splitter is laid
    // out anew.
    QTimer::singleShot(0, this, [this] { ApplyHexPaneWidth(); });
}

void TChunkwellWindow::FollowNormalFrame() {
    if (!isVisible() || windowState() != Qt::WindowNoState || DeclaredOutOfNormalState(*this))
        return;
    const std::optional<QMargins> margins = FrameMargins();
    if (FFrameFitPending && !margins)
        return;
    // Without a frame (no window manager) the client area is the window's bounds.
    const QRect frame = geometry().marginsAdded(margins.value_or(QMargins()));
    // The frame has arrived where it was put: what moves it from now on is the user's.
    if (FFrameFitPending && FFitEndsOnArrival &&
        frame == QRect(FNormalBounds.Left, FNormalBounds.Top, FNormalBounds.Width, FNormalBounds.Height))
        FFrameFitPending = false;
    if (FFrameFitPending)
        return;
    FNormalBounds = {frame.left(), frame.top(), frame.width(), frame.height()};
}
