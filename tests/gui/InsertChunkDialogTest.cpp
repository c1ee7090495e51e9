// The Insert Chunk dialog as shown: Into only for a container, the new chunk's ID and size checked as
// typed, and the choice it returns.
#include "InsertChunkDialog.h"
#include "ModalDialog.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <optional>

// Drives a modal dialog from inside: Ask opens it over an owner that lives for that one call, and
// the test's callback works on it while the call is still waiting. The callbacks find widgets by
// object name, read or set them and then end the dialog. What they read goes into the test's
// locals, which are checked after Ask has returned, along with the choice it hands back.
class InsertChunkDialogTest : public QObject {
    Q_OBJECT

private:
    // Asks as Insert Chunk... does, with Act on the dialog once it shows; Act must end it.
    std::optional<TInsertChoice> Ask(bool intoAllowed, const std::function<void(QDialog&)>& act) {
        QWidget owner;
        owner.show();
        TQtInsertChunkDialog dialog(owner);
        std::optional<TInsertChoice> choice;
        if (!RunOnModalDialog(
                QStringLiteral("InsertChunkDialog"),
                [&] { choice = dialog.Ask("[LIST] at 0x0000000C", intoAllowed); }, act))
            qWarning("the dialog did not show");
        return choice;
    }

private slots:
    void offersIntoOnlyForAContainer() {
        for (const bool container : {false, true}) {
            // Starts as the opposite of the expected value, so the comparison also fails if the
            // callback did not run.
            bool enabled = !container;
            QString after;
            Ask(container, [&](QDialog& dialog) {
                enabled = dialog.findChild<QRadioButton*>(QStringLiteral("Into"))->isEnabled();
                after = dialog.findChild<QRadioButton*>(QStringLiteral("After"))->text();
                dialog.reject();
            });
            QCOMPARE(enabled, container);
            QCOMPARE(after, QStringLiteral("&After [LIST] at 0x0000000C"));
        }
    }

    void returnsANewChunkOnlyOfAValidIdAndSize() {
        // Both start at the failing value, so a callback that did not run cannot pass for a
        // refusal.
        bool acceptedEmptyId = true;
        bool acceptedHugeSize = true;
        const std::optional<TInsertChoice> choice = Ask(true, [&](QDialog& dialog) {
            auto* id = dialog.findChild<QLineEdit*>(QStringLiteral("ChunkId"));
            auto* size = dialog.findChild<QLineEdit*>(QStringLiteral("ChunkSize"));
            auto* insert = dialog.findChild<QPushButton*>(QStringLiteral("InsertButton"));
            acceptedEmptyId = insert->isEnabled();
            id->setText(QStringLiteral("JUNK"));
            // One more than 32 bits can hold (0xFFFFFFFF is the largest). The ID is valid by now,
            // so the size alone has to disable the button.
            size->setText(QStringLiteral("0x100000000"));
            acceptedHugeSize = insert->isEnabled();
            // Hexadecimal again, now in range: 1 * 16 + 12 = 28, the Size compared below.
            size->setText(QStringLiteral("0x1C"));
            dialog.findChild<QRadioButton*>(QStringLiteral("Into"))->setChecked(true);
            insert->click();
        });
        QVERIFY(!acceptedEmptyId);
        QVERIFY(!acceptedHugeSize);
        QVERIFY(choice);
        QCOMPARE(int(choice->Place), int(TInsertPlace::Into));
        QVERIFY(!choice->FromFile);
        QCOMPARE(QString::fromStdString(choice->ID), QStringLiteral("JUNK"));
        QCOMPARE(choice->Size, 28u);
    }

    void aChunkFromAFileNeedsNoId() {
        // The ID field is left as the dialog opens it, empty, which keeps the button disabled for
        // a new chunk.
        const std::optional<TInsertChoice> choice = Ask(false, [](QDialog& dialog) {
            dialog.findChild<QRadioButton*>(QStringLiteral("FromFile"))->setChecked(true);
            dialog.findChild<QRadioButton*>(QStringLiteral("Before"))->setChecked(true);
            dialog.findChild<QPushButton*>(QStringLiteral("InsertButton"))->click();
        });
        QVERIFY(choice);
        QVERIFY(choice->FromFile);
        QCOMPARE(int(choice->Place), int(TInsertPlace::Before));
    }
};

QTEST_MAIN(InsertChunkDialogTest)
#include "InsertChunkDialogTest.moc"
