#include "FormChunkEditor.h"

#include "ChunkEditor.h"

#include "DesignScale.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextDocument>

#include <algorithm>

namespace {

constexpr int DESIGN_CLIENT_HEIGHT = 66;
constexpr int BUTTON_WIDTH = 81;
constexpr int BUTTON_HEIGHT = 22;
// The buttons' top lies this far above the bottom of the client area.
constexpr int BUTTON_BOTTOM_DISTANCE = 34;
// Window managers draw titles in a bold face of their theme's own, often larger than the application's
// (openbox cut "Chunk Info Editor" to "Chunk I...o Editor" in the design's width); the measure is kept
// generous. A title bar holds an icon and up to three buttons, each about a line of the title high,
// with the gaps between.
constexpr double TITLE_FONT_GROWTH = 1.25;
constexpr int TITLE_BAR_GLYPHS = 6;
// A dialog with a text row is this wide at least, its boxes reaching to this far from its right edge.
constexpr int TEXT_EDITOR_CLIENT_WIDTH = 400;
constexpr int TEXT_EDITOR_MARGIN = 16;

int VirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Up:
        return KEY_UP;
    case Qt::Key_Down:
        return KEY_DOWN;
    default:
        return 0;
    }
}

} // namespace

TChunkEditBox::TChunkEditBox(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (FChange)
            FChange();
    });
}

void TChunkEditBox::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TChunkEditBox::keyPressEvent(QKeyEvent* event) {
    if (FKeyDown)
        FKeyDown(VirtualKey(event->key()));
    QLineEdit::keyPressEvent(event);
}

void TChunkEditBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (event->reason() != Qt::MouseFocusReason)
        selectAll();
}

TChunkTextBox::TChunkTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (FChange)
            FChange();
    });
}

std::string TChunkTextBox::Text() const {
    // The plain text would turn no-break spaces into blanks; the raw one keeps every character and
    // separates the lines by paragraph separators.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    std::string text = raw.toStdString();
    if (!FCrLf)
        return text;
    std::string crLf;
    for (const char c : text) {
        if (c == '\n')
            crLf.push_back('\r');
        crLf.push_back(c);
    }
    return crLf;
}

void TChunkTextBox::SetText(const std::string& text) {
    // Only a text whose every line break is CR LF gets them back: a mixed one keeps what it had typed.
    const auto lineFeeds = std::count(text.begin(), text.end(), '\n');
    std::size_t crLfs = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++crLfs;
    FCrLf = crLfs > 0 && static_cast<std::size_t>(lineFeeds) == crLfs;
    setPlainText(QString::fromStdString(text));
}

void TChunkTextBox::SetFocus() {
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void TChunkTextBox::keyPressEvent(QKeyEvent* event) {
    // Up and Down belong to the lines of the text.
    if (FKeyDown && event->key() != Qt::Key_Up && event->key() != Qt::Key_Down)
        FKeyDown(VirtualKey(event->key()));
    QPlainTextEdit::keyPressEvent(event);
}

TFormChunkEditor::TFormChunkEditor(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FOwner(owner), FScale(owner) {
    setObjectName(QStringLiteral("FormChunkEditor"));
    setFont(DesignDialogFont());

    FWriteButton = new QPushButton(QStringLiteral("&Write"), this);
    FWriteButton->setObjectName(QStringLiteral("Write_Btn"));
    FWriteButton->setDefault(true);
    connect(FWriteButton, &QPushButton::clicked, this, &QDialog::accept);
    FCancelButton = new QPushButton(QStringLiteral("&Cancel"), this);
    FCancelButton->setObjectName(QStringLiteral("Cancel_Btn"));
    connect(FCancelButton, &QPushButton::clicked, this, &QDialog::reject);
    SetClientHeight(DESIGN_CLIENT_HEIGHT);
}

QFont TFormChunkEditor::EditFont() {
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    if (QFontInfo(font).fixedPitch())
        return font;
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSize(10);
    return fixed;
}

IEditBox& TFormChunkEditor::AddRow(const TEditorRow& row) {
    auto* label = new QLabel(QString::fromStdString(row.Caption), this);
    label->move(FScale(row.LabelLeft), FScale(row.LabelTop));
    label->adjustSize();

    if (row.Multiline)
        return AddTextRow(row);
    auto* edit = new TChunkEditBox(this);
    edit->setObjectName(QStringLiteral("FieldEdit%1").arg(FRowCount++));
    edit->setFont(EditFont());
    edit->setText(QString::fromStdString(row.Text));
    edit->setMaxLength(row.MaxLength > 0 ? row.MaxLength : 32767);
    edit->setReadOnly(row.ReadOnly);
    if (row.ReadOnly) {
        QPalette palette = edit->palette();
        palette.setColor(QPalette::Base, this->palette().color(QPalette::Button));
        edit->setPalette(palette);
    }
    edit->setGeometry(FScale(row.EditLeft), FScale(row.EditTop), FScale(row.EditWidth),
                      edit->sizeHint().height());
    return *edit;
}

IEditBox& TFormChunkEditor::AddTextRow(const TEditorRow& row) {
    FHasTextRow = true;
    auto* edit = new TChunkTextBox(this);
    edit->setObjectName(QStringLiteral("FieldEdit%1").arg(FRowCount++));
    edit->setFont(EditFont());
    edit->SetText(row.Text);
    edit->setReadOnly(row.ReadOnly);
    edit->setGeometry(FScale(row.EditLeft), FScale(row.EditTop), FScale(row.EditWidth),
                      FScale(row.EditHeight));
    return *edit;
}

int TFormChunkEditor::TitleBarWidth(const QString& caption) {
    QFont title = QApplication::font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * TITLE_FONT_GROWTH);
    const QFontMetrics metrics(title);
    return metrics.horizontalAdvance(caption) + TITLE_BAR_GLYPHS * metrics.height();
}

void TFormChunkEditor::SetCaption(const std::string& caption) {
    setWindowTitle(QString::fromStdString(caption));
    ApplySize();
}

void TFormChunkEditor::ApplySize() {
    const int width = std::max({FScale(EDITOR_CLIENT_WIDTH), TitleBarWidth(windowTitle()),
                                FHasTextRow ? FScale(TEXT_EDITOR_CLIENT_WIDTH) : 0});
    setFixedSize(width, FScale(FClientHeight));
    // A text reads best as wide as the dialog allows, and so does the size beside it.
    if (!FHasTextRow)
        return;
    for (QWidget* box : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<TChunkEditBox*>(box) || qobject_cast<TChunkTextBox*>(box))
            box->resize(width - box->x() - FScale(TEXT_EDITOR_MARGIN), box->height());
}

void TFormChunkEditor::SetClientHeight(int height) {
    FClientHeight = height;
    ApplySize();
    const int top = FScale(height - BUTTON_BOTTOM_DISTANCE);
    FWriteButton->setGeometry(FScale(24), top, FScale(BUTTON_WIDTH), FScale(BUTTON_HEIGHT));
    FCancelButton->setGeometry(FScale(112), top, FScale(BUTTON_WIDTH), FScale(BUTTON_HEIGHT));
}

int TFormChunkEditor::ShowModal() {
    CentreOnOwnerScreen();
    return exec() == QDialog::Accepted ? MODAL_WRITE : MODAL_CANCEL;
}

void TFormChunkEditor::CentreOnOwnerScreen() {
    const QScreen* screen = FOwner ? FOwner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
