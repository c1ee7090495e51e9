#include "FindBar.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>

namespace {

const QColor NO_MATCH_COLOUR(192, 32, 32);

QToolButton* AddButton(QWidget& bar, QHBoxLayout& layout, const char* name, const QString& tip) {
    auto* button = new QToolButton(&bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    // The text field keeps the focus while the buttons are clicked.
    button->setFocusPolicy(Qt::NoFocus);
    layout.addWidget(button);
    return button;
}

} // namespace

TFindBar::TFindBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* caption = new QLabel(QStringLiteral("&Find:"), this);
    layout->addWidget(caption);
    FText = new QLineEdit(this);
    FText->setObjectName(QStringLiteral("FindText"));
    FText->setPlaceholderText(QStringLiteral("ID, name, field or value"));
    FText->setClearButtonEnabled(true);
    caption->setBuddy(FText);
    layout->addWidget(FText, 1);

    QToolButton* previous =
        AddButton(*this, *layout, "FindPreviousButton", QStringLiteral("Previous match (Shift+F3)"));
    previous->setArrowType(Qt::UpArrow);
    QToolButton* next = AddButton(*this, *layout, "FindNextButton", QStringLiteral("Next match (F3, Enter)"));
    next->setArrowType(Qt::DownArrow);
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("FindStatus"));
    FStatus->setMinimumWidth(FStatus->fontMetrics().horizontalAdvance(QStringLiteral("0000000 of 0000000")));
    layout->addWidget(FStatus);
    QToolButton* close = AddButton(*this, *layout, "FindCloseButton", QStringLiteral("Close (Esc)"));
    close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));

    connect(FText, &QLineEdit::textChanged, this,
            [this](const QString& text) { emit TextChanged(text.toUtf8().toStdString()); });
    connect(FText, &QLineEdit::returnPressed, this, [this] {
        if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier)
            emit PreviousRequested();
        else
            emit NextRequested();
    });
    connect(previous, &QToolButton::clicked, this, &TFindBar::PreviousRequested);
    connect(next, &QToolButton::clicked, this, &TFindBar::NextRequested);
    connect(close, &QToolButton::clicked, this, &TFindBar::Close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TFindBar::Close);
    hide();
}

void TFindBar::Open() {
    show();
    FText->setFocus(Qt::ShortcutFocusReason);
    FText->selectAll();
}

void TFindBar::ShowStatus(const TFindStatus& status) {
    FStatus->setText(QString::fromUtf8(status.Text));
    QPalette palette = FStatus->palette();
    palette.setColor(QPalette::WindowText,
                     status.NoMatch ? NO_MATCH_COLOUR : this->palette().color(QPalette::WindowText));
    FStatus->setPalette(palette);
}

void TFindBar::Close() {
    hide();
    emit Closed();
}
