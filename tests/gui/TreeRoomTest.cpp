// The room the tree gets beside the hex pane: its labels in full at the window's first size, the pane
// taking what they leave, and the tree served first as the window widens.
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "GuiFiles.h"
#include "HexPane.h"
#include "MainMenus.h"
#include "TestData.h"

#include <QScrollBar>
#include <QSplitter>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>

class TreeRoomTest : public QObject {
    Q_OBJECT

private:
    // The window on Path with the definitions the program ships, so that the labels are those users see.
    std::unique_ptr<TChunkwellWindow> OpenWithShippedDefinitions(const std::string& path) {
        for (const char* name : {"RiffDef.ini", "KnownChunks.ini"})
            std::filesystem::copy_file(ShippedDataPath(name), FDir.File(name),
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(FDir.File("config.ini"));
        auto window = std::make_unique<TChunkwellWindow>(FDir.Path() + "/");
        window->Start({"chunkwell", path});
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        return window;
    }

    static void ExpandAll(TChunkwellWindow& window) {
        window.Store().Select(window.Store().GetNodeFromIndex(0));
        window.Menus().Action(TMenuItem::ExpandAll1)->trigger();
    }

    // The widths of the tree's side and the hex pane's once the window has laid them out at Width.
    static std::pair<int, int> SidesAt(TChunkwellWindow& window, int width) {
        window.resize(width, window.height());
        auto* splitter = window.findChild<QSplitter*>(QStringLiteral("TreeAndHex"));
        QTest::qWait(50);
        QCoreApplication::processEvents();
        return {splitter->sizes().at(0), splitter->sizes().at(1)};
    }

    TTempDir FDir;

private slots:
    void init() {
        SetMsgBoxHandler([](const TMessage& message) {
            qWarning("message: %s", message.Text.c_str());
            return IDOK;
        });
    }

    // Every label of the expanded tree, names, sizes and values, fits the tree at the first size; the
    // hex pane takes what is left, narrower than its rows.
    void theFirstSizeShowsTheLabelsInFull_data() {
        QTest::addColumn<QString>("file");
        const std::filesystem::path root = std::filesystem::path(FixtureDir()).parent_path().parent_path();
        QTest::newRow("tone.wav") << QString::fromStdString((root / "samples" / "tone.wav").string());
        QTest::newRow("AVI") << QString::fromStdString(FixturePath("ffmpeg-mjpeg-pcm.avi"));
    }
    void theFirstSizeShowsTheLabelsInFull() {
        QFETCH(QString, file);
        auto window = OpenWithShippedDefinitions(file.toStdString());
        QCOMPARE(window->frameGeometry().size(), QSize(960, 680));
        ExpandAll(*window);
        TChunkTreeView* tree = window->Chunk_Tree();
        QVERIFY(window->Store().ItemsCount() > 10);
        // The one column is as wide as its widest row in view: no sideways scrolling means every row fits.
        QTRY_COMPARE(tree->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(tree->font());
        int rows = 0;
        for (QModelIndex index = tree->model()->index(0, 0); index.isValid();
             index = tree->indexBelow(index)) {
            ++rows;
            int depth = 0;
            for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
                ++depth;
            const QString label = index.data().toString();
            const int right = tree->indentation() * (depth + 1) + tree->iconSize().width() +
                              metrics.horizontalAdvance(label);
            // The root's label is the file's path, which the status bar shows.
            QVERIFY2(depth == 0 || right <= tree->viewport()->width(), qPrintable(label));
        }
        QCOMPARE(rows, static_cast<int>(window->Store().ItemsCount()));
        THexPane* pane = window->HexPane();
        QVERIFY(pane->width() >= pane->minimumSizeHint().width());
        QVERIFY(pane->width() < pane->sizeHint().width());
    }

    // Widening a window too narrow for the labels widens the tree alone, and so does widening one whose
    // pane shows its whole rows; narrowing takes the width from the pane first.
    void wideningWidensTheTreeFirst() {
        auto window = OpenWithShippedDefinitions(FixturePath("ffmpeg-mjpeg-pcm.avi"));
        THexPane* pane = window->HexPane();
        const auto [narrowTree, narrowPane] = SidesAt(*window, 600);
        QCOMPARE(narrowPane, pane->minimumSizeHint().width());
        const auto [widerTree, widerPane] = SidesAt(*window, 700);
        QCOMPARE(widerTree, narrowTree + 100);
        QCOMPARE(widerPane, narrowPane);

        const auto [wideTree, widePane] = SidesAt(*window, 2400);
        QCOMPARE(widePane, pane->sizeHint().width());
        const auto [widestTree, widestPane] = SidesAt(*window, 2500);
        QCOMPARE(widestTree, wideTree + 100);
        QCOMPARE(widestPane, widePane);

        const auto [firstTree, firstPane] = SidesAt(*window, 960);
        QVERIFY(firstPane < widePane);
        QVERIFY(firstTree > widerTree);
    }
};

QTEST_MAIN(TreeRoomTest)
#include "TreeRoomTest.moc"
