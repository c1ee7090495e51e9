// The Find bar and Go to Offset as the user meets them: keys on the window, the bar's text field, the
// offset dialog.
#include "FindBar.h"
#include "ChunkTreeModel.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "GuiFiles.h"
#include "HexPane.h"
#include "KsMsgBox.h"
#include "ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class FindBarTest : public QObject {
    Q_OBJECT

private:
    // SmallWave's nodes with the "fmt " layout: 0 root, 1 RIFF, 2 "fmt ", 3 and 4 its fields, 5 "data".
    static constexpr std::uint32_t NODE_FMT = 2;
    static constexpr std::uint32_t NODE_FORMAT = 3;
    static constexpr std::uint32_t NODE_DATA = 5;

    std::unique_ptr<TChunkwellWindow> OpenWindow() {
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat Tag\n1=2\t0\tChannels\n");
        const std::string path = FDir.Write("find.wav", SmallWave());
        auto window = std::make_unique<TChunkwellWindow>(WriteDefinitions(FDir));
        window->Start({"chunkwell", path});
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
        window->Chunk_Tree()->setFocus();
        return window;
    }

    static std::int64_t SelectedIndex(TChunkwellWindow& window) {
        const TNodeId node = window.Store().Selected();
        return node == NO_NODE ? -1 : std::int64_t{window.Store().AbsoluteIndex(node)};
    }

    // The node the tree view shows as current, by absolute index.
    static std::int64_t ViewCurrent(TChunkwellWindow& window) {
        const QModelIndex current = window.Chunk_Tree()->currentIndex();
        return current.isValid()
                   ? std::int64_t{window.Store().AbsoluteIndex(TChunkTreeModel::NodeOf(current))}
                   : -1;
    }

    static void OpenFindBar(TChunkwellWindow& window) {
        QTest::keyClick(window.Chunk_Tree(), Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(window.FindBar()->TextField()->hasFocus());
    }

    // Runs Act on the Go to Offset dialog once it shows; Act must end it.
    void WithOffsetDialog(TChunkwellWindow& window, const std::function<void(QDialog&)>& act) {
        // The shortcut reaches only an active window, which the last dialog may not have given back yet.
        QVERIFY(ActivateAndSettle(window));
        QVERIFY(RunOnModalDialog(
            QStringLiteral("GoToOffsetDialog"),
            [&] { QTest::keyClick(window.Chunk_Tree(), Qt::Key_G, Qt::ControlModifier); }, act));
    }

    void GoTo(TChunkwellWindow& window, const QString& text) {
        WithOffsetDialog(window, [&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("OffsetText"));
            QVERIFY(field);
            field->setText(text);
            dialog.accept();
        });
    }

    TTempDir FDir;
    std::vector<TMessage> FMessages;

