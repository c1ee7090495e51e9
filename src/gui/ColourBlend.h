// Tints of the palette's colours, so that marks read on light and dark themes alike.
#pragma once

#include <QColor>

// Base moved towards Tint by Amount (0: Base, 1: Tint).
[[nodiscard]] inline QColor Blend(const QColor& base, const QColor& tint, double amount) {
    return QColor::fromRgbF(static_cast<float>(base.redF() + (tint.redF() - base.redF()) * amount),
                            static_cast<float>(base.greenF() + (tint.greenF() - base.greenF()) * amount),
                            static_cast<float>(base.blueF() + (tint.blueF() - base.blueF()) * amount));
}
