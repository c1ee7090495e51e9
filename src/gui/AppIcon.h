// The application icon, built into the program so that the window and the About box show it whether or
// not the program is installed.
#pragma once

#include <QIcon>
#include <array>

// The pixel sizes of the icon's pictures; the same sizes are installed into the hicolor icon theme.
inline constexpr std::array<int, 7> MAIN_ICON_SIZES = {16, 24, 32, 48, 64, 128, 256};

// The icon with one picture per size of MAIN_ICON_SIZES, so that Qt scales none of them where a listed
// size fits (window title bars, task bars, the About box).
[[nodiscard]] QIcon MainIcon();
