// The hex pane beside the tree: the rows it paints for the selected chunk, field and root, its colours,
// a click selecting the node that holds the byte, selecting and copying bytes, typing over them, a file
// that changes under it, more rows than a scroll bar counts, and the option that hides it.
#include "HexPane.h"
#include "ChunkBuilder.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "MainMenus.h"
#include "MainStatus.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QtTest>

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <cmath>
#include <memory>

namespace {

// The lines of the rows in view, as the pane lays them out.
QStringList LinesInView(const THexPane& pane) {
    QStringList lines;
    for (const THexRow& row : pane.Rows().Rows(pane.TopRow(), static_cast<std::uint32_t>(pane.PageRows())))
        lines << QString::fromStdString(row.Line());
    return lines;
}

QString Kinds(const THexRow& row) {
    QString kinds;
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        kinds +=
            !row.Present[k] ? QLatin1Char('-') : QLatin1Char("DISTPFU"[static_cast<int>(row.Cells[k].Kind)]);
    return kinds;
}

} // namespace

class HexPaneTest : public QObject {
    Q_OBJECT

private:
    // Nodes: 0 the root, 1 RIFF, 2 "fmt " at 12 with its fields 3 (Format, at 20), 4 (Channels, at 22)
    // and 5 (Rate, at 24), 6 "data" at 36 with 7 bytes and a pad byte at 51; the file is 52 bytes.
    std::unique_ptr<TChunkwellWindow> Open() {
        const std::string definitions = WriteDefinitions(FDir);
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n2=4\t0\tRate\n");
        FPath = FDir.Write("input.wav",
                           TChunkBuilder()
                               .Begin("RIFF", "WAVE")
                               .Chunk("fmt ", {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0})
                               .Chunk("data", {'a', 'b', 'c', 'd', 'e', 'f', 'g'})
                               .End()
                               .Bytes());
        auto window = std::make_unique<TChunkwellWindow>(definitions);
        window->Start({"chunkwell", FPath});
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("the window was not exposed");
        return window;
    }

    static void Select(TChunkwellWindow& window, std::uint32_t index) {
        window.Store().Select(window.Store().GetNodeFromIndex(index));
    }
    static std::int64_t SelectedIndex(TChunkwellWindow& window) {
        const TNodeId node = window.Store().Selected();
        return node == NO_NODE ? -1 : std::int64_t{window.Store().AbsoluteIndex(node)};
    }
    // Selects the node, gives the pane the keyboard and puts its cursor on the byte at Offset.
    static THexPane& TypeAt(TChunkwellWindow& window, std::uint32_t node, std::uint64_t offset) {
        Select(window, node);
        THexPane& pane = *window.HexPane();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("the window was not activated");
        pane.setFocus();
        QTest::mouseClick(pane.viewport(), Qt::LeftButton, {}, pane.CellCentre(offset).value_or(QPoint()));
        return pane;
    }
    // Ins in the pane, which has the keyboard: typing overwrites bytes from now on, or no longer.
    static void ToggleOverwrite(THexPane& pane) { QTest::keyClick(&pane, Qt::Key_Insert); }
    // A key that types Text, as a keyboard layout with the character on a key of its own sends it.
    static void TypeText(QWidget& widget, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(&widget, &press);
    }
    std::vector<std::uint8_t> Bytes(std::size_t offset, std::size_t count) const {
        const std::vector<std::uint8_t> bytes = ReadAllBytes(FPath);
        return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
    }

    TTempDir FDir;
    std::string FPath;

private slots:
    void init() {
        SetMsgBoxHandler([](const TMessage& message) {
            qWarning("message: %s", message.Text.c_str());
            return IDOK;
        });
        std::remove(FDir.File("config.ini").c_str());
    }

