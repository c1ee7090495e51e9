#include "PaintGaps.h"

#include <QApplication>
#include <QEvent>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

double Ms(qint64 ns) {
    return static_cast<double>(ns) / 1e6;
}

} // namespace

TPaintGaps::TPaintGaps(QWidget& window, const QProgressBar& bar) : FWindow(window), FBar(bar) {
    qApp->installEventFilter(this);
    FClock.start();
}

TPaintGaps::~TPaintGaps() {
    qApp->removeEventFilter(this);
}

void TPaintGaps::Start() {
    FPaints.clear();
    FClock.start();
}

bool TPaintGaps::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint && watched->isWidgetType() &&
        (watched == &FWindow || FWindow.isAncestorOf(static_cast<QWidget*>(watched)))) {
        // The caption without its percentage: the phase, not the step within it.
        const QString caption = FBar.isVisible() ? FBar.format().section(QLatin1Char('%'), 0, 0).trimmed()
                                                 : QStringLiteral("(no progress shown)");
        // One paint of the whole window comes as many widget paints at once.
        if (FPaints.empty() || FClock.nsecsElapsed() - FPaints.back().AtNs > 1000000 ||
            FPaints.back().Caption != caption)
            FPaints.push_back({FClock.nsecsElapsed(), caption});
    }
    return QObject::eventFilter(watched, event);
}

void TPaintGaps::Print() const {
    if (FPaints.empty()) {
        std::printf("  no paints\n");
        return;
    }
    qint64 longest = FPaints.front().AtNs;
    QString longestEndsIn = FPaints.front().Caption;
    std::size_t phaseStart = 0;
    qint64 phaseLongest = FPaints.front().AtNs;
    for (std::size_t i = 1; i <= FPaints.size(); ++i) {
        if (i == FPaints.size() || FPaints[i].Caption != FPaints[phaseStart].Caption) {
            const qint64 end = i == FPaints.size() ? FPaints.back().AtNs : FPaints[i].AtNs;
            std::printf("  %-36s %9.1f ms  longest gap %7.1f ms  (%zu paints)\n",
                        qPrintable(FPaints[phaseStart].Caption), Ms(end - FPaints[phaseStart].AtNs),
                        Ms(phaseLongest), i - phaseStart);
            phaseStart = i;
            phaseLongest = 0;
        }
        if (i == FPaints.size())
            break;
        const qint64 gap = FPaints[i].AtNs - FPaints[i - 1].AtNs;
        phaseLongest = std::max(phaseLongest, gap);
        if (gap > longest) {
            longest = gap;
            longestEndsIn = FPaints[i].Caption;
        }
    }
    std::printf("  %-36s %9.1f ms  (ending at a paint of \"%s\")\n", "longest gap between paints",
                Ms(longest), qPrintable(longestEndsIn));
}
