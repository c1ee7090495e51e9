// The chunk tree model over the store, and the view kept in step with the store.
#include "ChunkTreeModel.h"
#include "ChunkBuilder.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FindBar.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "MainMenus.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QtTest>

#include <filesystem>
#include <optional>

class ChunkTreeModelTest : public QObject {
    Q_OBJECT

private:
    TTempDir FDir;

private slots:
    void init() {
        SetMsgBoxHandler([](const TMessage&) { return IDOK; });
    }

    void modelStaysConsistentThroughRebuildsAndDeletions() {
        TChunkwellWindow window(WriteDefinitions(FDir));
        TTreeStore& store = window.Store();
        QAbstractItemModelTester tester(window.Model(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy removed(window.Model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(window.Model(), &QAbstractItemModel::rowsInserted);

        const std::string path = FDir.Write("small.wav", SmallWave());
        window.Form().OpenRiffFile(path);
        QCOMPARE(window.Model()->rowCount(), 1);

        const TNodeId riff = store.GetNodeFromIndex(1);
        store.DeleteChildren(riff);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(window.Model()->rowCount(window.Model()->IndexOf(riff)), 0);

        store.AddChildObject(riff, "added", 0);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(window.Model()->data(window.Model()->index(0, 0, window.Model()->IndexOf(riff))).toString(),
                 QStringLiteral("added"));

        window.Form().OpenRiffFile(path);
        QCOMPARE(window.Model()->rowCount(window.Model()->IndexOf(store.GetNodeFromIndex(1))), 2);
    }

    void expansionAndSelectionFollowTheStoreAndTheView() {
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Form().OpenRiffFile(FDir.Write("small.wav", SmallWave()));
        TTreeStore& store = window.Store();
        TChunkTreeView* view = window.Chunk_Tree();
        const TChunkTreeModel* model = window.Model();
        const TNodeId root = store.GetNodeFromIndex(0);
        const TNodeId riff = store.GetNodeFromIndex(1);

        store.Collapse(root, true);
        QVERIFY(!view->isExpanded(model->IndexOf(root)));
        QVERIFY(!view->isExpanded(model->IndexOf(riff)));

        view->expand(model->IndexOf(root));
        QVERIFY(store.Expanded(root));
        QVERIFY(!store.Expanded(riff));

        store.Expand(root, true);
        QVERIFY(view->isExpanded(model->IndexOf(riff)));
        view->collapse(model->IndexOf(riff));
        QVERIFY(!store.Expanded(riff));

        const TNodeId data = store.GetNodeFromIndex(3);
        store.Select(data);
        QCOMPARE(view->currentIndex(), model->IndexOf(data));
        QVERIFY(view->selectionModel()->isSelected(model->IndexOf(data)));
        view->setCurrentIndex(model->IndexOf(riff));
        QCOMPARE(store.Selected(), riff);
    }

    void collapseAndExpandAllReachTheViewWithDrawingResumed() {
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Form().OpenRiffFile(FDir.Write("small.wav", SmallWave()));
        window.show();
        TChunkTreeView* view = window.Chunk_Tree();
        const QModelIndex root = window.Model()->index(0, 0);
        const QModelIndex riff = window.Model()->index(0, 0, root);
        window.Store().Select(window.Store().GetNodeFromIndex(0));

        window.Commands().CollapseExpandAll_Click(TAG_COLLAPSE_ALL);
        QVERIFY(view->updatesEnabled());
        QVERIFY(!view->isExpanded(root));
        QVERIFY(!view->isExpanded(riff));

        window.Commands().CollapseExpandAll_Click(TAG_EXPAND_ALL);
        QVERIFY(view->updatesEnabled());
        QVERIFY(view->isExpanded(root));
        QVERIFY(view->isExpanded(riff));
        // Laid out again: the last chunk has a row of its own below the others.
        QVERIFY(view->visualRect(window.Model()->index(1, 0, riff)).top() >
                view->visualRect(window.Model()->index(0, 0, riff)).top());
    }

    void expandAllOnACraftedDeepNestingDoesNotCrash() {
        const auto bytes = TChunkBuilder::DeepNesting(100000);
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Menus().SetChecked(TMenuItem::AnalyseChunkData1, false);
        window.Form().OpenRiffFile(FDir.Write("deep.bin", bytes));
        window.show();
        window.Store().Select(window.Store().GetNodeFromIndex(0));
        window.Commands().CollapseExpandAll_Click(TAG_EXPAND_ALL);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();

        const TTreeStore& store = window.Store();
        const TNodeId shallow = store.GetNodeFromIndex(TChunkTreeView::MAX_EXPANDED_LEVEL - 1);
        const TNodeId deep = store.GetNodeFromIndex(TChunkTreeView::MAX_EXPANDED_LEVEL);
        QVERIFY(window.Chunk_Tree()->isExpanded(window.Model()->IndexOf(shallow)));
        QVERIFY(!window.Chunk_Tree()->isExpanded(window.Model()->IndexOf(deep)));
        QVERIFY(store.Expanded(deep));
    }

    // The path in the root's label is UTF-8 as the file system gave it; the file's bytes are Latin-1.
    // Find takes what the user types as the same text.
    void labelsShowThePathAsUtf8AndTheFilesBytesAsLatin1() {
        TChunkwellWindow window(std::string(CHUNKWELL_DATA_DIR) + "/");
        const std::string name = "Z\xC3\xBCrich \xC3\xA9t\xC3\xA9.wav"; // "Zürich été.wav"
        std::filesystem::copy_file(std::string(CHUNKWELL_TEST_DATA_DIR) + "/ffmpeg-bext-latin1.wav",
                                   FDir.Path() + "/" + name);
        window.Form().OpenRiffFile(FDir.Path() + "/" + name);
        const TTreeStore& store = window.Store();
        const TChunkTreeModel* model = window.Model();
        const QString root = model->data(model->IndexOf(store.GetNodeFromIndex(0))).toString();
        QVERIFY2(root.contains(QString::fromUtf8("/Z\xC3\xBCrich \xC3\xA9t\xC3\xA9.wav] ")),
                 qPrintable(root));

        std::optional<TNodeId> field;
        for (std::uint32_t i = 0; i < store.ItemsCount() && !field; ++i)
            if (store.Text(store.GetNodeFromIndex(i)).find(": Description") != std::string::npos)
                field = store.GetNodeFromIndex(i);
        QVERIFY(field);
        QCOMPARE(model->data(model->IndexOf(*field)).toString(),
                 QString::fromUtf8("0x0000002C,256: Caf\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich : Description"));

        window.FindBar()->TextField()->setText(QString::fromUtf8("Caf\xC3\xA9"));
        QCOMPARE(store.Selected(), *field);
    }

    void keysReachTheCommandWithTheirModifiers() {
        TChunkwellWindow window(WriteDefinitions(FDir));
        TChunkTreeView* view = window.Chunk_Tree();
        QSignalSpy keys(view, &TChunkTreeView::KeyDown);
        QTest::keyClick(view, Qt::Key_Return);
        QTest::keyClick(view, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(view, Qt::Key_Return, Qt::ShiftModifier | Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_A, Qt::AltModifier);
        // Pressing a modifier is a key of its own, which the command ignores; the others as sent.
        QList<std::pair<int, unsigned>> sent;
        for (const QList<QVariant>& key : keys)
            if (key.at(0).toInt() != Qt::Key_Shift && key.at(0).toInt() != Qt::Key_Control &&
                key.at(0).toInt() != Qt::Key_Alt)
                sent.append({key.at(0).toInt(), key.at(1).toUInt()});
        const QList<std::pair<int, unsigned>> expected{{KEY_ENTER, SHIFT_NONE},
                                                       {KEY_ENTER, SHIFT_NONE},
                                                       {KEY_ENTER, SHIFT_SHIFT | SHIFT_CTRL},
                                                       {Qt::Key_A, SHIFT_ALT}};
        QCOMPARE(sent, expected);
    }
};

QTEST_MAIN(ChunkTreeModelTest)
#include "ChunkTreeModelTest.moc"
