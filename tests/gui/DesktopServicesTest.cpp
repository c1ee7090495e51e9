// The message box and the Open dialog as the user meets them: each is answered from a timer while it
// runs modally.
#include "DesktopServices.h"
#include "ChunkBuilder.h"
#include "ChunkwellWindow.h"
#include "FormChunkwell.h"
#include "FormCommands.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"
#include "MainMenus.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>

#include <functional>

class DesktopServicesTest : public QObject {
    Q_OBJECT

private:
    TTempDir FDir;

    // Runs Answer on the modal dialog of type T as soon as it shows.
    template <typename T> static void WhenShown(std::function<void(T*)> answer) {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                answer(dialog);
            }
        });
        timer->start(10);
    }

private slots:
    void messageBoxesAreOwnedModalAndOfferOnlyOk() {
        InstallMessageBoxes();
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell"});
        struct Seen {
            QMessageBox::Icon Icon;
            QString Text, Title;
            QWidget* Parent;
            int Buttons;
        };
        QList<Seen> seen;
        const auto answer = [&](QMessageBox* box) {
            seen.append({box->icon(), box->text(), box->windowTitle(), box->parentWidget(),
                         static_cast<int>(box->buttons().size())});
            box->button(QMessageBox::Ok)->click();
        };
        WhenShown<QMessageBox>(answer);
        QCOMPARE(MsgBox("Line one\r\nLine two", "Chunk Size Notice", MB_ICONWARNING), IDOK);
        WhenShown<QMessageBox>(answer);
        MsgBox("Broken", "RIFF Scan Error", MB_ICONERROR);

        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].Icon, QMessageBox::Warning);
        QCOMPARE(seen[0].Text, QStringLiteral("Line one\nLine two"));
        QVERIFY(seen[0].Title.startsWith(QStringLiteral("Chunk Size Notice")));
        QCOMPARE(seen[0].Parent, &window);
        QCOMPARE(seen[0].Buttons, 1);
        QCOMPARE(seen[1].Icon, QMessageBox::Critical);
        SetMsgBoxHandler({});
    }

    // A question asked before a change to the file: Yes and No, No the default, and Esc answers No.
    void aQuestionOffersYesAndNo() {
        InstallMessageBoxes();
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell"});
        struct TCase {
            const char* Name;
            std::function<void(QMessageBox&)> Answer;
            int Pressed;
        };
        const TCase cases[] = {
            {"Yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, IDYES},
            {"No", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, IDNO},
            {"Esc", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, IDNO},
        };
        for (const TCase& c : cases) {
            QMessageBox::StandardButtons buttons;
            bool noIsDefault = false;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            WhenShown<QMessageBox>([&](QMessageBox* box) {
                buttons = box->standardButtons();
                noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                icon = box->icon();
                c.Answer(*box);
            });
            QCOMPARE(MsgBox("Type over the header?", "Overwrite Header", MB_YESNO | MB_ICONWARNING),
                     c.Pressed);
            QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
            QVERIFY2(noIsDefault, c.Name);
            QCOMPARE(icon, QMessageBox::Warning);
        }
        SetMsgBoxHandler({});
    }

    // A change that takes bytes out of the file asks with a warning, Cancel the default, so that an Enter
    // typed ahead writes nothing; one that only adds a byte asks plainly, OK the default.
    void aChangeThatDestroysBytesAsksWithCancelFirst_data() {
        QTest::addColumn<int>("item");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("destroys");
        QTest::newRow("Delete Chunk") << static_cast<int>(TMenuItem::DeleteChunk1) << 2 << true;
        QTest::newRow("Cut Trailing Bytes") << static_cast<int>(TMenuItem::CutTrailingBytes1) << 0 << true;
        QTest::newRow("Add Pad Byte") << static_cast<int>(TMenuItem::AddPadByte1) << 3 << false;
    }
    void aChangeThatDestroysBytesAsksWithCancelFirst() {
        QFETCH(int, item);
        QFETCH(int, row);
        QFETCH(bool, destroys);
        // The notices of opening are answered here, the confirmation by the box.
        SetMsgBoxHandler([](const TMessage&) { return IDOK; });
        std::vector<std::uint8_t> bytes = TChunkBuilder()
                                              .Begin("RIFF", "WAVE")
                                              .Chunk("data", {1, 2, 3, 4})
                                              .Chunk("note", {'a', 'b', 'c'}, false)
                                              .End()
                                              .Bytes();
        // Bytes after the form for Cut Trailing Bytes alone: Add Pad Byte refuses to move them.
        if (static_cast<TMenuItem>(item) == TMenuItem::CutTrailingBytes1)
            bytes.insert(bytes.end(), 16, 0);
        const std::string path = FDir.Write("asked.wav", bytes);
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell", path});
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Store().Select(window.Store().GetNodeFromIndex(static_cast<std::uint32_t>(row)));
        InstallMessageBoxes();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton byDefault = QMessageBox::NoButton;
        WhenShown<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            buttons = box->standardButtons();
            byDefault = box->standardButton(box->defaultButton());
            box->button(QMessageBox::Cancel)->click();
        });
        window.Menus().Action(static_cast<TMenuItem>(item))->trigger();
        QCOMPARE(buttons, QMessageBox::Ok | QMessageBox::Cancel);
        QCOMPARE(icon, destroys ? QMessageBox::Warning : QMessageBox::Information);
        QCOMPARE(byDefault, destroys ? QMessageBox::Cancel : QMessageBox::Ok);
        QCOMPARE(ReadAllBytes(path), bytes);
        if (destroys) {
            // Enter, typed ahead, answers Cancel.
            WhenShown<QMessageBox>([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
            window.Menus().Action(static_cast<TMenuItem>(item))->trigger();
            QCOMPARE(ReadAllBytes(path), bytes);
        }
        SetMsgBoxHandler({});
    }

    void openDialogPreselectsRiffFilesAndCancelsQuietly() {
        SetMsgBoxHandler([](const TMessage&) { return IDOK; });
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell"});
        QAction* open = window.Menus().Action(TMenuItem::OpenFile1);

        QStringList filters;
        QString preselected;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            preselected = dialog->selectedNameFilter();
            dialog->reject();
        });
        open->trigger();
        QCOMPARE(filters.size(), 6);
        QVERIFY(filters.back().startsWith(QStringLiteral("Chunked files (")));
        // The dialog shows the descriptions as written, without the patterns added for Qt.
        QCOMPARE(preselected, QStringLiteral("RIFF files (*.wav;*.avi;*.mid;*.iff)"));
        QCOMPARE(window.Form().CurrentFileName, std::string());
    }

    void nameFiltersKeepTheDescriptionAndGiveQtThePatterns() {
        const QStringList names = QtNameFilters(
            {{"RIFF files (*.wav;*.avi)", "*.wav;*.avi"}, {"All files (*.*)", "*.*"}, {"Odd", "*.wav;*.*"}});
        // To Qt "*.*" would mean only names with a dot.
        QCOMPARE(names, QStringList({"RIFF files (*.wav;*.avi) (*.wav *.avi)", "All files (*.*) (*)",
                                     "Odd (*.wav *)"}));
    }

    void openDialogChoiceKeepsItsBytesOrIsRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("opened");
        QTest::newRow("a name that is not UTF-8") << "file" << true;
        QTest::newRow("a pipe") << "pipe" << false;
        QTest::newRow("a device") << "device" << false;
    }

    void openDialogChoiceKeepsItsBytesOrIsRefused() {
        QFETCH(QString, kind);
        QFETCH(bool, opened);
        std::string path = "/dev/null";
        if (kind == QStringLiteral("file")) {
            path = FDir.Write(NOT_UTF8_NAME, SmallWave());
        } else if (kind == QStringLiteral("pipe")) {
            path = FDir.File("pipe");
            std::remove(path.c_str());
            QCOMPARE(mkfifo(path.c_str(), 0600), 0);
        }
        std::vector<TMessage> shown;
        SetMsgBoxHandler([&shown](const TMessage& message) {
            shown.push_back(message);
            return IDOK;
        });
        TChunkwellWindow window(WriteDefinitions(FDir));
        window.Start({"chunkwell"});
        // The name is given as a desktop's own dialog gives it: decoded, with bytes that are not UTF-8
        // as U+FFFD. Qt's own dialog lists no such name, nor pipes and devices, which the user can type.
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFile::decodeName(QByteArray::fromStdString(path)));
            static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
        });
        window.Menus().Action(TMenuItem::OpenFile1)->trigger();
        if (opened) {
            QCOMPARE(window.Form().CurrentFileName, path);
            QCOMPARE(shown.size(), std::size_t{0});
        } else {
            QCOMPARE(window.Form().CurrentFileName, std::string());
            QCOMPARE(shown.size(), std::size_t{1});
            QCOMPARE(shown[0].Caption, std::string("File Error"));
        }
        SetMsgBoxHandler({});
    }

    void sizeNoticesAreCentred_data() {
        QTest::addColumn<bool>("windowShown");
        QTest::newRow("on the screen before the window shows") << false;
        QTest::newRow("over the window once it shows") << true;
    }

    void sizeNoticesAreCentred() {
        QFETCH(bool, windowShown);
        InstallMessageBoxes();
        const std::string path = FDir.Write("tail.wav", WaveWithTail());
        // The window at the screen's top-left corner, away from its centre.
        FDir.WriteText("config.ini", "[Window]\nLeft=0\nTop=0\nWidth=600\nHeight=400\n");
        TChunkwellWindow window(WriteDefinitions(FDir));
        QList<QPoint> centres;
        QTimer answer;
        connect(&answer, &QTimer::timeout, [&centres] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                centres.append(box->frameGeometry().center());
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(10);
        QPoint expected;
        if (windowShown) {
            window.Start({"chunkwell"});
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            expected = window.geometry().center();
            window.Commands().FilesDropped({path});
        } else {
            expected = window.screen()->availableGeometry().center();
            window.Start({"chunkwell", path});
        }
        SetMsgBoxHandler({});
        std::remove(FDir.File("config.ini").c_str());
        // The "Chunk Size Notice" and the "Temp Error" after it.
        QCOMPARE(centres.size(), 2);
        for (const QPoint& centre : centres)
            QVERIFY2((centre - expected).manhattanLength() <= 2,
                     qPrintable(QStringLiteral("centred at %1,%2, not at %3,%4")
                                    .arg(centre.x())
                                    .arg(centre.y())
                                    .arg(expected.x())
                                    .arg(expected.y())));
    }
};

QTEST_MAIN(DesktopServicesTest)
#include "DesktopServicesTest.moc"
