// A long scan in the window: a bar and a Cancel button show while it runs, Esc or a close stops it, the
// input meant for other commands waits, and the chunks found so far stay on show.
#include "ChunkBuilder.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FormChunkwell.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "LibRiffChunks.h"
#include "MainStatus.h"
#include "ScanProgress.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

namespace {

// Calls Seen at every paint of the widget watched.
class TProgressPaintRecorder : public QObject {
public:
    TProgressPaintRecorder(QWidget& watched, std::function<void()> seen) : FSeen(std::move(seen)) {
        watched.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            FSeen();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FSeen;
};

} // namespace

class ScanProgressWindowTest : public QObject {
    Q_OBJECT

private:
    std::string ManyChunks() {
        TChunkBuilder builder;
        builder.Begin("RIFF", "WAVE");
        for (std::size_t i = 1; i < 3 * SCAN_PROGRESS_CHUNKS; ++i)
            builder.Chunk("abcd", {});
        return FDir.Write("many.wav", builder.End().Bytes());
    }

    TTempDir FDir;
    std::vector<TMessage> FMessages;

private slots:
    void init() { RecordMessages(FMessages); }

    void escOrACloseStopsTheScan_data() {
        QTest::addColumn<bool>("byClose");
        QTest::newRow("Esc") << false;
        QTest::newRow("close") << true;
    }

    void escOrACloseStopsTheScan() {
        QFETCH(bool, byClose);
        const std::string path = ManyChunks();
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell"});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A small file first: its scan asks nothing, and its tree is there to be clicked.
        window.Commands().FilesDropped({FDir.Write("small.wav", SmallWave())});
        QTreeView* tree = window.Chunk_Tree();
        const QModelIndex riff = tree->model()->index(0, 0, tree->currentIndex());
        QVERIFY(riff.isValid());
        QTRY_VERIFY(!tree->visualRect(riff).isEmpty());
        const QPoint riffRow = tree->visualRect(riff).center();
        TScanProgress& progress = *window.ScanProgress();
        progress.SetDelay(0);

        bool shown = false;
        bool closed = true;
        bool rootBefore = false;
        bool rootAfterClick = false;
        // Runs at the first look at the input, in the middle of the scan.
        QTimer::singleShot(0, &window, [&] {
            shown = progress.Shown() && progress.CancelButton()->isVisible();
            rootBefore = tree->currentIndex() == riff.parent();
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, riffRow);
            rootAfterClick = tree->currentIndex() == riff.parent();
            if (byClose)
                closed = window.close();
            else
                QTest::keyClick(&window, Qt::Key_Escape);
        });
        window.Commands().FilesDropped({path});

        QVERIFY(shown);
        QVERIFY(rootBefore);
        QVERIFY2(rootAfterClick, "a click during the scan selects nothing");
        if (byClose)
            QVERIFY(!closed);
        QVERIFY(!progress.Shown());
        QVERIFY(!progress.CancelButton()->isVisible());
        QCOMPARE(window.Form().Document().Chunks().size(), SCAN_PROGRESS_CHUNKS);
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(QString::fromStdString(FMessages[0].Caption), QStringLiteral("Scan Cancelled"));
        // The window takes input again, a close included.
        QVERIFY(window.isVisible());
        QVERIFY(window.close());
    }

    // What the user sees of a long open, looked at at every paint of the bar: each piece's caption, the
    // building to its end, the tree saying which file it reads, and the bar over the path panel only.
    void theProgressShowsEveryPieceToItsEnd() {
        const std::string path = ManyChunks();
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell"});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString hint = window.Chunk_Tree()->EmptyText();
        TScanProgress& progress = *window.ScanProgress();
        progress.SetDelay(0);
        TMainStatus& status = *window.Main_Status();
        QStringList painted;
        QStringList treeSaid;
        bool coversOnlyThePath = true;
        TProgressPaintRecorder recorder(*progress.Bar(), [&] {
            painted.append(progress.Bar()->text());
            treeSaid.append(window.Chunk_Tree()->EmptyText());
            const QRect bar = progress.Bar()->parentWidget()->geometry();
            coversOnlyThePath = coversOnlyThePath && status.Panel(PANEL_PATH)->geometry().contains(bar) &&
                                !bar.intersects(status.Panel(PANEL_COUNT)->geometry()) &&
                                !bar.intersects(status.Panel(PANEL_TOTAL)->geometry());
        });
        window.Commands().FilesDropped({path});

        QVERIFY2(!painted.isEmpty(), "the bar showed");
        QCOMPARE(painted.first().section(QLatin1Char(' '), 0, 0), QStringLiteral("Scanning"));
        QVERIFY2(painted.contains(QStringLiteral("Building the tree 100%")), qPrintable(painted.join(", ")));
        // Each piece after the building shows its caption before it starts.
        const qsizetype built = painted.indexOf(QStringLiteral("Building the tree 100%"));
        QCOMPARE(painted.mid(built + 1), (QStringList{QStringLiteral("Showing the tree..."),
                                                      QStringLiteral("Looking for problems...")}));
        QCOMPARE(treeSaid.first(), QStringLiteral("Reading many.wav..."));
        QVERIFY(coversOnlyThePath);
        QCOMPARE(window.Chunk_Tree()->EmptyText(), hint);
        QVERIFY(!progress.Bar()->isVisible());
        QVERIFY(FMessages.empty());
    }

    // The file named on the command line is scanned at creation, before the window shows: a long scan
    // shows the window with its progress rather than nothing until the scan ends.
    void aLongScanAtTheStartShowsTheWindow() {
        const std::string path = ManyChunks();
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.ScanProgress()->SetDelay(0);
        bool visibleDuringTheScan = false;
        QTimer::singleShot(0, &window, [&] { visibleDuringTheScan = window.isVisible(); });
        window.Start({"chunkwell", path});
        QVERIFY(visibleDuringTheScan);
        QVERIFY(window.isVisible());
        QCOMPARE(window.Form().Document().Chunks().size(), 3 * SCAN_PROGRESS_CHUNKS);
    }
};

QTEST_MAIN(ScanProgressWindowTest)
#include "ScanProgressWindowTest.moc"
