// The plan of Rebuild from a Good File... as shown: both files named, the plan's lines as given, and
// Write a Copy... the only answer that goes on.
#include "RebuildPlanDialog.h"
#include "ModalDialog.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Shows the rebuild plan dialog twice, ended once with WriteCopyButton and once with CancelButton,
// and checks the texts it displays and the answer it gives. ConfirmRebuild returns only when the
// dialog closes, so one callback makes the call while another, run on the open dialog, copies its
// texts and clicks the button.
class RebuildPlanDialogTest : public QObject {
    Q_OBJECT

private slots:
    void showsThePlanAndGoesOnOnlyWithWriteACopy() {
        const std::vector<std::string> lines = {
            "rebuild 'take.wav' from 'good.wav'", "  from GOOD: [fmt ] at 0x0000000C (16 bytes)",
            "  kept: 990 frames of 4 bytes (3960 bytes), 0x00000040..0x00000FB7"};
        struct TAnswer {
            const char* Button;
            bool Confirmed;
        };
        for (const TAnswer answer : {TAnswer{"WriteCopyButton", true}, TAnswer{"CancelButton", false}}) {
            QWidget owner;
            owner.show();
            TQtRebuildPlanDialog dialog(owner);
            QString plan;
            QString names;
            // Starts as the opposite of the expected answer, so the comparison below fails unless
            // ConfirmRebuild's result replaces it: for CancelButton it starts true and has to
            // become false.
            bool confirmed = !answer.Confirmed;
            const bool shown = RunOnModalDialog(
                QStringLiteral("RebuildPlanDialog"),
                [&] { confirmed = dialog.ConfirmRebuild("/cards/take.wav", "/cards/good.wav", lines); },
                [&](QDialog& box) {
                    plan = box.findChild<QPlainTextEdit*>(QStringLiteral("Plan"))->toPlainText();
                    // With no name given, findChild takes the first label it meets, so a label
                    // added ahead of the one with the two paths would break this.
                    names = box.findChild<QLabel*>()->text();
                    box.findChild<QPushButton*>(QString::fromLatin1(answer.Button))->click();
                });
            QVERIFY(shown);
            QCOMPARE(confirmed, answer.Confirmed);
            QCOMPARE(plan,
                     QStringLiteral("rebuild 'take.wav' from 'good.wav'\n"
                                    "  from GOOD: [fmt ] at 0x0000000C (16 bytes)\n"
                                    "  kept: 990 frames of 4 bytes (3960 bytes), 0x00000040..0x00000FB7"));
            QVERIFY2(names.contains(QStringLiteral("/cards/take.wav")) &&
                         names.contains(QStringLiteral("/cards/good.wav")),
                     qPrintable(names));
        }
    }
};

QTEST_MAIN(RebuildPlanDialogTest)
#include "RebuildPlanDialogTest.moc"
