#include "FontDescriptions.h"

#include "KsFontDescription.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

constexpr int DEFAULT_RESOLUTION = 96;
// A description edited by hand may ask for any size; a tree in letters a screen high helps nobody.
constexpr int MAX_PIXEL_SIZE = 512;

} // namespace

int ScreenResolution() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int resolution = screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 0;
    return resolution > 0 ? resolution : DEFAULT_RESOLUTION;
}

std::string FontToString(const QFont& font) {
    const int resolution = ScreenResolution();
    TLogFont record;
    record.FaceName = font.family().toStdString();
    record.Height = font.pixelSize() > 0
                        ? -font.pixelSize()
                        : -static_cast<std::int32_t>(std::lround(font.pointSizeF() * resolution / 72));
    record.Weight = font.weight();
    record.Italic = font.italic();
    record.Underline = font.underline();
    record.StrikeOut = font.strikeOut();
    return LogFontToString(record, resolution);
}

QFont StringToFont(const std::string& description) {
    const TLogFont record = StringToLogFont(description, ScreenResolution());
    QFont font(QString::fromStdString(record.FaceName));
    // A negative height is the characters' height, a positive one the cell's; Qt sizes by the former.
    if (record.Height != 0)
        font.setPixelSize(std::clamp(std::abs(record.Height), 1, MAX_PIXEL_SIZE));
    font.setWeight(static_cast<QFont::Weight>(std::clamp(record.Weight, 1, 1000)));
    font.setItalic(record.Italic);
    font.setUnderline(record.Underline);
    font.setStrikeOut(record.StrikeOut);
    return font;
}