private slots:
    void init() { RecordMessages(FMessages); }

    void ctrlFShowsTheBarWithTheFocusInItsText() {
        auto window = OpenWindow();
        QVERIFY(!window->FindBar()->isVisible());
        OpenFindBar(*window);
        QVERIFY(window->FindBar()->isVisible());
        QCOMPARE(window->FindBar()->StatusLabel()->text(), QString());
    }

    // One row high at every size of the window: the tree keeps the room.
    void theBarKeepsItsOwnHeight() {
        auto window = OpenWindow();
        OpenFindBar(*window);
        for (const QSize size : {QSize(960, 680), QSize(700, 400), QSize(1200, 1000)}) {
            window->resize(size);
            QTRY_COMPARE(window->size(), size);
            QTRY_COMPARE(window->FindBar()->height(), window->FindBar()->sizeHint().height());
            QVERIFY2(window->Chunk_Tree()->height() > window->FindBar()->height() * 3,
                     qPrintable(QStringLiteral("tree %1, bar %2")
                                    .arg(window->Chunk_Tree()->height())
                                    .arg(window->FindBar()->height())));
        }
    }

    void typingSelectsTheFirstMatchAndF3MovesOn() {
        auto window = OpenWindow();
        window->Store().Collapse(window->Store().GetNodeFromIndex(0), true);
        OpenFindBar(*window);
        QLineEdit* text = window->FindBar()->TextField();
        QLabel* status = window->FindBar()->StatusLabel();
        QTest::keyClicks(text, QStringLiteral("form"));
        QCOMPARE(SelectedIndex(*window), NODE_FMT);
        QCOMPARE(ViewCurrent(*window), NODE_FMT);
        QCOMPARE(status->text(), QStringLiteral("1 of 2"));

        QTest::keyClick(text, Qt::Key_F3);
        QCOMPARE(SelectedIndex(*window), NODE_FORMAT);
        QCOMPARE(ViewCurrent(*window), NODE_FORMAT);
        QVERIFY(window->Chunk_Tree()->isExpanded(
            window->Model()->IndexOf(window->Store().GetNodeFromIndex(NODE_FMT))));
        QCOMPARE(status->text(), QStringLiteral("2 of 2"));
        QTest::keyClick(text, Qt::Key_F3);
        QCOMPARE(SelectedIndex(*window), NODE_FMT);
        QCOMPARE(status->text(), QStringLiteral("1 of 2"));
        QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(SelectedIndex(*window), NODE_FORMAT);
        QCOMPARE(status->text(), QStringLiteral("2 of 2"));
        // Enter in the text is Find Next too.
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(SelectedIndex(*window), NODE_FMT);
    }

    void noMatchSaysSoInRedAndKeepsTheSelection() {
        auto window = OpenWindow();
        window->Store().Select(window->Store().GetNodeFromIndex(NODE_DATA));
        OpenFindBar(*window);
        QTest::keyClicks(window->FindBar()->TextField(), QStringLiteral("zebra"));
        QLabel* status = window->FindBar()->StatusLabel();
        QCOMPARE(status->text(), QStringLiteral("No match"));
        const QColor colour = status->palette().color(QPalette::WindowText);
        QVERIFY(colour.red() > 2 * colour.green() && colour.red() > 2 * colour.blue());
        QCOMPARE(SelectedIndex(*window), NODE_DATA);
        window->FindBar()->TextField()->clear();
        QCOMPARE(status->text(), QString());
        QVERIFY(status->palette().color(QPalette::WindowText) != colour);
    }

    void escClosesTheBarAndTheTreeHasTheFocus() {
        auto window = OpenWindow();
        OpenFindBar(*window);
        QTest::keyClicks(window->FindBar()->TextField(), QStringLiteral("data"));
        QTest::keyClick(window->FindBar()->TextField(), Qt::Key_Escape);
        QVERIFY(!window->FindBar()->isVisible());
        QTRY_VERIFY(window->Chunk_Tree()->hasFocus());
        QCOMPARE(SelectedIndex(*window), NODE_DATA);
        // The text stays for F3, which shows the bar again without taking the focus from the tree.
        window->Store().Select(window->Store().GetNodeFromIndex(0));
        QTest::keyClick(window->Chunk_Tree(), Qt::Key_F3);
        QVERIFY(window->FindBar()->isVisible());
        QCOMPARE(SelectedIndex(*window), NODE_DATA);
        QVERIFY(window->Chunk_Tree()->hasFocus());
    }

    void f3WithoutATextOpensTheBar() {
        auto window = OpenWindow();
        QTest::keyClick(window->Chunk_Tree(), Qt::Key_F3);
        QTRY_VERIFY(window->FindBar()->TextField()->hasFocus());
        QCOMPARE(SelectedIndex(*window), 0);
    }

    void goToOffsetSelectsTheNodeThere() {
        auto window = OpenWindow();
        GoTo(*window, QStringLiteral("0x24"));
        QCOMPARE(SelectedIndex(*window), NODE_DATA);
        QCOMPARE(ViewCurrent(*window), NODE_DATA);
        GoTo(*window, QStringLiteral("20"));
        QCOMPARE(SelectedIndex(*window), NODE_FORMAT);
        QVERIFY(FMessages.empty());
        // The hex pane shows the byte gone to, selected.
        const std::optional<TByteSpan> shown = window->HexPane()->Selection();
        QVERIFY(shown);
        QCOMPARE(shown->Begin, std::uint64_t{20});
        QCOMPARE(shown->End, std::uint64_t{21});
        QVERIFY(window->HexPane()->CellCentre(20));

        GoTo(*window, QStringLiteral("144"));
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages[0].Caption, std::string(GO_TO_OFFSET_CAPTION));
        QCOMPARE(SelectedIndex(*window), NODE_FORMAT);
        // Cancel leaves everything as it was.
        WithOffsetDialog(*window, [](QDialog& dialog) {
            QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("OffsetText"))->text(),
                     QStringLiteral("144"));
            dialog.reject();
        });
        QCOMPARE(SelectedIndex(*window), NODE_FORMAT);
        QCOMPARE(FMessages.size(), std::size_t{1});
    }
};

QTEST_MAIN(FindBarTest)
#include "FindBarTest.moc"
