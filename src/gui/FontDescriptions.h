// Font descriptions of Qt fonts, at the logical resolution of the primary screen, so that a description
// written on one screen gives the same point size on another.
#pragma once

#include <QFont>

#include <string>

// The description of Font, such as "\"Courier New\" 10".
[[nodiscard]] std::string FontToString(const QFont& font);
// The font a description names; whatever the text does not set keeps the default, Tahoma 8.
[[nodiscard]] QFont StringToFont(const std::string& description);
// The resolution descriptions are converted at: the primary screen's logical dots per inch.
[[nodiscard]] int ScreenResolution();
