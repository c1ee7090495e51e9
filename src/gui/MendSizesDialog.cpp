#include "MendSizesDialog.h"

#include "FileNames.h"
#include "ReportList.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The dialog's result for Write to a Copy..., beside QDialog's Accepted (Write) and Rejected (Cancel).
constexpr int WRITE_COPY_RESULT = QDialog::Accepted + 1;
// Old Size, then New Size.
constexpr int FIRST_SIZE_COLUMN = 2;

} // namespace

TMendChoice TQtMendSizesDialog::Confirm(const std::string& fileName, const std::vector<TReportRow>& rows,
                                        const std::vector<std::string>& leftOut) {
    QDialog dialog(&FOwner);
    dialog.setObjectName(QStringLiteral("MendSizesDialog"));
    dialog.setWindowTitle(QStringLiteral("Mend Sizes"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(
        QStringLiteral(
            "These sizes make every chunk's header agree with where its bytes end:\n%1\n\n"
            "Write them into the file? Undo Write takes each one back. Write to a Copy leaves the file as "
            "it is.")
            .arg(ShownPath(fileName)),
        &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);

    QTreeWidget* list = NewReportList(&dialog, QStringLiteral("Mends"),
                                      {QStringLiteral("Offset"), QStringLiteral("ID"),
                                       QStringLiteral("Old Size"), QStringLiteral("New Size")},
                                      rows, FIRST_SIZE_COLUMN);
    layout->addWidget(list);
    if (!leftOut.empty()) {
        // What the mend would put at risk stays for the user to judge, each with the reason.
        QStringList lines;
        for (const std::string& line : leftOut)
            lines << QString::fromUtf8(line);
        auto* left = new QLabel(
            QStringLiteral("Left for you (not written):\n") + lines.join(QLatin1Char('\n')), &dialog);
        left->setObjectName(QStringLiteral("LeftOut"));
        left->setWordWrap(true);
        left->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(left);
    }

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* write = buttons->addButton(QStringLiteral("&Write"), QDialogButtonBox::AcceptRole);
    write->setObjectName(QStringLiteral("WriteButton"));
    write->setDefault(true);
    QPushButton* copy =
        buttons->addButton(QStringLiteral("Write to a &Copy..."), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("WriteCopyButton"));
    QObject::connect(copy, &QPushButton::clicked, &dialog, [&dialog] { dialog.done(WRITE_COPY_RESULT); });
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 320);
    switch (dialog.exec()) {
    case QDialog::Accepted:
        return TMendChoice::Write;
    case WRITE_COPY_RESULT:
        return TMendChoice::WriteCopy;
    default:
        return TMendChoice::Cancel;
    }
}
