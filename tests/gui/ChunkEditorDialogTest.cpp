// The Chunk Editor dialog as shown: how F4 and Enter open it, how it is built, typing and Write, Esc
// and the close box, and undo and redo of its writes from the Edit menu.
#include "ChunkEditor.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FormChunkEditor.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "MainMenus.h"
#include "ModalDialog.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class ChunkEditorDialogTest : public QObject {
    Q_OBJECT

private:
    // SmallWave's nodes with the "fmt " layout: 0 root, 1 RIFF, 2 "fmt ", 3 and 4 its fields, 5 "data".
    static constexpr std::uint32_t NODE_FMT = 2;
    static constexpr std::uint32_t NODE_CHANNELS = 4;
    static constexpr std::uint32_t NODE_DATA = 5;

    std::unique_ptr<TChunkwellWindow> OpenWindow() {
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n");
        FPath = FDir.Write("edit.wav", SmallWave());
        auto window = std::make_unique<TChunkwellWindow>(WriteDefinitions(FDir));
        window->Start({"chunkwell", FPath});
        if (!QTest::qWaitForWindowActive(window.get()))
            qFatal("the main window did not become active");
        window->Chunk_Tree()->setFocus();
        return window;
    }

    // Runs Act on the editor dialog as soon as it shows, while the watch lives; Act must end the dialog.
    class DialogWatch {
    public:
        explicit DialogWatch(std::function<void(TFormChunkEditor&)> act) : FAct(std::move(act)) {
            FTimer.setInterval(10);
            QObject::connect(&FTimer, &QTimer::timeout, [this] {
                auto* dialog = qobject_cast<TFormChunkEditor*>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                FTimer.stop();
                Shown = true;
                // Keys go to the focused box, which only an active dialog has; a busy machine (or a
                // sanitizer build) may take a while to activate it.
                if (!ActivateAndSettle(*dialog))
                    qWarning("the editor did not become active");
                FAct(*dialog);
                // A step that went wrong must fail the test, not leave the dialog waiting for ever.
                if (dialog->isVisible()) {
                    qWarning("the editor was left open");
                    dialog->reject();
                }
            });
            FTimer.start();
        }
        bool Shown = false;

    private:
        std::function<void(TFormChunkEditor&)> FAct;
        QTimer FTimer;
    };

    static QList<TChunkEditBox*> Rows(TFormChunkEditor& dialog) {
        QList<TChunkEditBox*> rows = dialog.findChildren<TChunkEditBox*>();
        std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
        return rows;
    }

    // A key on the tree as the user presses it: the window active and the tree holding the focus, so
    // that the popup's shortcuts reach it.
    static void PressOnTree(TChunkwellWindow& window, Qt::Key key,
                            Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QVERIFY(ActivateAndSettle(window));
        window.Chunk_Tree()->setFocus();
        QTRY_VERIFY(window.Chunk_Tree()->hasFocus());
        QTest::keyClick(window.Chunk_Tree(), key, modifiers);
    }

    static void Select(TChunkwellWindow& window, std::uint32_t index) {
        window.Store().Select(window.Store().GetNodeFromIndex(index));
    }

    std::vector<std::uint8_t> FileBytes() const { return ReadAllBytes(FPath); }

    TTempDir FDir;
    std::string FPath;
    std::vector<TMessage> FMessages;

