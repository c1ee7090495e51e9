#include "ChunkwellWindow.h"

#include "ChunkIcons.h"
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "MainStatus.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

namespace {

std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toLocal8Bit().toStdString());
    return paths;
}

} // namespace

TChunkwellWindow::TChunkwellWindow(std::string definitionsDir) {
    setObjectName(QStringLiteral("FormChunkwell"));
    FModel = new TChunkTreeModel(FStore, PaintChunkIcons(), this);
    FTree = new TChunkTreeView(this);
    FTree->SetChunkModel(FModel);
    setCentralWidget(FTree);
    FStatus = new TMainStatus(this);
    setStatusBar(FStatus);
    FMenus = std::make_unique<TMainMenus>(*this, *FTree);
    FOpenDialog = std::make_unique<TQtOpenDialog>(*this);
    FEditors = std::make_unique<TQtChunkEditorFactory>(*this);
    FForm = std::make_unique<TFormChunkwell>(FStore, *FStatus, *FMenus, std::move(definitionsDir));
    FCommands =
        std::make_unique<TFormCommands>(*FForm, FStore, *FStatus, *FMenus,
                                        TWindowServices{*this, *FTree, FClipboard, *FOpenDialog, *FEditors});
    ConnectCommands();
    // The design's client area of 709 x 380 pixels below the menu.
    resize(709, 380 + menuBar()->sizeHint().height());
}

TChunkwellWindow::~TChunkwellWindow() {
    if (MainWindowHandle == static_cast<TWindowHandle>(internalWinId()) && internalWinId() != 0)
        MainWindowHandle = 0;
    // The view and the model go before the store they read.
    delete FTree;
    delete FModel;
}

void TChunkwellWindow::Start(const QStringList& arguments) {
    std::vector<std::string> args;
    for (const QString& argument : arguments)
        args.push_back(argument.toLocal8Bit().toStdString());
    Run([&] { FCommands->FormCreate(args); });
    show();
}

void TChunkwellWindow::ConnectCommands() {
    const auto on = [this](TMenuItem item, std::function<void()> command) {
        connect(FMenus->Action(item), &QAction::triggered, this, [this, command] { Run(command); });
    };
    TFormCommands& c = *FCommands;
    on(TMenuItem::OpenFile1, [&c] { c.OpenFile_Click(); });
    on(TMenuItem::ReanalyseFile1, [&c] { c.ReanalyseFile_Click(); });
    on(TMenuItem::About1, [&c] { c.About_Click(); });
    on(TMenuItem::Close1, [&c] { c.Close_Click(); });
    on(TMenuItem::UndoWrite1, [&c] { c.UndoWrite_Click(); });
    on(TMenuItem::RedoWrite1, [&c] { c.RedoWrite_Click(); });
    for (TMenuItem item :
         {TMenuItem::AnalyseChunkData1, TMenuItem::BigEndian1, TMenuItem::OddChunkPadding1}) {
        QAction* action = FMenus->Action(item);
        on(item, [&c, action, item] {
            // Qt has toggled the check already; the command inverts it itself.
            action->setChecked(!action->isChecked());
            c.ToggleCheck_Click(item);
        });
    }
    for (TMenuItem item :
         {TMenuItem::EditChunk1, TMenuItem::CopyChunkOffset1, TMenuItem::CollapseAll1, TMenuItem::ExpandAll1})
        on(item, [&c, item] { c.PopupShortcut(item); });

    connect(FTree, &TChunkTreeView::customContextMenuRequested, this, &TChunkwellWindow::ShowPopup);
    connect(FTree, &TChunkTreeView::KeyDown, this,
            [this](int key, unsigned shift) { Run([&] { FCommands->Chunk_Tree_KeyDown(key, shift); }); });
    connect(FStatus, &TMainStatus::Resized, this,
            [this] { Run([this] { FCommands->Main_StatusResize(); }); });
}

void TChunkwellWindow::ShowPopup(const QPoint& position) {
    Run([this] { FCommands->PopupMenu1Popup(); });
    FMenus->ShowPopupStates(true);
    FMenus->PopupMenu1()->exec(FTree->viewport()->mapToGlobal(position));
    FMenus->ShowPopupStates(false);
}

void TChunkwellWindow::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromLocal8Bit(caption));
}

void TChunkwellWindow::SetApplicationTitle(const std::string& title) {
    QGuiApplication::setApplicationDisplayName(QString::fromLocal8Bit(title));
}

std::string TChunkwellWindow::ApplicationTitle() const {
    return QGuiApplication::applicationDisplayName().toLocal8Bit().toStdString();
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
    const std::vector<std::string> paths = LocalFiles(event->mimeData());
    event->acceptProposedAction();
    Run([&] { FCommands->FilesDropped(paths); });
}
