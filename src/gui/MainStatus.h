// Main_Status: the status bar with three panels side by side, and a fourth for the overwrite mode while
// it is on. The panels are placed by hand, not by a
// layout, so that the width the commands give panel 0 never holds the window wider than the user made it.
#pragma once

#include "Interfaces.h"

#include <QStatusBar>

#include <array>

class QLabel;
class QTimer;

class TMainStatus : public QStatusBar, public IStatusBar {
    Q_OBJECT

public:
    explicit TMainStatus(QWidget* parent = nullptr);

    void SetPanelText(int panel, const std::string& text) override;
    void SetPanelWidth(int panel, int width) override;
    [[nodiscard]] int ClientWidth() const override { return contentsRect().width(); }
    void ShowNote(const std::string& text) override;
    [[nodiscard]] QLabel* Panel(int panel) const { return FPanels.at(panel); }
    // The label that shows a note over the path panel, hidden while there is none.
    [[nodiscard]] QLabel* Note() const { return FNote; }
    // Cover lies over the path panel whenever its owner shows it (the progress of long work, while the
    // path is the one just opened or on show in the caption): the other panels stay readable.
    void CoverPathPanel(QWidget* cover);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

signals:
    void Resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PlacePanels();

    std::array<QLabel*, PANEL_SLOTS> FPanels{};
    QLabel* FNote = nullptr;
    QWidget* FCover = nullptr;
    QTimer* FNoteTimer = nullptr;
    std::array<int, PANEL_SLOTS> FWidths{350, 120, 220, 0, 0};
};