private slots:
    void init() { RecordMessages(FMessages); }

    void dialogAsBuilt() {
        auto window = OpenWindow();
        Select(*window, NODE_FMT);
        QStringList labels;
        bool fixedSize = false, closeBoxOnly = false, writeIsDefault = false, fixedPitch = false;
        bool readOnlyLooksRead = false;
        QString selected;
        QList<int> focusAfterKeys;
        DialogWatch watch([&](TFormChunkEditor& dialog) {
            for (QLabel* label : dialog.findChildren<QLabel*>())
                labels << label->text();
            std::sort(labels.begin(), labels.end());
            fixedSize =
                dialog.minimumSize() == dialog.maximumSize() && dialog.width() == dialog.minimumWidth();
            const Qt::WindowFlags flags = dialog.windowFlags();
            closeBoxOnly = flags.testFlag(Qt::WindowCloseButtonHint) &&
                           !flags.testFlag(Qt::WindowMinimizeButtonHint) &&
                           !flags.testFlag(Qt::WindowMaximizeButtonHint) &&
                           !flags.testFlag(Qt::WindowContextHelpButtonHint);
            writeIsDefault = dialog.Write_Btn()->isDefault() && dialog.Write_Btn()->text() == "&Write" &&
                             dialog.Cancel_Btn()->text() == "&Cancel";
            const QList<TChunkEditBox*> rows = Rows(dialog);
            fixedPitch = QFontInfo(rows[1]->font()).fixedPitch();
            readOnlyLooksRead =
                rows[0]->isReadOnly() &&
                rows[0]->palette().color(QPalette::Base) == dialog.palette().color(QPalette::Button) &&
                rows[1]->palette().color(QPalette::Base) != dialog.palette().color(QPalette::Button);
            selected = rows[1]->hasFocus() ? rows[1]->selectedText() : QString();
            // Up from Name reaches Offset, Up again wraps round to Size, Down wraps back to Offset.
            for (int key : {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}) {
                QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
                focusAfterKeys << static_cast<int>(
                    rows.indexOf(qobject_cast<TChunkEditBox*>(QApplication::focusWidget())));
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        });
        PressOnTree(*window, Qt::Key_F4);
        QVERIFY(watch.Shown);
        QCOMPARE(labels, QStringList({"Name", "Offset", "Size"}));
        QVERIFY(fixedSize);
        QVERIFY(closeBoxOnly);
        QVERIFY(writeIsDefault);
        QVERIFY(fixedPitch);
        QVERIFY(readOnlyLooksRead);
        QCOMPARE(selected, QStringLiteral("fmt "));
        QCOMPARE(focusAfterKeys, QList<int>({0, 2, 0}));
        QCOMPARE(FileBytes(), SmallWave());
    }

    void enterAndF4OpenTheEditorOfTheNode_data() {
        QTest::addColumn<int>("node");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("caption");
        QTest::newRow("F4 on a chunk") << int{NODE_FMT} << int{Qt::Key_F4} << "Chunk Editor";
        QTest::newRow("Enter on a chunk") << int{NODE_DATA} << int{Qt::Key_Return} << "Chunk Editor";
        QTest::newRow("F4 on a field") << int{NODE_CHANNELS} << int{Qt::Key_F4} << "Chunk Info Editor";
        QTest::newRow("Enter on a field") << int{NODE_CHANNELS} << int{Qt::Key_Return} << "Chunk Info Editor";
        QTest::newRow("F4 on the root") << 0 << int{Qt::Key_F4} << "";
        QTest::newRow("Enter on the root") << 0 << int{Qt::Key_Return} << "";
    }

    void enterAndF4OpenTheEditorOfTheNode() {
        QFETCH(int, node);
        QFETCH(int, key);
        QFETCH(QString, caption);
        auto window = OpenWindow();
        Select(*window, static_cast<std::uint32_t>(node));
        QString title;
        DialogWatch watch([&](TFormChunkEditor& dialog) {
            title = dialog.windowTitle();
            dialog.reject();
        });
        PressOnTree(*window, static_cast<Qt::Key>(key));
        // The editor opens within the key press; an opening queued behind it would show here.
        QCoreApplication::processEvents();
        QCOMPARE(watch.Shown, !caption.isEmpty());
        QCOMPARE(title, caption);
        QCOMPARE(FileBytes(), SmallWave());
    }

    // Wide enough for a window manager to show the title whole beside its icon and three buttons, in a
    // bold face (openbox cut it to "Chunk I...o Editor" in the design's width), and no narrower than the
    // design.
    void theTitleFitsATitleBar() {
        auto window = OpenWindow();
        Select(*window, NODE_CHANNELS);
        QString title;
        int width = 0;
        DialogWatch watch([&](TFormChunkEditor& dialog) {
            title = dialog.windowTitle();
            width = dialog.width();
            dialog.reject();
        });
        PressOnTree(*window, Qt::Key_F4);
        QVERIFY(watch.Shown);
        QCOMPARE(title, QStringLiteral("Chunk Info Editor"));
        QFont bold = QApplication::font();
        bold.setBold(true);
        const int buttons = 4 * 16;
        QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + buttons,
                 qPrintable(QString::number(width)));
        QVERIFY(width >= EDITOR_CLIENT_WIDTH);
    }

    void typingAndWriteChangeTheFileAndTheTree() {
        auto window = OpenWindow();
        Select(*window, NODE_CHANNELS);
        QString fourCC;
        DialogWatch watch([&](TFormChunkEditor& dialog) {
            // The Value row holds the focus with its text selected: typing replaces it.
            QTest::keyClicks(QApplication::focusWidget(), "65");
            fourCC = Rows(dialog)[3]->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        PressOnTree(*window, Qt::Key_F4);
        QVERIFY(watch.Shown);
        QCOMPARE(fourCC, QStringLiteral("A"));
        auto expected = SmallWave();
        expected[22] = 65;
        QCOMPARE(FileBytes(), expected);
        const TNodeId selected = window->Store().Selected();
        QCOMPARE(window->Store().AbsoluteIndex(selected), NODE_CHANNELS);
        QVERIFY(QString::fromStdString(window->Store().Text(selected)).contains(" 65 : Channels"));
        QVERIFY(FMessages.empty());
    }

    void escapeAndTheCloseBoxChangeNothing() {
        auto window = OpenWindow();
        for (bool closeBox : {false, true}) {
            Select(*window, NODE_DATA);
            DialogWatch watch([&](TFormChunkEditor& dialog) {
                QTest::keyClicks(QApplication::focusWidget(), "XXXX");
                if (closeBox)
                    dialog.close();
                else
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
            PressOnTree(*window, Qt::Key_F4);
            QVERIFY(watch.Shown);
            QCOMPARE(FileBytes(), SmallWave());
        }
        QVERIFY(FMessages.empty());
    }

    void undoAndRedoRestoreTheBytesExactly() {
        auto window = OpenWindow();
        QAction* undo = window->Menus().Action(TMenuItem::UndoWrite1);
        QAction* redo = window->Menus().Action(TMenuItem::RedoWrite1);
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        Select(*window, NODE_DATA);
        DialogWatch watch([](TFormChunkEditor& dialog) {
            // Down from Name to Size selects the size, so typing replaces it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            QTest::keyClicks(Rows(dialog)[2], "98");
            dialog.Write_Btn()->click();
        });
        PressOnTree(*window, Qt::Key_Return);
        QVERIFY(watch.Shown);
        auto edited = SmallWave();
        edited[40] = 98;
        QCOMPARE(FileBytes(), edited);
        QVERIFY(undo->isEnabled());

        PressOnTree(*window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(FileBytes(), SmallWave());
        QVERIFY(!undo->isEnabled());
        QVERIFY(redo->isEnabled());
        PressOnTree(*window, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(FileBytes(), edited);
        PressOnTree(*window, Qt::Key_Z, Qt::ControlModifier);
        PressOnTree(*window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(FileBytes(), edited);

        // Changed behind the program: undo refuses and writes nothing.
        auto changed = edited;
        changed[40] = 7;
        FDir.Write("edit.wav", changed);
        FMessages.clear();
        PressOnTree(*window, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(FileBytes(), changed);
        QCOMPARE(FMessages.size(), std::size_t{1});
        QCOMPARE(FMessages.back().Caption, std::string("Undo Write"));
    }

    // A text field's row holds the whole text, beyond a line edit's 32767 characters, with its line
    // breaks (LF, or CR LF where the text used them) and characters beyond ASCII (a no-break space
    // among them), and takes what is typed.
    void aTextRowHoldsTheWholeText_data() {
        QTest::addColumn<QString>("breaks");
        QTest::newRow("LF") << "\n";
        QTest::newRow("CR LF") << "\r\n";
    }
    void aTextRowHoldsTheWholeText() {
        QFETCH(QString, breaks);
        const std::string lineBreak = breaks.toStdString();
        TFormChunkEditor dialog(nullptr);
        TEditorRow row;
        row.Caption = "Text";
        row.Text = "<BWFXML>" + lineBreak + "  <NOTE>caf\xC3\xA9\xC2\xA0\xE6\x97\xA5</NOTE>" + lineBreak +
                   "</BWFXML>" + std::string(40000, ' ') + "end";
        row.Multiline = true;
        row.EditWidth = 120;
        row.EditHeight = 96;
        IEditBox& box = dialog.AddRow(row);
        QCOMPARE(box.Text(), row.Text);
        auto* edit = dialog.findChild<TChunkTextBox*>();
        QVERIFY(edit);
        // The box takes the dialog's width, inside its frame.
        dialog.SetCaption("Text Editor: iXML");
        QVERIFY(edit->width() > dialog.width() / 2);
        QVERIFY(edit->geometry().right() < dialog.width());
        dialog.show();
        edit->setFocus();
        // Up stays in the text; Ctrl+End and Enter add a line at its end.
        int keys = 0;
        box.SetKeyDownHandler([&keys](int key) { keys += key == KEY_UP ? 1 : 0; });
        QTest::keyClick(edit, Qt::Key_Up);
        QCOMPARE(keys, 0);
        QTest::keyClick(edit, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, "!");
        QCOMPARE(box.Text(), row.Text + lineBreak + "!");
    }
};

QTEST_MAIN(ChunkEditorDialogTest)
#include "ChunkEditorDialogTest.moc"
