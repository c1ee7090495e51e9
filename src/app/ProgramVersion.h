// The program's build number and the texts made from it.
#pragma once

#include <cstdint>
#include <string>

// Major, minor and release in the three low bytes, from the high one down.
inline constexpr std::uint32_t PROGRAM_VERSION = 0x0D0202;

// "13.02.02": each byte as at least two decimal digits, joined by points.
[[nodiscard]] std::string ProgramVersionText();
// The main window's caption and the application's title.
[[nodiscard]] std::string ProgramCaption();
