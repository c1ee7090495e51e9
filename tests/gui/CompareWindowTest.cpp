// Compare With... in the window, on copies of two tool-made WAVEs of the same audio: sox's as the good
// file, ffmpeg's (with a "bext" and fewer samples) as the first: the trees side by side with the compared
// one read-only, expansion and selection following each other, F8 and Shift+F8, the marks as painted,
// both hex panes below the trees with the differing bytes marked, and Close Comparison.
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "CompareColours.h"
#include "ComparePanes.h"
#include "HexPane.h"
#include "KsMsgBox.h"
#include "MainMenus.h"
#include "MainStatus.h"
#include "ModalDialog.h"
#include "ProblemsPanel.h"
#include "TempDir.h"

#include <QAction>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace {

// ffmpeg-bext.wav with the shipped layouts: 0 root, 1 RIFF, 2 "fmt ", 3..8 its fields, 9 "bext",
// 10..23 its fields, 24 "data" (at 0x286). sox-pcm16-mono-8k.wav: 0 root, 1 RIFF, 2 "fmt ", 3..8, 9 "data"
// (at 0x24).
constexpr std::uint32_t FILE_FMT = 2;
constexpr std::uint32_t FILE_BEXT = 9;
constexpr std::uint32_t FILE_DATA = 24;
constexpr std::uint32_t GOOD_DATA = 9;
constexpr std::uint64_t DATA_AT = 0x286;

std::string Copy(const TTempDir& dir, const std::string& from, const std::string& to) {
    std::filesystem::copy_file(from, dir.File(to));
    return dir.File(to);
}

} // namespace

class CompareWindowTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TChunkwellWindow> Open() {
        for (const char* name : {"RiffDef.ini", "KnownChunks.ini"})
            if (!std::filesystem::exists(FDir.File(name)))
                Copy(FDir, std::string(CHUNKWELL_DATA_DIR) + "/" + name, name);
        FPath = FDir.File("file.wav");
        FGoodPath = FDir.File("good.wav");
        std::filesystem::remove(FPath);
        std::filesystem::remove(FGoodPath);
        Copy(FDir, std::string(CHUNKWELL_TEST_DATA_DIR) + "/ffmpeg-bext.wav", "file.wav");
        Copy(FDir, std::string(CHUNKWELL_TEST_DATA_DIR) + "/sox-pcm16-mono-8k.wav", "good.wav");
        auto window = std::make_unique<TChunkwellWindow>(FDir.Path() + "/");
        window->resize(1100, 600);
        window->Start({"chunkwell", FPath});
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        return window;
    }

    // Main / Compare With..., the Open dialog answered with the good file.
    bool CompareWithGood(TChunkwellWindow& window) {
        return RunOnModalDialogIf(
            [](const QDialog& dialog) { return qobject_cast<const QFileDialog*>(&dialog); },
            [&] { window.Menus().Action(TMenuItem::CompareWith1)->trigger(); },
            [this](QDialog& dialog) {
                dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                    ->setText(QString::fromStdString(FGoodPath));
                dialog.accept();
            });
    }

    static QModelIndex IndexAt(TChunkwellWindow& window, bool good, std::uint32_t index) {
        TTreeStore& store = good ? window.ComparedStore() : window.Store();
        TChunkTreeModel* model = good ? window.ComparePanes()->Model() : window.Model();
        return model->IndexOf(store.GetNodeFromIndex(index));
    }
    // The absolute index of the view's current row, or -1 for none.
    static std::int64_t Current(const TChunkTreeView& view, const TTreeStore& store) {
        const QModelIndex current = view.currentIndex();
        return current.isValid() ? std::int64_t{store.AbsoluteIndex(TChunkTreeModel::NodeOf(current))} : -1;
    }
    static QPair<std::int64_t, std::int64_t> CurrentPair(TChunkwellWindow& window) {
        return {Current(*window.Chunk_Tree(), window.Store()),
                Current(*window.ComparePanes()->Tree(), window.ComparedStore())};
    }

    TTempDir FDir;
    std::string FPath;
    std::string FGoodPath;
    std::vector<TMessage> FMessages;

