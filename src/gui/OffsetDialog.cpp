#include "OffsetDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

std::optional<std::string> TQtOffsetDialog::AskOffset(const std::string& text) {
    QDialog dialog(&FOwner);
    dialog.setObjectName(QStringLiteral("GoToOffsetDialog"));
    dialog.setWindowTitle(QStringLiteral("Go to Offset"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption =
        new QLabel(QStringLiteral("&Offset (decimal, or hexadecimal after $, x or 0x):"), &dialog);
    layout->addWidget(caption);
    auto* field = new QLineEdit(QString::fromStdString(text), &dialog);
    field->setObjectName(QStringLiteral("OffsetText"));
    field->selectAll();
    caption->setBuddy(field);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text().toStdString();
}
