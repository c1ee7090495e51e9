// The message box and the Open dialog as the user meets them: each is answered from a timer while it
// runs modally.
#include "DesktopServices.h"
#include "ChunkwellWindow.h"
#include "GuiFiles.h"
#include "KsMsgBox.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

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
        QCOMPARE(filters.size(), 5);
        // The dialog shows the descriptions as written, without the patterns added for Qt.
        QCOMPARE(preselected, QStringLiteral("RIFF files (*.wav;*.avi;*.mid;*.iff)"));
        QCOMPARE(window.Form().CurrentFileName, std::string());
    }

    void nameFiltersKeepTheDescriptionAndGiveQtThePatterns() {
        const QStringList names =
            QtNameFilters({{"RIFF files (*.wav;*.avi)", "*.wav;*.avi"}, {"All", "*.*"}});
        QCOMPARE(names, QStringList({"RIFF files (*.wav;*.avi) (*.wav *.avi)", "All (*.*)"}));
    }
};

QTEST_MAIN(DesktopServicesTest)
#include "DesktopServicesTest.moc"
