/*
 * Asks in a modal dialog where a chunk goes and what it is, and turns the answer into a
 * TInsertChoice, or into nothing when the dialog is cancelled. The two button groups keep the
 * questions apart, so one answer stands for the place and one for the source. SizeOf reads the
 * size field both while the user types, to enable or disable Insert, and again after the dialog
 * closes, so both readings follow the same rule.
 */
#include "InsertChunkDialog.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

namespace {

// A size as typed: decimal, or hexadecimal after 0x; nothing for text that is no 32-bit size.
std::optional<std::uint32_t> SizeOf(const QString& text) {
    bool ok = false;
    // Base 0 lets the prefix choose the number base: "10" gives 10 and "0x10" gives 16. Empty text
    // or trailing letters leave ok false.
    const qulonglong value = text.trimmed().toULongLong(&ok, 0);
    // Reading into 64 bits first lets the range be checked before narrowing: 0xFFFFFFFF passes,
    // while 4294967296 is refused here instead of being cut to 0.
    if (!ok || value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The button is made without a parent; the layout, already set on its group box, gives it one and
// so its owner. The group makes its buttons exclude each other.
QRadioButton* AddChoice(QVBoxLayout& layout, QButtonGroup& group, const char* name, const QString& text) {
    auto* button = new QRadioButton(text);
    button->setObjectName(QString::fromLatin1(name));
    group.addButton(button);
    layout.addWidget(button);
    return button;
}

} // namespace

std::optional<TInsertChoice> TQtInsertChunkDialog::Ask(const std::string& chunk, bool intoAllowed) {
    QDialog dialog(&FOwner);
    dialog.setObjectName(QStringLiteral("InsertChunkDialog"));
    dialog.setWindowTitle(QStringLiteral("Insert Chunk"));
    auto* layout = new QVBoxLayout(&dialog);

    auto* placeBox = new QGroupBox(QStringLiteral("Place"), &dialog);
    auto* placeLayout = new QVBoxLayout(placeBox);
    // Declared after the dialog, the group is destroyed before it and leaves the dialog's list of
    // children, so the dialog does not delete an object on the stack.
    QButtonGroup places(&dialog);
    const QString target = QString::fromUtf8(chunk);
    QRadioButton* before = AddChoice(*placeLayout, places, "Before", QStringLiteral("&Before ") + target);
    QRadioButton* after = AddChoice(*placeLayout, places, "After", QStringLiteral("&After ") + target);
    QRadioButton* into = AddChoice(*placeLayout, places, "Into",
                                   QStringLiteral("I&nto ") + target + QStringLiteral(", at its end"));
    // Only a container holds other chunks.
    into->setEnabled(intoAllowed);
    // Into may be disabled, so the preset is a place that can be chosen for a chunk of any kind.
    after->setChecked(true);
    layout->addWidget(placeBox);

    auto* sourceBox = new QGroupBox(QStringLiteral("Chunk"), &dialog);
    auto* sourceLayout = new QVBoxLayout(sourceBox);
    QButtonGroup sources(&dialog);
    QRadioButton* fromFile =
        AddChoice(*sourceLayout, sources, "FromFile",
                  QStringLiteral("From a &file saved with its header (Save Chunk As...)"));
    QRadioButton* newChunk =
        AddChoice(*sourceLayout, sources, "NewChunk", QStringLiteral("A new &empty chunk (zero bytes):"));
    auto* fields = new QFormLayout;
    auto* id = new QLineEdit(&dialog);
    id->setObjectName(QStringLiteral("ChunkId"));
    id->setMaxLength(4);
    // One to four printable ASCII characters; short IDs are filled with blanks.
    id->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]{1,4}")), id));
    fields->addRow(QStringLiteral("&ID:"), id);
    auto* size = new QLineEdit(QStringLiteral("0"), &dialog);
    size->setObjectName(QStringLiteral("ChunkSize"));
    fields->addRow(QStringLiteral("&Size (bytes, or hexadecimal after 0x):"), size);
    sourceLayout->addLayout(fields);
    newChunk->setChecked(true);
    layout->addWidget(sourceBox);

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* insert = buttons->addButton(QStringLiteral("&Insert"), QDialogButtonBox::AcceptRole);
    insert->setObjectName(QStringLiteral("InsertButton"));
    // Enter in a field presses the default button, but does nothing while follow keeps that button
    // disabled.
    insert->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelButton"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);

    // Sets the fields and Insert from the state of the whole dialog, so it can run after any
    // change and in any order.
    const auto follow = [&] {
        const bool makesNew = newChunk->isChecked();
        id->setEnabled(makesNew);
        size->setEnabled(makesNew);
        // A chunk from a file needs neither field. For a new one, ID "data" with size "0x10"
        // enables Insert; an empty ID or the size "abc" disables it.
        insert->setEnabled(!makesNew || (id->hasAcceptableInput() && SizeOf(size->text())));
    };
    // Connecting one button is enough: choosing the file unchecks this one through the group,
    // which emits toggled as well.
    QObject::connect(newChunk, &QRadioButton::toggled, &dialog, follow);
    QObject::connect(id, &QLineEdit::textChanged, &dialog, follow);
    QObject::connect(size, &QLineEdit::textChanged, &dialog, follow);
    // The preset was made before the connections, so the first state has to be set by hand. With
    // the ID still empty, Insert starts disabled.
    follow();
    id->setFocus();

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    TInsertChoice choice;
    choice.Place = before->isChecked() ? TInsertPlace::Before
                   : into->isChecked() ? TInsertPlace::Into
                                       : TInsertPlace::After;
    choice.FromFile = fromFile->isChecked();
    if (!choice.FromFile) {
        choice.ID = id->text().toStdString();
        // Insert is enabled for a new chunk only while SizeOf gives a value, so the fallback 0
        // just satisfies the type.
        choice.Size = SizeOf(size->text()).value_or(0);
    }
    return choice;
}
