// The progress of a long scan, rebuild or write of a new version in the status bar, with a Cancel button; Esc
// cancels too. Work that ends within the delay shows nothing; pieces of work that follow each other within
// one command (the scan, the rebuild, the tree's layout, the search for problems) count as one for the
// delay, and a new piece shows its caption at once. While the bar shows, the window keeps painting, and the
// user's other input is held back: nothing can start another command in the middle of the work.
#pragma once

#include "Interfaces.h"

#include <QElapsedTimer>
#include <QObject>

#include <functional>

class QProgressBar;
class QPushButton;
class QWidget;
class TMainStatus;

class TScanProgress : public QObject, public IProgress {
    Q_OBJECT

public:
    // The bar and button lie over Status's path panel, hidden until work outlasts the delay; ShowWindow
    // is called then, so that a window not yet shown (a file named on the command line) shows its
    // progress.
    TScanProgress(TMainStatus& status, std::function<void()> showWindow);
    ~TScanProgress() override;

    void Begin(const std::string& caption, std::uint64_t total) override;
    [[nodiscard]] bool Step(std::uint64_t done) override;
    void End() override;

    // How long work runs before the bar shows, in milliseconds (tests show it at once).
    void SetDelay(int milliseconds) { FDelay = milliseconds; }
    [[nodiscard]] bool Shown() const { return FShown; }
    [[nodiscard]] QPushButton* CancelButton() const { return FCancel; }
    [[nodiscard]] QProgressBar* Bar() const { return FBar; }

signals:
    // Work begins (Running) or has ended; told for every piece.
    void RunningChanged(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Show();
    void ShowCaption();

    std::function<void()> FShowWindow;
    QWidget* FBox = nullptr;
    QProgressBar* FBar = nullptr;
    QPushButton* FCancel = nullptr;
    QElapsedTimer FStarted;
    QElapsedTimer FLastPaint;
    QString FCaption;
    std::uint64_t FTotal = 0;
    int FDelay = 500;
    bool FRunning = false;
    bool FShown = false;
    bool FCancelled = false;
    // A piece of work has ended and the event loop has not run since.
    bool FJustEnded = false;
};
