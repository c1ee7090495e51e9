// The forms found inside a file as listed: a row of columns each, the first selected, and the form and
// what to do with it as the buttons and a double click answer.
#include "FoundFormsDialog.h"
#include "ModalDialog.h"

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class FoundFormsDialogTest : public QObject {
    Q_OBJECT

private:
    const std::vector<TReportRow> FRows = {
        TReportRow({"0x000003E9", "RIFF WAVE", "4136 (chunks: 4036)", "2"}),
        TReportRow({"0x00010000", "RIFF AVI ", "20480", "3"}),
    };

    // Lists FRows, with Act on the dialog once it shows; Act must end it.
    TFoundFormChoice Choose(const std::function<void(QDialog&)>& act) {
        QWidget owner;
        owner.show();
        TQtFoundFormsDialog dialog(owner);
        TFoundFormChoice choice{TFoundFormAction::Extract, 99};
        if (!RunOnModalDialog(
                QStringLiteral("FoundFormsDialog"),
                [&] { choice = dialog.ChooseForm("/cards/card.img", "2 forms start in the file:", FRows); },
                act))
            qWarning("the dialog did not show");
        return choice;
    }

private slots:
    void listsEveryFormInColumns() {
        QStringList first;
        int rows = 0;
        int current = -1;
        Choose([&](QDialog& dialog) {
            auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("Forms"));
            rows = list->topLevelItemCount();
            for (int column = 0; column < list->columnCount(); ++column)
                first << list->topLevelItem(0)->text(column);
            current = list->currentIndex().row();
            dialog.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
        });
        QCOMPARE(rows, 2);
        QCOMPARE(first, QStringList({"0x000003E9", "RIFF WAVE", "4136 (chunks: 4036)", "2"}));
        QCOMPARE(current, 0);
    }

    void answersWithTheSelectedFormAndTheButton() {
        struct TCase {
            const char* Button; // "" for a double click on the row
            TFoundFormAction Action;
            std::size_t Row;
        };
        for (const TCase c :
             {TCase{"ViewButton", TFoundFormAction::View, 1},
              TCase{"ExtractButton", TFoundFormAction::Extract, 1}, TCase{"", TFoundFormAction::View, 1},
              TCase{"CancelButton", TFoundFormAction::Cancel, 0}}) {
            const TFoundFormChoice choice = Choose([&](QDialog& dialog) {
                auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("Forms"));
                list->setCurrentItem(list->topLevelItem(1));
                if (*c.Button)
                    dialog.findChild<QPushButton*>(QString::fromLatin1(c.Button))->click();
                else
                    emit list->itemActivated(list->topLevelItem(1), 0);
            });
            QCOMPARE(int(choice.Action), int(c.Action));
            QCOMPARE(choice.Row, c.Row);
        }
    }
};

QTEST_MAIN(FoundFormsDialogTest)
#include "FoundFormsDialogTest.moc"
