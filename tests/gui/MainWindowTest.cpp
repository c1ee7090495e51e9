// The main window as built: menus, start-up, opening by argument and by drop, status panels, the popup
// menu and its shortcuts, the selection's highlight.
#include "ChunkBuilder.h"
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FormChunkwell.h"
#include "GuiFiles.h"
#include "HexPane.h"
#include "KsMsgBox.h"
#include "MainMenus.h"
#include "MainStatus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <memory>

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    struct Shown {
        TMessage Message;
        bool WindowVisible;
        bool DuringDrop;
    };

    // The working folder for as long as it lives. The root label holds the path as given, and the tree's
    // width and the popup's place follow it: a test of them opens its file by its name in FDir, so that
    // they are the same wherever the temporary folder is.
    class TWorkingFolder {
    public:
        explicit TWorkingFolder(const std::string& folder) : FWas(QDir::currentPath()) {
            QDir::setCurrent(QString::fromStdString(folder));
        }
        ~TWorkingFolder() { QDir::setCurrent(FWas); }
        TWorkingFolder(const TWorkingFolder&) = delete;
        TWorkingFolder& operator=(const TWorkingFolder&) = delete;

    private:
        QString FWas;
    };

    std::unique_ptr<TChunkwellWindow> NewWindow(bool withDefinitions = true) {
        auto window =
            std::make_unique<TChunkwellWindow>(withDefinitions ? WriteDefinitions(FDir) : FDir.Path() + "/");
        window->Menus().SetChecked(TMenuItem::AnalyseChunkData1, false);
        FWindow = window.get();
        return window;
    }

    // Drops Paths on the window as a file manager does: as file: addresses with the names' bytes
    // percent-encoded. True when the window accepted the drag.
    bool Drop(const std::vector<std::string>& paths) {
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls << QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(FWindow, &enter);
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        FInDrop = true;
        QCoreApplication::sendEvent(FWindow, &drop);
        FInDrop = false;
        return enter.isAccepted() && drop.isAccepted();
    }

    // Opens Path as the route named ("command line" or "drop") opens it, the window started. A drop's file
    // opens once the event loop runs again.
    void OpenBy(const QString& route, const std::string& path) {
        if (route == QStringLiteral("command line")) {
            FWindow->Start({"chunkwell", path});
            return;
        }
        FWindow->Start({"chunkwell"});
        QVERIFY(Drop({path}));
    }

    TTempDir FDir;
    std::vector<Shown> FShown;
    TChunkwellWindow* FWindow = nullptr;
    bool FInDrop = false;

