#include "DesignScale.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace {

constexpr double DESIGN_DPI = 96.0;

} // namespace

TDesignScale::TDesignScale(const QWidget* owner) {
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen)
        FFactor = screen->logicalDotsPerInchY() / DESIGN_DPI;
}

int TDesignScale::operator()(double designPixels) const {
    return static_cast<int>(std::lround(designPixels * FFactor));
}

QFont DesignDialogFont() {
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    return font;
}
