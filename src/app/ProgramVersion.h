// The program's build number and the texts made from it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// A packed build number: the year within the century (from 2000), the month and the day in the three low
// bytes, from the high one down. The top byte is ignored.
inline constexpr std::uint32_t PROGRAM_VERSION = 0x0D0202;

struct TBuildDate {
    int Year = 0; // 2000 + the year byte
    int Month = 0;
    int Day = 0;
};

// The build date of a packed number, or nothing when that day does not exist (month 0 or 13, day 0,
// 30 February, 29 February of a year that is not a leap year).
[[nodiscard]] std::optional<TBuildDate> BuildDate(std::uint32_t version);

// Writes an existing date in the user's long date format. It is a parameter because the locale belongs
// to the toolkit, which this layer does not link.
using TLongDateFormat = std::function<std::string(const TBuildDate&)>;

// AsVersion: "13.02.02", each byte as at least two decimal digits, joined by points. Otherwise the build
// date written by LongDate, or "" when the date does not exist (LongDate is then not called).
[[nodiscard]] std::string VersionText(std::uint32_t version, bool asVersion, const TLongDateFormat& longDate);

// VersionText of PROGRAM_VERSION as a version.
[[nodiscard]] std::string ProgramVersionText();
// The main window's caption and the application's title.
[[nodiscard]] std::string ProgramCaption();
// The main window's caption while FileName is on show: the file's own name (without its folders) before
// ProgramCaption, so that the window is told apart from other ones in a task bar; ProgramCaption alone
// when no file is on show.
[[nodiscard]] std::string FileCaption(const std::string& fileName);