private slots:
    void init() {
        FMessages.clear();
        SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            return IDOK;
        });
    }
    void cleanup() { SetMsgBoxHandler({}); }

    void theComparedTreeShowsBesideTheFirstAndIsReadOnly() {
        auto window = Open();
        TChunkTreeView* tree = window->Chunk_Tree();
        TChunkTreeView* compared = window->ComparePanes()->Tree();
        QVERIFY(!compared->isVisible());
        QVERIFY(CompareWithGood(*window));
        QTRY_VERIFY(compared->isVisible());
        QCOMPARE(compared->parentWidget(), tree->parentWidget());
        QVERIFY(compared->geometry().left() > tree->geometry().right());
        QVERIFY(compared->width() > tree->width() / 2);
        QCOMPARE(window->ComparedStore()
                     .Text(window->ComparedStore().GetNodeFromIndex(0))
                     .rfind("[" + FGoodPath, 0),
                 std::size_t{0});
        QVERIFY(!tree->isHeaderHidden());
        QCOMPARE(window->Model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File: file.wav"));
        QCOMPARE(window->ComparePanes()->Model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Good: good.wav (read-only)"));
        QCOMPARE(window->Main_Status()->Panel(PANEL_PATH)->text(),
                 QStringLiteral("4 differences from good.wav - ") + QString::fromStdString(FPath));
        // The popup's keys act on the first tree only: Delete and Enter in the compared one change nothing.
        QVERIFY(compared->actions().isEmpty());
        compared->setFocus();
        compared->setCurrentIndex(IndexAt(*window, true, GOOD_DATA));
        const std::uintmax_t size = std::filesystem::file_size(FGoodPath);
        QTest::keyClick(compared, Qt::Key_Delete);
        QTest::keyClick(compared, Qt::Key_Return);
        QCOMPARE(std::filesystem::file_size(FGoodPath), size);
        QCOMPARE(FMessages.size(), std::size_t{0});
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void expandingOrSelectingInOneTreeDoesTheSameInTheOther() {
        auto window = Open();
        QVERIFY(CompareWithGood(*window));
        TChunkTreeView* tree = window->Chunk_Tree();
        TChunkTreeView* compared = window->ComparePanes()->Tree();
        const QModelIndex fmt = IndexAt(*window, false, FILE_FMT);
        const QModelIndex goodFmt = IndexAt(*window, true, FILE_FMT);
        QVERIFY(!compared->isExpanded(goodFmt));
        tree->expand(fmt);
        QVERIFY(compared->isExpanded(goodFmt));
        compared->collapse(goodFmt);
        QVERIFY(!tree->isExpanded(fmt));
        tree->setCurrentIndex(IndexAt(*window, false, FILE_DATA));
        QCOMPARE(CurrentPair(*window), (QPair<std::int64_t, std::int64_t>{FILE_DATA, GOOD_DATA}));
        // A chunk only in the first file: the compared tree has nothing to select.
        tree->setCurrentIndex(IndexAt(*window, false, FILE_BEXT));
        QCOMPARE(CurrentPair(*window), (QPair<std::int64_t, std::int64_t>{FILE_BEXT, -1}));
    }

    void f8AndShiftF8SelectTheMarkedRowsInBothTrees() {
        auto window = Open();
        QVERIFY(CompareWithGood(*window));
        QVERIFY(ActivateAndSettle(*window));
        window->Chunk_Tree()->setFocus();
        using TPair = QPair<std::int64_t, std::int64_t>;
        // RIFF (size), "bext" (only in the file), "data" (size and bytes); "fmt " is the same.
        const QList<TPair> forward = {{1, 1}, {FILE_BEXT, -1}, {FILE_DATA, GOOD_DATA}, {1, 1}};
        for (const TPair& expected : forward) {
            QTest::keyClick(window.get(), Qt::Key_F8);
            QCOMPARE(CurrentPair(*window), expected);
        }
        QTest::keyClick(window.get(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(CurrentPair(*window), (TPair{FILE_DATA, GOOD_DATA}));
        QTest::keyClick(window.get(), Qt::Key_F8, Qt::ShiftModifier);
        QCOMPARE(CurrentPair(*window), (TPair{FILE_BEXT, -1}));
    }

    void eachRowIsPaintedAndTippedWithItsMarks() {
        auto window = Open();
        QVERIFY(CompareWithGood(*window));
        TChunkTreeView* tree = window->Chunk_Tree();
        tree->setCurrentIndex(IndexAt(*window, false, 0));
        const QColor base = QGuiApplication::palette().color(QPalette::Base);
        struct Case {
            std::uint32_t Node;
            unsigned Marks;
            const char* Tip;
        };
        const Case cases[] = {
            {1, COMPARE_SIZE, "different size"},
            {FILE_FMT, COMPARE_SAME, "same"},
            {FILE_BEXT, COMPARE_ONLY, "only in this file"},
            {FILE_DATA, COMPARE_SIZE | COMPARE_BYTES, "different size, different header or data bytes"}};
        tree->expand(IndexAt(*window, false, 1));
        for (const Case& c : cases) {
            const QModelIndex index = IndexAt(*window, false, c.Node);
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), QString::fromLatin1(c.Tip));
            const QColor expected = CompareBackground(c.Marks, base);
            QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>(), expected);
            // Painted to the row's right end, along its top line, which no letter reaches.
            const QRect row = tree->visualRect(index);
            const QColor painted =
                tree->viewport()->grab().toImage().pixelColor(tree->viewport()->width() - 3, row.top());
            QVERIFY2(painted.rgb() == (expected.isValid() ? expected : base).rgb(), c.Tip);
        }
    }

    void bothHexPanesShowTheChunkWithTheDifferingBytesMarked() {
        auto window = Open();
        QVERIFY(CompareWithGood(*window));
        THexPane* pane = window->HexPane();
        THexPane* compared = window->ComparePanes()->HexPane();
        QVERIFY(compared->isVisible());
        QCOMPARE(compared->parentWidget(), pane->parentWidget());
        // Each file a column: its bytes below its tree.
        QVERIFY(compared->geometry().left() > pane->geometry().right());
        QVERIFY(pane->mapTo(window.get(), QPoint()).y() >
                window->Chunk_Tree()->mapTo(window.get(), QPoint(0, window->Chunk_Tree()->height())).y());
        window->Chunk_Tree()->setCurrentIndex(IndexAt(*window, false, FILE_DATA));
        QCOMPARE(pane->Rows().Source().Span.Begin, DATA_AT);
        QCOMPARE(compared->Rows().Source().FileName, FGoodPath);
        QCOMPARE(compared->Rows().Source().Span.Begin, std::uint64_t{0x24});
        // The size's two low bytes differ (160 against 800), the ID not.
        const THexRow first = pane->Rows().Row(0);
        QString differs;
        for (unsigned k = 6; k < 14; ++k)
            differs += first.Cells[k].Differs ? QLatin1Char('X') : QLatin1Char('.');
        QCOMPARE(differs, QStringLiteral("....XX.."));
        // The blank between two differing cells takes their colour; that between two cells of the ID
        // the ID's.
        const auto between = [pane](std::uint64_t offset) {
            const QPoint left = *pane->CellCentre(offset);
            const QPoint right = *pane->CellCentre(offset + 1);
            return pane->viewport()->grab().toImage().pixelColor((left + right) / 2);
        };
        QCOMPARE(between(DATA_AT + 4).rgb(), pane->DifferingBackground().rgb());
        QCOMPARE(between(DATA_AT).rgb(), pane->Background(THexByteKind::HeaderId).rgb());
        // A chunk without a match: its bytes alone, the compared pane empty.
        window->Chunk_Tree()->setCurrentIndex(IndexAt(*window, false, FILE_BEXT));
        QVERIFY(!pane->Rows().Source().Against);
        QCOMPARE(compared->Rows().RowCount(), 0u);
    }

    void closeComparisonReturnsToOneTree() {
        auto window = Open();
        auto* splitter = window->findChild<QSplitter*>(QStringLiteral("TreeAndHex"));
        QTRY_VERIFY(splitter->sizes().back() > 0);
        const QList<int> beside = splitter->sizes();
        QVERIFY(CompareWithGood(*window));
        QAction* close = window->Menus().Action(TMenuItem::CloseComparison1);
        QVERIFY(close->isEnabled());
        close->trigger();
        // The hex pane beside the tree again, as wide as before the comparison.
        QCOMPARE(splitter->orientation(), Qt::Horizontal);
        QTRY_COMPARE(splitter->sizes(), beside);
        QVERIFY(!window->ComparePanes()->Tree()->isVisible());
        QVERIFY(!window->ComparePanes()->HexPane()->isVisible());
        QVERIFY(window->Chunk_Tree()->isHeaderHidden());
        QCOMPARE(window->Main_Status()->Panel(PANEL_PATH)->text(), QString::fromStdString(FPath));
        QVERIFY(!IndexAt(*window, false, 1).data(Qt::BackgroundRole).isValid());
        QVERIFY(!close->isEnabled());
        QVERIFY(!window->Menus().Action(TMenuItem::NextDifference1)->isEnabled());
        QCOMPARE(window->ComparedStore().ItemsCount(), 0u);
    }

    // The keyboard goes back to the tree after every command that replaces the view, wherever it was
    // (the hex pane, the Problems panel, the compared tree): a key typed next lands nowhere by accident.
    void theKeyboardGoesBackToTheTreeAfterACommandThatReplacesTheView() {
        auto window = Open();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        TChunkTreeView* tree = window->Chunk_Tree();
        QMenu* recent = window->findChild<QMenu*>(QStringLiteral("RecentFiles1"));
        QVERIFY(recent && !recent->actions().isEmpty());
        // The window's focus widget is the one that has the keyboard while the window is active, as it
        // is again once the Open dialog has closed.
        const auto focusThenRun = [&](QWidget* focus, const char* what,
                                      const std::function<void()>& command) {
            focus->setFocus();
            QTRY_VERIFY2(window->focusWidget() == focus, what);
            command();
            QTRY_VERIFY2(window->focusWidget() == tree, what);
        };
        focusThenRun(window->HexPane(), "Compare With", [&] { QVERIFY(CompareWithGood(*window)); });
        focusThenRun(window->ComparePanes()->HexPane(), "Close Comparison",
                     [&] { window->Menus().Action(TMenuItem::CloseComparison1)->trigger(); });
        QVERIFY(CompareWithGood(*window));
        focusThenRun(window->ComparePanes()->Tree(), "Close Comparison from the compared tree",
                     [&] { window->Menus().Action(TMenuItem::CloseComparison1)->trigger(); });
        // Bytes after the form give the Problems panel a row to have the keyboard.
        std::ofstream(FPath, std::ios::binary | std::ios::app) << "junk";
        focusThenRun(window->HexPane(), "Reanalyse File",
                     [&] { window->Menus().Action(TMenuItem::ReanalyseFile1)->trigger(); });
        QVERIFY(window->Problems()->isVisible());
        focusThenRun(window->Problems(), "Recent Files", [&] { recent->actions().front()->trigger(); });
    }
};

QTEST_MAIN(CompareWindowTest)
#include "CompareWindowTest.moc"
