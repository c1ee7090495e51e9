/*
 * Runs a modal list of the forms found in a file and turns the way it was closed into a choice.
 * The dialog's result code tells viewing from extracting, and the list's current row tells which
 * form; both are read once exec has returned. The row goes back as a plain index, and any other
 * ending gives a default choice.
 */
#include "FoundFormsDialog.h"

#include "FileNames.h"
#include "ReportList.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The dialog's result for Extract..., beside QDialog's Accepted (Show Alone) and Rejected (Cancel).
constexpr int EXTRACT_RESULT = QDialog::Accepted + 1;
// Size, then Chunks.
constexpr int FIRST_NUMBER_COLUMN = 2;

} // namespace

TFoundFormChoice TQtFoundFormsDialog::ChooseForm(const std::string& fileName, const std::string& note,
                                                 const std::vector<TReportRow>& rows) {
    QDialog dialog(&FOwner);
    dialog.setObjectName(QStringLiteral("FoundFormsDialog"));
    dialog.setWindowTitle(QStringLiteral("Found Forms"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(ShownPath(fileName) + QLatin1Char('\n') + QString::fromUtf8(note), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);

    QTreeWidget* list = NewReportList(
        &dialog, QStringLiteral("Forms"),
        {QStringLiteral("Offset"), QStringLiteral("Form"), QStringLiteral("Size"), QStringLiteral("Chunks")},
        rows, FIRST_NUMBER_COLUMN);
    // Choosing the first row up front gives both buttons a form to act on without a click. An
    // empty list has no current row, so either button then ends in the default choice.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    layout->addWidget(list);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* view = buttons->addButton(QStringLiteral("&Show Alone"), QDialogButtonBox::AcceptRole);
    view->setObjectName(QStringLiteral("ViewButton"));
    view->setToolTip(QStringLiteral("The form's chunks alone, at their offsets in the file; nothing can be "
                                    "written while it shows"));
    view->setDefault(true);
    QPushButton* extract = buttons->addButton(QStringLiteral("&Extract..."), QDialogButtonBox::ActionRole);
    extract->setObjectName(QStringLiteral("ExtractButton"));
    extract->setToolTip(QStringLiteral("Copies the form to a file of its own, its sizes mended"));
    // A button with ActionRole raises neither accepted nor rejected, so it closes the dialog
    // itself, with a result code of its own.
    QObject::connect(extract, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(EXTRACT_RESULT); });
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // A double click shows the form, as Show Alone does.
    QObject::connect(list, &QTreeWidget::itemActivated, &dialog, [&dialog] { dialog.accept(); });
    layout->addWidget(buttons);
    dialog.resize(560, 320);
    const int result = dialog.exec();
    // The list is a child of the dialog, which lives until this method returns, so its current row
    // can still be read here.
    const int row = list->currentIndex().row();
    // With no current row the index is -1, which has to be caught before the cast to an unsigned
    // size.
    if (row < 0 || (result != QDialog::Accepted && result != EXTRACT_RESULT))
        return {};
    return {result == EXTRACT_RESULT ? TFoundFormAction::Extract : TFoundFormAction::View,
            static_cast<std::size_t>(row)};
}
