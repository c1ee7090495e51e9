/*
 * Asks the user to confirm a rebuild, showing both file names and the plan's lines, and reports
 * the answer as a bool. The dialog is built anew for each question and runs modally over the
 * owner; nothing is written here.
 */
#include "RebuildPlanDialog.h"

#include "FileNames.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool TQtRebuildPlanDialog::ConfirmRebuild(const std::string& fileName, const std::string& good,
                                          const std::vector<std::string>& lines) {
    // On the stack: the widgets made with new below belong to it and go with it when the method
    // returns.
    QDialog dialog(&FOwner);
    dialog.setObjectName(QStringLiteral("RebuildPlanDialog"));
    dialog.setWindowTitle(QStringLiteral("Rebuild from a Good File"));
    auto* layout = new QVBoxLayout(&dialog);
    // Both names go in through one arg() call, so a name that itself contains %2 is kept as it is;
    // two chained calls would replace it.
    auto* text =
        new QLabel(QStringLiteral("The file:\n%1\nis rebuilt from the good file:\n%2\n\nas a new file, "
                                  "which is read back before it is opened. The file stays as it is.")
                       .arg(ShownPath(fileName), ShownPath(good)),
                   &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);

    // The lines line up in columns of offsets and sizes as the tool prints them.
    auto* plan = new QPlainTextEdit(&dialog);
    plan->setObjectName(QStringLiteral("Plan"));
    plan->setReadOnly(true);
    plan->setLineWrapMode(QPlainTextEdit::NoWrap);
    plan->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QStringList shown;
    for (const std::string& line : lines)
        shown << QString::fromUtf8(line);
    plan->setPlainText(shown.join(QLatin1Char('\n')));
    layout->addWidget(plan);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* write = buttons->addButton(QStringLiteral("&Write a Copy..."), QDialogButtonBox::AcceptRole);
    write->setObjectName(QStringLiteral("WriteCopyButton"));
    write->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(720, 360);
    // Blocks until the user answers. Esc and the window's close button reject the dialog as Cancel
    // does, so they give false too.
    return dialog.exec() == QDialog::Accepted;
}