private slots:
    void init() {
        FShown.clear();
        FWindow = nullptr;
        FInDrop = false;
        SetMsgBoxHandler([this](const TMessage& message) {
            FShown.push_back({message, FWindow && FWindow->isVisible(), FInDrop});
            return IDOK;
        });
    }

    void menusAsBuilt_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<int>("tag");
        const auto row = [](const char* name, const char* caption, QKeySequence shortcut,
                            bool checkable = false, bool checked = false, int tag = 0) {
            QTest::newRow(name) << name << caption << shortcut << checkable << checked << tag;
        };
        row("OpenFile1", "&Open File...", QKeySequence(Qt::CTRL | Qt::Key_O));
        row("ReanalyseFile1", "&Reanalyse File", QKeySequence(Qt::CTRL | Qt::Key_R));
        row("About1", "&About...", QKeySequence(Qt::Key_F1));
        row("Close1", "&Close", QKeySequence(Qt::ALT | Qt::Key_Q));
        row("UndoWrite1", "&Undo Write", QKeySequence(Qt::CTRL | Qt::Key_Z));
        row("RedoWrite1", "&Redo Write", QKeySequence(Qt::CTRL | Qt::Key_Y));
        row("Find1", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F));
        row("FindNext1", "Find &Next", QKeySequence(Qt::Key_F3));
        row("FindPrevious1", "Find &Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3));
        row("GoToOffset1", "&Go to Offset...", QKeySequence(Qt::CTRL | Qt::Key_G));
        row("AnalyseChunkData1", "Analyse Chunk Data", QKeySequence(), true, true);
        row("BigEndian1", "&Big Endian", QKeySequence(Qt::CTRL | Qt::Key_B), true, false);
        row("OddChunkPadding1", "Odd Chunk &Padding", QKeySequence(Qt::CTRL | Qt::Key_P), true, true);
        row("HexPane1", "&Hex Pane", QKeySequence(Qt::CTRL | Qt::Key_H), true, true);
        row("TreeFont1", "Tree &Font...", QKeySequence());
        row("EditChunk1", "&Edit Chunk...", QKeySequence(Qt::Key_F4));
        row("CopyChunkOffset1", "Copy Chunk &Offset", QKeySequence(Qt::CTRL | Qt::Key_C));
        row("SaveChunkDataAs1", "Save Chunk Da&ta As...", QKeySequence(Qt::CTRL | Qt::Key_E));
        row("SaveChunkAs1", "Save Chunk &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
        row("ReplaceChunkData1", "Replace C&hunk Data...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
        row("InsertChunk1", "&Insert Chunk...", QKeySequence(Qt::Key_Insert));
        row("AddPadByte1", "Add Pad &Byte", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
        row("DeleteChunk1", "De&lete Chunk", QKeySequence(Qt::Key_Delete));
        row("CutTrailingBytes1", "Cut &Trailing Bytes", QKeySequence());
        row("RebuildAviIndex1", "Rebuild AVI &Index", QKeySequence());
        row("CompareWith1", "Compare &With...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
        row("CloseComparison1", "Close Compari&son", QKeySequence());
        row("NextDifference1", "Next &Difference", QKeySequence(Qt::Key_F8));
        row("PreviousDifference1", "Pre&vious Difference", QKeySequence(Qt::SHIFT | Qt::Key_F8));
        row("CollapseAll1", "&Collapse All", QKeySequence(Qt::CTRL | Qt::Key_Left), false, false, 1);
        row("ExpandAll1", "&Expand All", QKeySequence(Qt::CTRL | Qt::Key_Right), false, false, 2);
    }

    void menusAsBuilt() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        QFETCH(bool, checkable);
        QFETCH(bool, checked);
        QFETCH(int, tag);
        TChunkwellWindow window;
        auto* action = window.findChild<QAction*>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);
        QCOMPARE(action->shortcut(), shortcut);
        QCOMPARE(action->isCheckable(), checkable);
        QCOMPARE(action->isChecked(), checked);
        QCOMPARE(action->data().toInt(), tag);
    }

    void menusInOrder() {
        TChunkwellWindow window;
        const auto names = [](const QMenu* menu) {
            QStringList list;
            for (const QAction* action : menu->actions())
                list << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
            return list;
        };
        const QList<QAction*> top = window.menuBar()->actions();
        QCOMPARE(top.size(), 3);
        QCOMPARE(top[0]->text(), QStringLiteral("&Main"));
        QCOMPARE(top[1]->text(), QStringLiteral("&Edit"));
        QCOMPARE(top[2]->text(), QStringLiteral("&Options"));
        QCOMPARE(names(top[0]->menu()),
                 QStringList({"OpenFile1", "RecentFiles1", "CompareWith1", "CloseComparison1",
                              "ReanalyseFile1", "MendSizes1", "CutTrailingBytes1", "RebuildAviIndex1",
                              "ConvertToRf64_1", "ConvertToRiff_1", "RebuildFromGoodFile1", "FoundForms1",
                              "-", "About1", "-", "Close1"}));
        QCOMPARE(window.Menus().RecentFiles()->title(), QStringLiteral("Recent &Files"));
        // Beside the design's keys, the desktop's usual ones for reloading and quitting.
        QCOMPARE(window.Menus().Action(TMenuItem::ReanalyseFile1)->shortcuts(),
                 QList<QKeySequence>({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)}));
        QCOMPARE(
            window.Menus().Action(TMenuItem::Close1)->shortcuts(),
            QList<QKeySequence>({QKeySequence(Qt::ALT | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)}));
        QCOMPARE(names(top[1]->menu()),
                 QStringList({"UndoWrite1", "RedoWrite1", "-", "OverwriteBytes1", "-", "SaveChunkDataAs1",
                              "SaveChunkAs1", "ReplaceChunkData1", "InsertChunk1", "AddPadByte1",
                              "DeleteChunk1", "-", "Find1", "FindNext1", "FindPrevious1", "GoToOffset1", "-",
                              "NextDifference1", "PreviousDifference1"}));
        QCOMPARE(window.Menus().Action(TMenuItem::RedoWrite1)->shortcuts(),
                 QList<QKeySequence>(
                     {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        QCOMPARE(names(top[2]->menu()),
                 QStringList({"AnalyseChunkData1", "-", "BigEndian1", "OddChunkPadding1", "LenientSizes1",
                              "DetectByteOrder1", "-", "HexPane1", "TreeFont1"}));
        QCOMPARE(names(window.Menus().PopupMenu1()),
                 QStringList({"EditChunk1", "CopyChunkOffset1", "-", "SaveChunkDataAs1", "SaveChunkAs1",
                              "ReplaceChunkData1", "InsertChunk1", "AddPadByte1", "DeleteChunk1", "-",
                              "CollapseAll1", "ExpandAll1"}));
    }

    // In each menu of the bar an access key reaches one item: a key two items shared would only move
    // between them.
    void theBarsMenusShareNoAccessKey() {
        TChunkwellWindow window;
        for (const QAction* top : window.menuBar()->actions()) {
            QSet<QChar> keys;
            for (const QAction* action : top->menu()->actions()) {
                const QString text = action->text();
                const qsizetype at = text.indexOf(QLatin1Char('&'));
                if (action->isSeparator() || at < 0)
                    continue;
                const QChar key = text.at(at + 1).toLower();
                QVERIFY2(!keys.contains(key), qPrintable(top->text() + ": " + text));
                keys.insert(key);
            }
        }
    }

    void thePopupMenuShowsItsKeys() {
        // As on the desktops whose theme leaves shortcuts out of context menus (the offscreen platform
        // shows them by default).
        QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, true);
        const auto restore = qScopeGuard(
            [] { QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false); });
        TChunkwellWindow window;
        for (const QAction* action : window.Menus().PopupMenu1()->actions())
            if (!action->isSeparator())
                QVERIFY2(action->isShortcutVisibleInContextMenu() && !action->shortcut().isEmpty(),
                         qPrintable(action->objectName()));
    }

    // A key acts in the whole window, or only while one part of it has the keyboard (the popup's keys in
    // the tree, Ins for Overwrite Bytes in the hex pane): two parts may share a key, the window no other.
    void noTwoItemsShareAKey() {
        TChunkwellWindow window;
        QList<QAction*> actions = window.Menus().PopupMenu1()->actions();
        // An item in two menus is one action with one set of keys.
        for (const QAction* top : window.menuBar()->actions())
            for (QAction* action : top->menu()->actions())
                if (!actions.contains(action))
                    actions += action;
        const auto scope = [](const QAction& action) {
            if (action.shortcutContext() == Qt::WindowShortcut)
                return QStringLiteral("window");
            for (const QObject* object : action.associatedObjects())
                if (!qobject_cast<const QMenu*>(object))
                    return object->objectName();
            return QString();
        };
        QHash<QKeySequence, QPair<QString, QString>> owners;
        for (const QAction* action : actions)
            for (const QKeySequence& key : action->shortcuts()) {
                const QString where = scope(*action);
                QVERIFY2(!where.isEmpty(), qPrintable(action->objectName()));
                const QPair<QString, QString> owner = owners.value(key);
                QVERIFY2(owner.first.isEmpty() ||
                             (owner.first != where && owner.first != QLatin1String("window") &&
                              where != QLatin1String("window")),
                         qPrintable(key.toString() + " is taken twice: " + owner.second + ", " +
                                    action->objectName()));
                owners.insert(key, {where, action->objectName()});
            }
        QVERIFY(owners.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
        QVERIFY(window.Menus()
                    .Action(TMenuItem::OverwriteBytes1)
                    ->associatedObjects()
                    .contains(window.HexPane()));
    }

    void startWarnsBeforeTheWindowShowsThenOpensTheFirstArgument() {
        const std::string first = FDir.Write("first.wav", SmallWave());
        const std::string second = FDir.Write("second.wav", SmallWave());
        auto window = NewWindow(false);
        window->Start({"chunkwell", first, second});
        QCOMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(FShown[0].Message.Caption, std::string("File Error"));
        QVERIFY(!FShown[0].WindowVisible);
        // Owned by the window, whose handle exists before it shows.
        QCOMPARE(FShown[0].Message.Owner, static_cast<TWindowHandle>(window->winId()));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("first.wav - Kestrune Chunkwell 13.02.02"));
        QCOMPARE(window->ApplicationTitle(), std::string("Kestrune Chunkwell 13.02.02"));
        // Qt's display name stays unset, so that it reads as the application's name: on X11 Qt appends it
        // to every other window's title.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCOMPARE(window->Form().CurrentFileName, first);
    }

    // A rescan (Reanalyse File, a write, an undo) shows the branches expanded before expanded again where
    // their chunks still stand, and the others collapsed as they were.
    void aRescanKeepsTheExpandedBranches() {
        auto window = NewWindow();
        // Nodes: 0 root, 1 RIFF, 2 LIST at 12 with 3 INAM, 4 LIST at 32 with 5 ISFT, 6 data.
        window->Start({"chunkwell", FDir.Write("lists.wav", TChunkBuilder()
                                                                .Begin("RIFF", "WAVE")
                                                                .Begin("LIST", "INFO")
                                                                .Chunk("INAM", {'a', 'b'})
                                                                .End()
                                                                .Begin("LIST", "INFO")
                                                                .Chunk("ISFT", {'c', 'd'})
                                                                .End()
                                                                .Chunk("data", {1, 2, 3, 4})
                                                                .End()
                                                                .Bytes())});
        TChunkTreeView* tree = window->Chunk_Tree();
        const auto indexAt = [&](std::uint32_t node) {
            return window->Model()->IndexOf(window->Store().GetNodeFromIndex(node));
        };
        QVERIFY(!tree->isExpanded(indexAt(4)));
        tree->expand(indexAt(4));
        QTRY_VERIFY(window->Store().Expanded(window->Store().GetNodeFromIndex(4)));
        window->Store().Select(window->Store().GetNodeFromIndex(5));
        window->Menus().Action(TMenuItem::ReanalyseFile1)->trigger();
        QTRY_VERIFY(tree->isExpanded(indexAt(4)));
        QVERIFY(!tree->isExpanded(indexAt(2)));
        QVERIFY(tree->isExpanded(indexAt(1)));
        QVERIFY(tree->currentIndex().data().toString().contains(QStringLiteral("[ISFT]")));
    }

    void openingFillsTheModelAndThePanels() {
        auto window = NewWindow();
        const std::string path = FDir.Write("small.wav", SmallWave());
        window->Form().OpenRiffFile(path);

        const TChunkTreeModel* model = window->Model();
        QCOMPARE(model->rowCount(), 1);
        const QModelIndex root = model->index(0, 0);
        QCOMPARE(model->rowCount(root), 1);
        const QModelIndex riff = model->index(0, 0, root);
        QCOMPARE(model->rowCount(riff), 2);
        QVERIFY(model->data(root).toString().startsWith(QString::fromStdString("[" + path + "]")));
        QVERIFY(model->data(model->index(1, 0, riff))
                    .toString()
                    .startsWith(QStringLiteral("0x00000024: [data]")));
        QVERIFY(
            model->data(riff, Qt::DecorationRole).value<QIcon>().availableSizes().contains(QSize(16, 16)));
        QVERIFY(window->Chunk_Tree()->isExpanded(root));
        QVERIFY(window->Chunk_Tree()->isExpanded(riff));
        QCOMPARE(window->Chunk_Tree()->currentIndex(), root);

        TMainStatus* status = window->Main_Status();
        QCOMPARE(status->Panel(0)->text(), QString::fromStdString(path));
        QCOMPARE(status->Panel(1)->text(), QStringLiteral("Chunks: 3"));
        QCOMPARE(status->Panel(2)->text(), QStringLiteral("Total Chunk Size: 144"));
        QVERIFY(FShown.empty());
    }

    void aDropOfThreeFilesOpensTheFirstAfterTheDropReturns() {
        std::vector<std::string> paths;
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            paths.push_back(FDir.Write(name, WaveWithTail()));
        auto window = NewWindow();
        window->Start({"chunkwell"});
        QVERIFY(window->acceptDrops());

        QVERIFY(Drop(paths));
        // The drag source is released before the scan and its notices.
        QCOMPARE(window->Form().CurrentFileName, std::string());
        QTRY_COMPARE(window->Form().CurrentFileName, paths[0]);
        QCOMPARE(window->Main_Status()->Panel(1)->text(), QStringLiteral("Chunks: 3"));
        QVERIFY(!FShown.empty());
        QCOMPARE(FShown[0].Message.Caption, std::string("Chunk Size Notice"));
        for (const Shown& shown : FShown)
            QVERIFY(!shown.DuringDrop);
    }

    void aNameThatIsNotUtf8KeepsItsBytes_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("command line") << "command line";
        QTest::newRow("drop") << "drop";
    }

    void aNameThatIsNotUtf8KeepsItsBytes() {
        QFETCH(QString, route);
        const std::string path = FDir.Write(NOT_UTF8_NAME, SmallWave());
        auto window = NewWindow();
        OpenBy(route, path);
        QTRY_COMPARE(window->Form().CurrentFileName, path);
        QCOMPARE(window->Main_Status()->Panel(0)->text(), QFile::decodeName(QByteArray::fromStdString(path)));
        QCOMPARE(window->Main_Status()->Panel(1)->text(), QStringLiteral("Chunks: 3"));
        QVERIFY(FShown.empty());
    }

    void pathsThatAreNotFilesAreRefused_data() {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("kind");
        for (const char* route : {"command line", "drop"})
            for (const char* kind : {"directory", "pipe", "device"})
                QTest::addRow("%s from the %s", kind, route) << route << kind;
    }

    void pathsThatAreNotFilesAreRefused() {
        QFETCH(QString, route);
        QFETCH(QString, kind);
        std::string path = "/dev/null";
        if (kind == QStringLiteral("directory")) {
            path = FDir.Path();
        } else if (kind == QStringLiteral("pipe")) {
            path = FDir.File("pipe");
            std::remove(path.c_str());
            QCOMPARE(mkfifo(path.c_str(), 0600), 0);
        }
        auto window = NewWindow();
        OpenBy(route, path);
        QTRY_COMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(FShown[0].Message.Caption, std::string("File Error"));
        QCOMPARE(FShown[0].Message.Text,
                 "\"" + path + "\" is a " + kind.toStdString() + ", not a file: it cannot be analysed.");
        QCOMPARE(FShown[0].Message.Owner, static_cast<TWindowHandle>(window->winId()));
        QCOMPARE(window->Form().CurrentFileName, std::string());
        QVERIFY(window->isVisible());
    }

    // An empty tree says how to start, in its middle; once a file shows, the middle is the tree's.
    void anEmptyTreeSaysHowToStart() {
        auto window = NewWindow();
        window->Start({"chunkwell"});
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QWidget* viewport = window->Chunk_Tree()->viewport();
        const auto markedInTheMiddle = [viewport] {
            const QImage image = viewport->grab().toImage();
            const QColor background = viewport->palette().color(QPalette::Base);
            int marked = 0;
            for (int y = image.height() / 2 - 10; y < image.height() / 2 + 10; ++y)
                for (int x = 0; x < image.width(); ++x)
                    marked += image.pixelColor(x, y) != background ? 1 : 0;
            return marked;
        };
        QVERIFY2(markedInTheMiddle() > 20, "no hint in the middle of the empty tree");
        window->Form().OpenRiffFile(FDir.Write("small.wav", SmallWave()));
        QTRY_COMPARE(markedInTheMiddle(), 0);
    }

    void statusPanelsKeepTheirWidthsAndThePathTakesTheRest() {
        auto window = NewWindow();
        window->Start({"chunkwell"});
        TMainStatus* status = window->Main_Status();
        window->resize(1000 + window->width() - status->ClientWidth(), 400);
        QTRY_COMPARE(status->ClientWidth(), 1000);
        // The path takes the client width less 340, with detection on as off: the detected form has
        // no panel of its own, and rests on the count's panel as its tooltip.
        for (const bool detect : {true, false}) {
            window->Menus().Action(TMenuItem::DetectByteOrder1)->setChecked(!detect);
            window->Menus().Action(TMenuItem::DetectByteOrder1)->trigger();
            QCOMPARE(window->Menus().Checked(TMenuItem::DetectByteOrder1), detect);
            QCOMPARE(status->Panel(0)->width(), 660);
            QCOMPARE(status->Panel(1)->geometry().left(), status->Panel(0)->geometry().right() + 1);
            QCOMPARE(status->Panel(1)->width(), 120);
            QCOMPARE(status->Panel(2)->width(), 220);
            QCOMPARE(status->Panel(3)->width(), 0);
        }
        QVERIFY(!status->isSizeGripEnabled());
        window->Menus().Action(TMenuItem::DetectByteOrder1)->trigger();
        window->Form().DetectByteOrder(FDir.Write("small.wav", SmallWave()));
        QCOMPARE(status->Panel(1)->toolTip(), QStringLiteral("Detected RIFF: little-endian, padded"));
    }

    void popupShortcutsActWhileTheTreeHasTheFocus() {
        auto window = NewWindow();
        window->Start({"chunkwell", FDir.Write("small.wav", SmallWave())});
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        // On the root line Copy Chunk Offset is disabled: Ctrl+C leaves the clipboard alone.
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

        // The popup handler runs anew for the shortcut, so the item's stale state does not matter.
        window->Store().Select(window->Store().GetNodeFromIndex(2));
        QTest::keyClick(tree, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0x0000000C"));
        // The status bar says so over the path, for a few seconds.
        QLabel* note = window->Main_Status()->Note();
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), QStringLiteral("Copied 0x0000000C"));
        QCOMPARE(note->geometry(), window->Main_Status()->Panel(PANEL_PATH)->geometry());
        QTRY_VERIFY_WITH_TIMEOUT(!note->isVisible(), 5000);

        window->Store().Select(window->Store().GetNodeFromIndex(0));
        QTest::keyClick(tree, Qt::Key_Left, Qt::ControlModifier);
        QVERIFY(!tree->isExpanded(window->Model()->index(0, 0)));
        QTest::keyClick(tree, Qt::Key_Right, Qt::ControlModifier);
        const QModelIndex riff = window->Model()->index(0, 0, window->Model()->index(0, 0));
        QVERIFY(tree->isExpanded(riff));
    }

    void shiftF10OpensThePopupAtTheCurrentRow() {
        FDir.Write("small.wav", SmallWave());
        const TWorkingFolder folder(FDir.Path());
        auto window = NewWindow();
        window->Start({"chunkwell", "small.wav"});
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        window->Store().Select(window->Store().GetNodeFromIndex(2));

        QString shown;
        QPoint at;
        bool editEnabled = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = popup->objectName();
                at = popup->pos();
                editEnabled = window->Menus().Action(TMenuItem::EditChunk1)->isEnabled();
                popup->close();
            }
        });
        poll.start(10);
        QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(shown, QStringLiteral("PopupMenu1"));
        // The popup's handler ran for the chunk selected.
        QVERIFY(editEnabled);
        QCOMPARE(at, tree->viewport()->mapToGlobal(tree->visualRect(tree->currentIndex()).center()));
    }

    // The changes of structure apply to a chunk; Add Pad Byte only to an odd one without its pad byte.
    void thePopupEnablesTheChangesWhereTheyApply() {
        auto window = NewWindow();
        const auto bytes = TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("data", {1, 2, 3, 4})
                               .Chunk("note", {'a', 'b', 'c'}, false)
                               .End()
                               .Bytes();
        window->Start({"chunkwell", FDir.Write("odd.wav", bytes)});
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        const TMenuItem changes[] = {TMenuItem::SaveChunkDataAs1,  TMenuItem::SaveChunkAs1,
                                     TMenuItem::ReplaceChunkData1, TMenuItem::InsertChunk1,
                                     TMenuItem::AddPadByte1,       TMenuItem::DeleteChunk1};
        // Root, RIFF (whose size, 27, is odd as well), "data", "note".
        const std::vector<std::pair<std::uint32_t, QString>> rows = {
            {0, "000000"}, {1, "111111"}, {2, "111101"}, {3, "111111"}};
        for (const auto& [row, expected] : rows) {
            window->Store().Select(window->Store().GetNodeFromIndex(row));
            QString shown;
            QTimer poll;
            connect(&poll, &QTimer::timeout, [&] {
                if (auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                    for (TMenuItem item : changes)
                        shown +=
                            window->Menus().Action(item)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
                    popup->close();
                }
            });
            poll.start(10);
            QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
            QCOMPARE(shown, expected);
        }
    }

    // The changes of structure stand in the Edit menu as the popup's own items: the same actions, which
    // the Edit menu shows enabled as the popup would for the selected node, and which run from there.
    void theEditMenuHoldsThePopupsChanges() {
        auto window = NewWindow();
        const auto bytes = TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("data", {1, 2, 3, 4})
                               .Chunk("note", {'a', 'b', 'c'}, false)
                               .End()
                               .Bytes();
        const std::string path = FDir.Write("odd-edit.wav", bytes);
        window->Start({"chunkwell", path});
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QMenu* edit = window->Menus().Menu(TMenuPlace::Edit);
        const TMenuItem changes[] = {TMenuItem::SaveChunkDataAs1,  TMenuItem::SaveChunkAs1,
                                     TMenuItem::ReplaceChunkData1, TMenuItem::InsertChunk1,
                                     TMenuItem::AddPadByte1,       TMenuItem::DeleteChunk1};
        for (TMenuItem item : changes) {
            QAction* action = window->Menus().Action(item);
            QVERIFY(edit->actions().contains(action));
            QVERIFY(window->Menus().PopupMenu1()->actions().contains(action));
        }
        // Root, "data" (even, padded), "note" (odd, no pad byte).
        const std::vector<std::pair<std::uint32_t, QString>> rows = {
            {0, "000000"}, {2, "111101"}, {3, "111111"}};
        for (const auto& [row, expected] : rows) {
            window->Store().Select(window->Store().GetNodeFromIndex(row));
            edit->popup(window->mapToGlobal(QPoint(0, 0)));
            QTRY_VERIFY(edit->isVisible());
            QString shown;
            for (TMenuItem item : changes)
                shown += window->Menus().Action(item)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            edit->close();
            QCOMPARE(shown, expected);
        }
        // Closed, the items take their keys again wherever the popup last left them.
        QVERIFY(window->Menus().Action(TMenuItem::DeleteChunk1)->isEnabled());
        window->Store().Select(window->Store().GetNodeFromIndex(3));
        FShown.clear();
        edit->popup(window->mapToGlobal(QPoint(0, 0)));
        QTRY_VERIFY(edit->isVisible());
        QTest::keyClick(edit, Qt::Key_L);
        QCOMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(FShown[0].Message.Caption), QStringLiteral("Delete Chunk"));
        QCOMPARE(ReadAllBytes(path).size(), bytes.size() - 11);
    }

    // Del on a chunk asks, and the confirmed change is on show at once; Ctrl+Z takes it back.
    void deleteKeyDeletesTheSelectedChunk() {
        auto window = NewWindow();
        const std::string path = FDir.Write("small.wav", SmallWave());
        window->Start({"chunkwell", path});
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        window->Store().Select(window->Store().GetNodeFromIndex(2));
        FShown.clear();
        QTest::keyClick(tree, Qt::Key_Delete);
        QCOMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(FShown[0].Message.Caption), QStringLiteral("Delete Chunk"));
        QCOMPARE(ReadAllBytes(path).size(), std::size_t{144 - 24});
        QCOMPARE(window->Store().ItemsCount(), 3u);
        QCOMPARE(window->Menus().Action(TMenuItem::UndoWrite1)->text(),
                 QStringLiteral("&Undo Delete Chunk [fmt ] at 0x0000000C"));
        window->Menus().Action(TMenuItem::UndoWrite1)->trigger();
        QCOMPARE(ReadAllBytes(path), SmallWave());
        QCOMPARE(window->Store().ItemsCount(), 4u);
    }

    void asteriskRunsExpandAllOfTheSelectedNode_data() {
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("keypad") << Qt::KeyboardModifiers(Qt::KeypadModifier);
        QTest::newRow("main keys") << Qt::KeyboardModifiers();
    }

    void asteriskRunsExpandAllOfTheSelectedNode() {
        QFETCH(Qt::KeyboardModifiers, modifiers);
        auto window = NewWindow();
        window->Start({"chunkwell", FDir.Write("deep.wav", TChunkBuilder::DeepNesting(5))});
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
        TTreeStore& store = window->Store();
        const TNodeId root = store.GetNodeFromIndex(0);
        store.Collapse(root, true);
        store.Select(root);

        QSignalSpy changes(window->Model(), &TChunkTreeModel::StoreExpansionChanged);
        QTest::keyClick(tree, Qt::Key_Asterisk, modifiers);
        // Expand All changes the store once for the whole branch; Qt's own expansion goes node by node.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes[0][0].value<QModelIndex>(), window->Model()->IndexOf(root));
        QCOMPARE(changes[0][1].toBool(), true);
        QCOMPARE(changes[0][2].toBool(), true);
        for (std::uint32_t i = 0; i < store.ItemsCount(); ++i) {
            const TNodeId node = store.GetNodeFromIndex(i);
            if (store.Count(node) > 0)
                QVERIFY(tree->isExpanded(window->Model()->IndexOf(node)));
        }
    }

    void theSelectionIsHighlightedToTheRightEdge() {
        // Enough chunks for a vertical scroll bar, whose coming and going changes the view's width.
        TChunkBuilder file;
        file.Begin("RIFF", "WAVE");
        for (int i = 0; i < 40; ++i)
            file.Chunk("data", std::vector<std::uint8_t>(4));
        FDir.Write("many.wav", file.End().Bytes());
        const TWorkingFolder folder(FDir.Path());
        auto window = NewWindow();
        window->Start({"chunkwell", "many.wav"});
        // The tree alone, with room past its labels.
        window->Menus().Action(TMenuItem::HexPane1)->trigger();
        window->resize(1000, 300);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        QTRY_VERIFY(tree->verticalScrollBar()->isVisible());
        const auto rowOf = [&](std::uint32_t index) {
            return tree->visualRect(window->Model()->IndexOf(window->Store().GetNodeFromIndex(index)));
        };
        int labelsEnd = 0;
        for (std::uint32_t i = 0; i < 4; ++i) {
            const QModelIndex index = window->Model()->IndexOf(window->Store().GetNodeFromIndex(i));
            labelsEnd =
                std::max(labelsEnd, tree->visualRect(index).left() + tree->iconSize().width() +
                                        tree->fontMetrics().horizontalAdvance(index.data().toString()));
        }
        const int right = tree->viewport()->width() - 1;
        QVERIFY(labelsEnd < right - 100);

        // The root is selected as the file opens; the selection then moves, and only what Qt repaints
        // for that changes on the screen. Each step waits until the screen shows its row highlighted.
        QImage screen;
        const QPoint origin = tree->viewport()->mapTo(window.get(), QPoint(0, 0));
        const auto pixel = [&](int x, const QRect& row) {
            return screen.pixel(origin.x() + x, origin.y() + row.center().y());
        };
        const auto shownHighlighted = [&](std::uint32_t index) {
            screen = window->screen()->grabWindow(window->winId()).toImage();
            return pixel(labelsEnd + 20, rowOf(index)) != pixel(labelsEnd + 20, rowOf(3));
        };
        QTRY_VERIFY(shownHighlighted(0));
        window->Store().Select(window->Store().GetNodeFromIndex(2));
        QTRY_VERIFY(shownHighlighted(2));
        // Past the labels and at the right edge (inside the highlight's outline) alike.
        const QRgb highlight = pixel(labelsEnd + 20, rowOf(2));
        QVERIFY(highlight != pixel(labelsEnd + 20, rowOf(3)));
        QCOMPARE(pixel(right - 2, rowOf(2)), highlight);
        for (std::uint32_t other : {0u, 3u})
            QVERIFY(pixel(right - 2, rowOf(other)) != highlight);

        // Labels that fit never scroll sideways, at any width of the view; wider ones still do.
        for (int width : {800, 1200, 700}) {
            window->resize(width, 300);
            QTRY_COMPARE(tree->header()->sectionSize(0), tree->viewport()->width());
            QVERIFY(!tree->horizontalScrollBar()->isVisible());
        }
        window->resize(200, 300);
        QTRY_VERIFY(tree->horizontalScrollBar()->isVisible());
        QVERIFY(tree->header()->sectionSize(0) >= labelsEnd);
    }

    void optionChecksToggleOnceAndReachTheScanner() {
        auto window = NewWindow();
        window->Start({"chunkwell"});
        QAction* bigEndian = window->Menus().Action(TMenuItem::BigEndian1);
        bigEndian->trigger();
        QVERIFY(bigEndian->isChecked());
        QVERIFY(window->Form().ChunkReader->FBigEndian);
        bigEndian->trigger();
        QVERIFY(!bigEndian->isChecked());
        QVERIFY(!window->Form().ChunkReader->FBigEndian);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