    void showsTheBytesOfTheSelectedNode() {
        auto window = Open();
        THexPane* pane = window->HexPane();
        QVERIFY(pane->isVisible());
        QCOMPARE(window->Store().ItemsCount(), 7u);

        Select(*window, 6);
        QCOMPARE(
            LinesInView(*pane),
            QStringList({"00000020              64 61 74 61  07 00 00 00 61 62 63 64      data....abcd",
                         "00000030  65 66 67 00                                       efg.            "}));
        QCOMPARE(Kinds(pane->Rows().Row(0)), QStringLiteral("----IIIISSSSDDDD"));
        QCOMPARE(Kinds(pane->Rows().Row(1)), QStringLiteral("DDDP------------"));

        Select(*window, 4);
        QCOMPARE(pane->Rows().Source().Span.Begin, 12u);
        QCOMPARE(Kinds(pane->Rows().Row(1)), QStringLiteral("SSSSDDFFDDDDDDDD"));

        Select(*window, 0);
        QCOMPARE(pane->Rows().RowCount(), 4u);
        QCOMPARE(
            LinesInView(*pane).front(),
            QStringLiteral("00000000  52 49 46 46 2C 00 00 00  57 41 56 45 66 6D 74 20  RIFF,...WAVEfmt "));
    }

    void marksHaveColoursOfTheirOwn() {
        THexPane pane;
        const QColor base = pane.palette().color(QPalette::Base);
        QCOMPARE(pane.Background(THexByteKind::Data), base);
        QList<QRgb> seen{base.rgb()};
        for (THexByteKind kind : {THexByteKind::HeaderId, THexByteKind::HeaderSize, THexByteKind::SubType,
                                  THexByteKind::Pad, THexByteKind::Field, THexByteKind::Unreadable}) {
            const QRgb colour = pane.Background(kind).rgb();
            QVERIFY2(!seen.contains(colour), qPrintable(QString::number(static_cast<int>(kind))));
            seen << colour;
        }
    }

