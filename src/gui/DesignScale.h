// The dialogs are laid out in design pixels at 96 dots per inch, with an 8-point Tahoma font; on a
// screen of another logical density the layout grows with the text.
#pragma once

#include <QFont>

class QWidget;

class TDesignScale {
public:
    // The density of Owner's screen, or of the primary one without an owner.
    explicit TDesignScale(const QWidget* owner);
    // Design pixels in screen pixels, rounded.
    [[nodiscard]] int operator()(double designPixels) const;

private:
    double FFactor = 1.0;
};

// The design's dialog font: Tahoma 8, or the closest installed face.
[[nodiscard]] QFont DesignDialogFont();
