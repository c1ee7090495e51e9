/*
 * Shows texts in labels placed side by side, with a passing note laid over the path's label.
 * FWidths holds the layout: a new width, a resize and a new cover all lead to PlacePanels, which
 * works out the positions afresh. The note is hidden by a timer that ShowNote starts.
 */
#include "MainStatus.h"

#include "FileNames.h"

#include <QLabel>
#include <QTimer>

namespace {

// How long a note stays over the path.
constexpr int NOTE_MS = 3000;

} // namespace

TMainStatus::TMainStatus(QWidget* parent) : QStatusBar(parent) {
    setObjectName(QStringLiteral("Main_Status"));
    setSizeGripEnabled(false);
    for (std::size_t i = 0; i < FPanels.size(); ++i) {
        auto* panel = new QLabel(this);
        panel->setObjectName(QStringLiteral("Panel%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        panel->setAlignment(i == 0 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        panel->setIndent(3);
        if (i == PANEL_MODE) {
            QFont bold = panel->font();
            bold.setBold(true);
            panel->setFont(bold);
        }
        FPanels[i] = panel;
    }
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("Note"));
    FNote->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    FNote->setIndent(3);
    // Without a filled background the path would show through the note.
    FNote->setAutoFillBackground(true);
    FNote->hide();
    FNoteTimer = new QTimer(this);
    FNoteTimer->setSingleShot(true);
    FNoteTimer->setInterval(NOTE_MS);
    connect(FNoteTimer, &QTimer::timeout, FNote, &QWidget::hide);
    // Comes last because it uses the panels and FNote, which must exist by then.
    PlacePanels();
}

void TMainStatus::ShowNote(const std::string& text) {
    FNote->setText(QString::fromStdString(text));
    FNote->raise();
    FNote->show();
    // Starting a running timer restarts it: a second note shown 2000 ms after the first stays
    // until 5000 ms.
    FNoteTimer->start();
}

void TMainStatus::SetPanelText(int panel, const std::string& text) {
    // The first panel shows the file's path.
    FPanels.at(panel)->setText(ShownPath(text));
    // The detected form has no room of its own, which would come off the path's: the count's panel
    // tells it when the mouse rests there.
    if (panel == PANEL_FORM)
        FPanels[PANEL_COUNT]->setToolTip(QString::fromStdString(text));
}

void TMainStatus::SetPanelWidth(int panel, int width) {
    FWidths.at(panel) = width;
    PlacePanels();
}

QSize TMainStatus::sizeHint() const {
    int width = 0;
    for (const int panel : FWidths)
        width += panel;
    // With the initial widths the hint is 350 + 120 + 220 = 690 wide; the height never falls below
    // 17.
    return {width, std::max(17, fontMetrics().height() + 6)};
}

void TMainStatus::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    // Emitted before the placing, so widths set by a directly connected slot are already in
    // FWidths when the panels are placed.
    emit Resized();
    PlacePanels();
}

void TMainStatus::PlacePanels() {
    const QRect client = contentsRect();
    int x = client.left();
    // With the left edge at 0, the initial widths put the panels at 0, 350, 470, 690 and 690, the
    // last two taking no room.
    for (std::size_t i = 0; i < FPanels.size(); ++i) {
        FPanels[i]->setGeometry(x, client.top(), FWidths[i], client.height());
        x += FWidths[i];
    }
    FNote->setGeometry(FPanels[PANEL_PATH]->geometry());
    // The rectangle is in the bar's own coordinates, so it fits a cover that is a child of the
    // bar.
    if (FCover)
        FCover->setGeometry(FPanels[PANEL_PATH]->geometry());
}

void TMainStatus::CoverPathPanel(QWidget* cover) {
    FCover = cover;
    PlacePanels();
}
