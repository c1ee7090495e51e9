// The main window as built: menus, start-up, opening by argument and by drop, status panels, popup
// shortcuts.
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "MainStatus.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QtTest>

#include <memory>

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    struct Shown {
        TMessage Message;
        bool WindowVisible;
    };

    std::unique_ptr<TChunkwellWindow> NewWindow(bool withDefinitions = true) {
        auto window =
            std::make_unique<TChunkwellWindow>(withDefinitions ? WriteDefinitions(FDir) : FDir.Path() + "/");
        window->Menus().SetChecked(TMenuItem::AnalyseChunkData1, false);
        FWindow = window.get();
        return window;
    }

    TTempDir FDir;
    std::vector<Shown> FShown;
    TChunkwellWindow* FWindow = nullptr;

private slots:
    void init() {
        FShown.clear();
        FWindow = nullptr;
        SetMsgBoxHandler([this](const TMessage& message) {
            FShown.push_back({message, FWindow && FWindow->isVisible()});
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
        row("OpenFile1", "Open File...", QKeySequence(Qt::CTRL | Qt::Key_O));
        row("ReanalyseFile1", "&Reanalyse File", QKeySequence(Qt::CTRL | Qt::Key_R));
        row("About1", "&About...", QKeySequence(Qt::Key_F1));
        row("Close1", "&Close", QKeySequence(Qt::ALT | Qt::Key_Q));
        row("UndoWrite1", "&Undo Write", QKeySequence(Qt::CTRL | Qt::Key_Z));
        row("RedoWrite1", "&Redo Write", QKeySequence(Qt::CTRL | Qt::Key_Y));
        row("AnalyseChunkData1", "Analyse Chunk Data", QKeySequence(), true, true);
        row("BigEndian1", "&Big Endian", QKeySequence(Qt::CTRL | Qt::Key_B), true, false);
        row("OddChunkPadding1", "Odd Chunk &Padding", QKeySequence(Qt::CTRL | Qt::Key_P), true, true);
        row("TreeFont1", "Tree &Font...", QKeySequence());
        row("EditChunk1", "&Edit Chunk...", QKeySequence(Qt::Key_F4));
        row("CopyChunkOffset1", "Copy Chunk &Offset", QKeySequence(Qt::CTRL | Qt::Key_C));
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
                 QStringList({"OpenFile1", "ReanalyseFile1", "-", "About1", "-", "Close1"}));
        QCOMPARE(names(top[1]->menu()), QStringList({"UndoWrite1", "RedoWrite1"}));
        QCOMPARE(window.Menus().Action(TMenuItem::RedoWrite1)->shortcuts(),
                 QList<QKeySequence>(
                     {QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
        QCOMPARE(names(top[2]->menu()),
                 QStringList({"AnalyseChunkData1", "-", "BigEndian1", "OddChunkPadding1", "-", "TreeFont1"}));
        QCOMPARE(names(window.Menus().PopupMenu1()),
                 QStringList({"EditChunk1", "CopyChunkOffset1", "-", "CollapseAll1", "ExpandAll1"}));
    }

    void startWarnsBeforeTheWindowShowsThenOpensTheFirstArgument() {
        const std::string first = FDir.Write("first.wav", SmallWave());
        const std::string second = FDir.Write("second.wav", SmallWave());
        auto window = NewWindow(false);
        window->Start({"chunkwell", QString::fromStdString(first), QString::fromStdString(second)});
        QCOMPARE(FShown.size(), std::size_t{1});
        QCOMPARE(FShown[0].Message.Caption, std::string("File Error"));
        QVERIFY(!FShown[0].WindowVisible);
        // Owned by the window, whose handle exists before it shows.
        QCOMPARE(FShown[0].Message.Owner, static_cast<TWindowHandle>(window->winId()));
        QVERIFY(window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Kestrune Chunkwell 13.02.02"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("Kestrune Chunkwell 13.02.02"));
        QCOMPARE(window->Form().CurrentFileName, first);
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

    void aDropOfThreeFilesOpensTheFirst() {
        QList<QUrl> urls;
        for (const char* name : {"one.wav", "two.wav", "three.wav"})
            urls << QUrl::fromLocalFile(QString::fromStdString(FDir.Write(name, SmallWave())));
        auto window = NewWindow();
        window->Start({"chunkwell"});
        QVERIFY(window->acceptDrops());

        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        QCOMPARE(window->Form().CurrentFileName, urls[0].toLocalFile().toStdString());
        QCOMPARE(window->Main_Status()->Panel(1)->text(), QStringLiteral("Chunks: 3"));
    }

    void statusPanelsKeepTheirWidthsAndThePathTakesTheRest() {
        auto window = NewWindow();
        window->Start({"chunkwell"});
        TMainStatus* status = window->Main_Status();
        window->resize(1000 + window->width() - status->ClientWidth(), 400);
        QTRY_COMPARE(status->ClientWidth(), 1000);
        QCOMPARE(status->Panel(0)->width(), 660);
        QCOMPARE(status->Panel(1)->geometry().left(), status->Panel(0)->geometry().right() + 1);
        QCOMPARE(status->Panel(1)->width(), 120);
        QCOMPARE(status->Panel(2)->width(), 220);
        QVERIFY(!status->isSizeGripEnabled());
    }

    void popupShortcutsActWhileTheTreeHasTheFocus() {
        auto window = NewWindow();
        window->Start({"chunkwell", QString::fromStdString(FDir.Write("small.wav", SmallWave()))});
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

        window->Store().Select(window->Store().GetNodeFromIndex(0));
        QTest::keyClick(tree, Qt::Key_Left, Qt::ControlModifier);
        QVERIFY(!tree->isExpanded(window->Model()->index(0, 0)));
        QTest::keyClick(tree, Qt::Key_Right, Qt::ControlModifier);
        const QModelIndex riff = window->Model()->index(0, 0, window->Model()->index(0, 0));
        QVERIFY(tree->isExpanded(riff));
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