    void aClickSelectsTheDeepestNodeAndKeepsTheByteInPlace() {
        auto window = Open();
        THexPane* pane = window->HexPane();
        struct TCase {
            std::uint64_t Offset;
            std::int64_t Node;
        };
        // The whole file stays on show, marked as the node, so the byte stays where it was.
        for (const TCase& c : {TCase{22, 4}, TCase{40, 6}, TCase{51, 6}, TCase{14, 2}, TCase{8, 1}}) {
            Select(*window, 0);
            const std::optional<QPoint> at = pane->CellCentre(c.Offset);
            QVERIFY(at);
            const QStringList lines = LinesInView(*pane);
            QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, *at);
            QCOMPARE(SelectedIndex(*window), c.Node);
            QCOMPARE(pane->CellCentre(c.Offset), at);
            QCOMPARE(LinesInView(*pane), lines);
            QCOMPARE(pane->Selection()->Begin, c.Offset);
            QCOMPARE(pane->Selection()->End, c.Offset + 1);
        }
        // Selected in the tree, the node shows its own bytes.
        Select(*window, 6);
        QCOMPARE(pane->Rows().Source().Span.Begin, std::uint64_t{36});
        // The tree follows: the field's row is the current one.
        Select(*window, 0);
        window->Chunk_Tree()->collapseAll();
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, *pane->CellCentre(24));
        const QModelIndex current = window->Chunk_Tree()->currentIndex();
        QVERIFY(current.data().toString().contains(QStringLiteral("Rate")));
        QVERIFY(window->Chunk_Tree()->isExpanded(current.parent()));
    }

    // The keyboard moves a byte cursor within the node's bytes, Shift selects, Enter selects the node
    // under it; the pane shows that it has the keyboard.
    void theKeyboardMovesAByteCursor() {
        auto window = Open();
        THexPane* pane = window->HexPane();
        Select(*window, 0);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
        const auto selection = [pane] { return std::pair(pane->Selection()->Begin, pane->Selection()->End); };
        using TSpan = std::pair<std::uint64_t, std::uint64_t>;
        struct TMove {
            Qt::Key Key;
            Qt::KeyboardModifiers Modifiers;
            TSpan Selected;
        };
        for (const TMove& move :
             {TMove{Qt::Key_Right, {}, {1, 2}}, TMove{Qt::Key_Down, {}, {17, 18}},
              TMove{Qt::Key_End, {}, {31, 32}}, TMove{Qt::Key_Home, {}, {16, 17}},
              TMove{Qt::Key_Right, Qt::ShiftModifier, {16, 18}},
              TMove{Qt::Key_Down, Qt::ShiftModifier, {16, 34}}, TMove{Qt::Key_Left, {}, {32, 33}},
              TMove{Qt::Key_End, Qt::ControlModifier, {51, 52}},
              TMove{Qt::Key_Down, {}, {51, 52}}, // the last byte holds
              TMove{Qt::Key_PageUp, {}, {0, 1}}, TMove{Qt::Key_Up, {}, {0, 1}}}) {
            QTest::keyClick(pane, move.Key, move.Modifiers);
            QCOMPARE(selection(), move.Selected);
        }
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("52"));
        // Enter: the node under the cursor, the cursor's row kept.
        for (int k = 0; k < 24; ++k)
            QTest::keyClick(pane, Qt::Key_Right);
        const std::optional<QPoint> at = pane->CellCentre(24);
        QTest::keyClick(pane, Qt::Key_Return);
        QCOMPARE(SelectedIndex(*window), 5);
        QCOMPARE(pane->CellCentre(24), at);
        QVERIFY(pane->hasFocus());

        // The frame is drawn in the highlight colour while the pane has the keyboard, and not after.
        const QColor highlight = pane->palette().color(QPalette::Highlight);
        const auto corner = [pane] { return pane->viewport()->grab().toImage().pixelColor(1, 1); };
        QCOMPARE(corner(), highlight);
        window->Chunk_Tree()->setFocus();
        QTRY_VERIFY(!pane->hasFocus());
        QVERIFY(corner() != highlight);

        // Tab goes from the hexadecimal column to the text column, then on out of the pane; Shift+Tab
        // brings the keyboard back, typing in the hexadecimal column again.
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());
        QVERIFY(!pane->TypingInText());
        QTest::keyClick(pane, Qt::Key_Tab);
        QVERIFY(pane->hasFocus());
        QVERIFY(pane->TypingInText());
        QTest::keyClick(pane, Qt::Key_Tab);
        QTRY_VERIFY(!pane->hasFocus());
        QVERIFY(!pane->TypingInText());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(pane->hasFocus());
    }

    // Digits in the hexadecimal column and characters in the text column overwrite the bytes from the
    // cursor on. Each run, ended by Tab or Esc, is one entry of the write history.
    void typingOverwritesTheBytesUnderTheCursor() {
        auto window = Open();
        std::vector<TMessage> shown;
        RecordMessages(shown);
        const std::vector<std::uint8_t> original = ReadAllBytes(FPath);
        THexPane& pane = TypeAt(*window, 6, 44);
        ToggleOverwrite(pane);
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{44});
        QVERIFY(!pane.TypingInText());
        // Just under the baseline of the second digit's place, where the open digit's bar is drawn.
        const auto openDigitMark = [&pane] {
            const QFontMetricsF metrics(pane.font());
            const QPoint centre = pane.CellCentre(44).value();
            const int top = centre.y() - static_cast<int>(std::ceil(metrics.height())) / 2;
            const int x = centre.x() + static_cast<int>(metrics.horizontalAdvance(QLatin1Char('0')) / 2);
            return pane.viewport()->grab().toImage().pixelColor(
                x, top + static_cast<int>(std::round(metrics.ascent())) + 1);
        };
        const QColor typedText = pane.palette().color(QPalette::HighlightedText);
        QVERIFY(openDigitMark() != typedText);
        QTest::keyClicks(&pane, QStringLiteral("4"));
        QCOMPARE(Bytes(44, 1), std::vector<std::uint8_t>({'a'}));
        QCOMPARE(openDigitMark(), typedText);
        QTest::keyClicks(&pane, QStringLiteral("1f"));
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{45});
        QTest::keyClicks(&pane, QStringLiteral("F"));
        QCOMPARE(Bytes(44, 2), std::vector<std::uint8_t>({0x41, 0xFF}));
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{46});
        // Tab takes typing to the text column; a character beyond Latin-1 is refused.
        QTest::keyClick(&pane, Qt::Key_Tab);
        QVERIFY(pane.TypingInText());
        QVERIFY(pane.hasFocus());
        TypeText(pane, QStringLiteral("Z"));
        TypeText(pane, QString(QChar(0xE9)));
        TypeText(pane, QString(QChar(0x20AC)));
        QCOMPARE(Bytes(44, 5), std::vector<std::uint8_t>({0x41, 0xFF, 'Z', 0xE9, 'e'}));
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{48});
        QTest::keyClick(&pane, Qt::Key_Escape);
        QAction* undo = window->Menus().Action(TMenuItem::UndoWrite1);
        QCOMPARE(undo->text(), QStringLiteral("&Undo Write (Bytes at 0x0000002E)"));
        QCOMPARE(SelectedIndex(*window), 6);
        undo->trigger();
        QCOMPARE(Bytes(44, 4), std::vector<std::uint8_t>({0x41, 0xFF, 'c', 'd'}));
        QCOMPARE(undo->text(), QStringLiteral("&Undo Write (Bytes at 0x0000002C)"));
        undo->trigger();
        QCOMPARE(ReadAllBytes(FPath), original);
        QVERIFY(!undo->isEnabled());

        // A digit left alone when the cursor moves is dropped. The last byte of the range and of the file
        // is written, and the cursor stays on it.
        TypeAt(*window, 6, 45);
        QVERIFY(!pane.TypingInText());
        QTest::keyClicks(&pane, QStringLiteral("7"));
        QVERIFY(window->Commands().ByteTyping().PendingDigit());
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(!window->Commands().ByteTyping().PendingDigit());
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{51});
        QTest::keyClicks(&pane, QStringLiteral("ab12"));
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{51});
        const std::vector<std::uint8_t> written = ReadAllBytes(FPath);
        QCOMPARE(written.size(), original.size());
        QCOMPARE(written.back(), std::uint8_t{0x12});
        QCOMPARE(std::vector<std::uint8_t>(written.begin(), written.end() - 1),
                 std::vector<std::uint8_t>(original.begin(), original.end() - 1));
        QCOMPARE(shown.size(), std::size_t{0});
    }

    // Typing over bytes is a mode, off at every start: keys typed while it is off write nothing. Ins in
    // the pane (or Edit / Overwrite Bytes) turns it on, shown by the pane's frame and "OVR" in the status
    // bar, and off again.
    void typingOverwritesOnlyInTheOverwriteMode() {
        for (const bool turnOnAndClose : {true, false}) {
            auto window = Open();
            const std::vector<std::uint8_t> original = ReadAllBytes(FPath);
            QAction* mode = window->Menus().Action(TMenuItem::OverwriteBytes1);
            QVERIFY(!mode->isChecked());
            QCOMPARE(mode->shortcut(), QKeySequence(Qt::Key_Insert));
            QCOMPARE(window->Menus().Action(TMenuItem::UndoWrite1)->parent(), mode->parent());
            QLabel* word = window->Main_Status()->Panel(PANEL_MODE);
            QCOMPARE(word->width(), 0);
            THexPane& pane = TypeAt(*window, 6, 44);
            const auto corner = [&pane] { return pane.viewport()->grab().toImage().pixelColor(2, 2); };
            const QColor unset = corner();
            QTest::keyClicks(&pane, QStringLiteral("41"));
            TypeText(pane, QStringLiteral("Z"));
            QCOMPARE(ReadAllBytes(FPath), original);
            QCOMPARE(pane.Selection()->Begin, std::uint64_t{44});
            QVERIFY(!window->Commands().ByteTyping().PendingDigit());
            if (!turnOnAndClose) {
                QVERIFY(!pane.ShowsOverwriting());
                break;
            }

            ToggleOverwrite(pane);
            QVERIFY(mode->isChecked());
            QVERIFY(pane.ShowsOverwriting());
            QCOMPARE(corner(), pane.OverwritingFrame());
            QCOMPARE(word->text(), QStringLiteral("OVR"));
            QVERIFY(word->width() > word->fontMetrics().horizontalAdvance(QStringLiteral("OVR")));
            // Shown also while the keyboard is elsewhere: the next key in the pane writes.
            window->Chunk_Tree()->setFocus();
            QTRY_VERIFY(!pane.hasFocus());
            QCOMPARE(corner(), pane.OverwritingFrame());
            pane.setFocus();
            QTest::keyClicks(&pane, QStringLiteral("41"));
            QCOMPARE(Bytes(44, 1), std::vector<std::uint8_t>({0x41}));

            ToggleOverwrite(pane);
            QVERIFY(!mode->isChecked());
            QVERIFY(corner() != pane.OverwritingFrame());
            QCOMPARE(corner(), unset);
            QCOMPARE(word->text(), QString());
            QCOMPARE(word->width(), 0);
            QTest::keyClicks(&pane, QStringLiteral("42"));
            QCOMPARE(Bytes(44, 2), std::vector<std::uint8_t>({0x41, 'b'}));
            // Left on at the close, it is off at the next start all the same.
            ToggleOverwrite(pane);
            QVERIFY(mode->isChecked());
            QVERIFY(window->close());
        }
    }

    // The keyboard going to the tree ends the run, dropping a digit typed alone; a header byte is typed
    // over only after Yes, and the tree shows the new ID once the run ends.
    void aHeaderByteIsTypedOverOnlyAfterYes() {
        auto window = Open();
        const std::vector<std::uint8_t> original = ReadAllBytes(FPath);
        THexPane& pane = TypeAt(*window, 6, 44);
        ToggleOverwrite(pane);
        QTest::keyClicks(&pane, QStringLiteral("5"));
        window->Chunk_Tree()->setFocus();
        QTRY_VERIFY(!pane.hasFocus());
        QVERIFY(!window->Commands().ByteTyping().PendingDigit());

        std::vector<TMessage> questions;
        int answer = IDNO;
        SetMsgBoxHandler([&](const TMessage& message) {
            questions.push_back(message);
            return answer;
        });
        TypeAt(*window, 6, 36);
        QTest::keyClick(&pane, Qt::Key_Tab);
        TypeText(pane, QStringLiteral("D"));
        QCOMPARE(questions.size(), std::size_t{1});
        QCOMPARE(questions.back().Caption, std::string("Overwrite Header"));
        QCOMPARE(questions.back().Flags & MB_TYPEMASK, MB_YESNO);
        QCOMPARE(ReadAllBytes(FPath), original);
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{36});

        answer = IDYES;
        TypeText(pane, QStringLiteral("D"));
        TypeText(pane, QStringLiteral("A"));
        QCOMPARE(questions.size(), std::size_t{2});
        QCOMPARE(Bytes(36, 4), std::vector<std::uint8_t>({'D', 'A', 't', 'a'}));
        QTest::keyClick(&pane, Qt::Key_Escape);
        QCOMPARE(SelectedIndex(*window), 6);
        QVERIFY(window->Chunk_Tree()->currentIndex().data().toString().contains(QStringLiteral("[DAta]")));
        QCOMPARE(pane.Selection()->Begin, std::uint64_t{38});
        QVERIFY(pane.TypingInText());
    }

    void dragAndShiftClickSelectBytesWhichCtrlCCopies() {
        auto window = Open();
        THexPane* pane = window->HexPane();
        Select(*window, 1);
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        pane->setFocus();
        QTRY_VERIFY(pane->hasFocus());

        QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, *pane->CellCentre(0));
        QTest::mouseMove(pane->viewport(), *pane->CellCentre(3));
        QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, *pane->CellCentre(3));
        QCOMPARE(SelectedIndex(*window), 1);
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("52 49 46 46"));

        QTest::mouseClick(pane->viewport(), Qt::LeftButton, Qt::ShiftModifier, *pane->CellCentre(11));
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("52 49 46 46 2C 00 00 00 57 41 56 45"));
        // Dragging backwards selects the same way.
        QTest::mousePress(pane->viewport(), Qt::LeftButton, {}, *pane->CellCentre(5));
        QTest::mouseMove(pane->viewport(), *pane->CellCentre(4));
        QTest::mouseRelease(pane->viewport(), Qt::LeftButton, {}, *pane->CellCentre(4));
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("2C 00"));
        // Nothing was written.
        QCOMPARE(ReadAllBytes(FPath).size(), std::size_t{52});
    }

    void aFileThatChangesShowsWhatItHolds() {
        auto window = Open();
        THexPane* pane = window->HexPane();
        const std::vector<std::uint8_t> before = ReadAllBytes(FPath);
        Select(*window, 6);
        std::filesystem::resize_file(FPath, 42);
        pane->viewport()->repaint();
        QCOMPARE(
            LinesInView(*pane),
            QStringList({"00000020              64 61 74 61  07 00 ?? ?? ?? ?? ?? ??      data..??????",
                         "00000030  ?? ?? ?? ??                                       ????            "}));
        std::filesystem::remove(FPath);
        pane->viewport()->repaint();
        QCOMPARE(Kinds(pane->Rows().Row(1)), QStringLiteral("UUUU------------"));

        // Back, with the data chunk one byte shorter: a rescan shows its new bytes, without the pad byte.
        std::vector<std::uint8_t> shorter(before.begin(), before.end() - 2);
        shorter[4] = 42;
        shorter[40] = 6;
        FDir.Write("input.wav", shorter);
        window->Commands().ReanalyseFile_Click();
        QCOMPARE(SelectedIndex(*window), 6);
        QCOMPARE(
            LinesInView(*pane),
            QStringList({"00000020              64 61 74 61  06 00 00 00 61 62 63 64      data....abcd",
                         "00000030  65 66                                             ef              "}));
    }

    void moreRowsThanTheScrollBarCountsScrollToTheEnd() {
        // 40 GiB of sparse bytes: two and a half thousand million rows.
        const std::string path = FDir.File("sparse.bin");
        const std::uint64_t size = std::uint64_t{40} << 30;
        const int handle = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        QVERIFY(handle >= 0);
        QCOMPARE(ftruncate(handle, static_cast<off_t>(size)), 0);
        QCOMPARE(pwrite(handle, "END!", 4, static_cast<off_t>(size - 4)), 4);
        close(handle);

        THexPane pane;
        pane.resize(700, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.ShowSource(THexSource{path, {0, size}, {}, 0, {}});
        QCOMPARE(pane.Rows().RowCount(), size / 16);
        QScrollBar* bar = pane.verticalScrollBar();
        QVERIFY(bar->maximum() > 0);

        pane.setFocus();
        QTest::keyClick(&pane, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(pane.Selection()->Begin, size - 1);
        QCOMPARE(pane.TopRow() + pane.PageRows(), pane.Rows().RowCount());
        QVERIFY(LinesInView(pane).back().startsWith(QStringLiteral("00000009FFFFFFF0")));
        QVERIFY(LinesInView(pane).back().endsWith(QStringLiteral("END!")));

        bar->setValue(bar->maximum() / 2);
        const double half = static_cast<double>(pane.TopRow()) / static_cast<double>(pane.Rows().RowCount());
        QVERIFY2(half > 0.49 && half < 0.51, qPrintable(QString::number(half)));
        QTest::keyClick(&pane, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(pane.TopRow(), 0u);
        QCOMPARE(bar->value(), 0);
        std::filesystem::remove(path);
    }

    void theOptionHidesThePaneAndPersists() {
        {
            auto window = Open();
            // At first the tree has the width its labels need and the pane what they leave, as wide as
            // its rows at most. A wide window has room for whole rows.
            auto* splitter = window->findChild<QSplitter*>(QStringLiteral("TreeAndHex"));
            QVERIFY(splitter);
            QTRY_VERIFY(splitter->sizes().front() >= window->Chunk_Tree()->LabelsWidth());
            QVERIFY(window->HexPane()->width() <= window->HexPane()->sizeHint().width());
            window->resize(2000, window->height());
            QTRY_COMPARE(window->HexPane()->width(), window->HexPane()->sizeHint().width());
            QAction* option = window->Menus().Action(TMenuItem::HexPane1);
            QVERIFY(option->isChecked());
            option->trigger();
            QVERIFY(!window->HexPane()->isVisible());
            QVERIFY(window->close());
        }
        QVERIFY(ReadAllText(FDir.File("config.ini")).find("HexPane=0\n") != std::string::npos);
        {
            auto window = Open();
            QVERIFY(!window->HexPane()->isVisible());
            QVERIFY(!window->Menus().Action(TMenuItem::HexPane1)->isChecked());
            window->SetHexPaneWidth(333);
            window->Menus().Action(TMenuItem::HexPane1)->trigger();
            QVERIFY(window->HexPane()->isVisible());
            QTRY_COMPARE(window->HexPane()->width(), 333);
            QVERIFY(window->close());
        }
        QVERIFY(ReadAllText(FDir.File("config.ini")).find("HexPane=1\nHexSplit=333\n") != std::string::npos);
        auto window = Open();
        QTRY_COMPARE(window->HexPane()->width(), 333);
    }
};

QTEST_MAIN(HexPaneTest)
#include "HexPaneTest.moc"
