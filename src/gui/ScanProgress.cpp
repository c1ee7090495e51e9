#include "ScanProgress.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

namespace {

// The bar's range is an int: totals are scaled onto it.
constexpr int BAR_RANGE = 1000;
// How often the window is let paint and the input looked at, in milliseconds.
constexpr int PAINT_INTERVAL = 50;

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

TScanProgress::TScanProgress(QStatusBar& status, std::function<void()> showWindow)
    : QObject(&status), FShowWindow(std::move(showWindow)) {
    FBar = new QProgressBar(&status);
    FBar->setObjectName(QStringLiteral("ScanProgress"));
    FBar->setRange(0, BAR_RANGE);
    FBar->setMaximumWidth(220);
    FBar->setTextVisible(true);
    FCancel = new QPushButton(QStringLiteral("Cancel"), &status);
    FCancel->setObjectName(QStringLiteral("CancelScan"));
    FCancel->setToolTip(QStringLiteral("Stops the work (Esc): a stopped scan shows the chunks found so far, "
                                       "a stopped write leaves the file as it was"));
    connect(FCancel, &QPushButton::clicked, this, [this] { FCancelled = true; });
    status.addPermanentWidget(FBar);
    status.addPermanentWidget(FCancel);
    FBar->hide();
    FCancel->hide();
}

TScanProgress::~TScanProgress() {
    if (FShown)
        qApp->removeEventFilter(this);
}

void TScanProgress::Begin(const std::string& caption, std::uint64_t total) {
    FCaption = QString::fromUtf8(caption);
    FTotal = total;
    FCancelled = false;
    FRunning = true;
    FStarted.start();
}

bool TScanProgress::Step(std::uint64_t done) {
    if (!FRunning || FCancelled)
        return !FCancelled;
    if (!FShown) {
        if (FStarted.elapsed() < FDelay)
            return true;
        Show();
    } else if (FLastPaint.elapsed() < PAINT_INTERVAL) {
        return true;
    }
    const std::uint64_t shown = FTotal == 0 ? 0 : std::min(done, FTotal);
    FBar->setValue(FTotal == 0 ? 0
                               : static_cast<int>(static_cast<long double>(shown) * BAR_RANGE /
                                                  static_cast<long double>(FTotal)));
    QApplication::processEvents();
    FLastPaint.start();
    return !FCancelled;
}

void TScanProgress::Show() {
    FShown = true;
    if (FShowWindow)
        FShowWindow();
    FBar->setFormat(FCaption + QStringLiteral(" %p%"));
    FBar->setValue(0);
    FBar->show();
    FCancel->show();
    qApp->installEventFilter(this);
    FLastPaint.start();
}

void TScanProgress::End() {
    FRunning = false;
    if (!FShown)
        return;
    FShown = false;
    qApp->removeEventFilter(this);
    FBar->hide();
    FCancel->hide();
}

bool TScanProgress::eventFilter(QObject* watched, QEvent* event) {
    if (!IsUserInput(event->type()))
        return false;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        FCancelled = true;
        return true;
    }
    // Input reaches the window system's window first and then the widget it is for: it is judged there.
    if (watched->isWindowType())
        return false;
    // A close of the window stops the work; the window stays, to be closed again after.
    if (event->type() == QEvent::Close) {
        FCancelled = true;
        event->ignore();
        return true;
    }
    // The Cancel button takes its clicks.
    return watched != FCancel;
}
