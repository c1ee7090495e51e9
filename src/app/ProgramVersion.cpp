/*
 * Unpacks the year, month and day bytes of a build number and makes a version text, a date text
 * and the window captions. VersionText is the shared step: ProgramVersionText calls it for the
 * program's own number, and both captions end in that result.
 */
#include "ProgramVersion.h"

#include "KsFormat.h"

#include <chrono>
#include <filesystem>

namespace {

std::int32_t VersionByte(std::uint32_t version, int shift) {
    return static_cast<std::int32_t>((version >> shift) & 0xFF);
}

} // namespace

std::optional<TBuildDate> BuildDate(std::uint32_t version) {
    const TBuildDate date{2000 + VersionByte(version, 16), VersionByte(version, 8), VersionByte(version, 0)};
    const std::chrono::year_month_day day{std::chrono::year{date.Year},
                                          std::chrono::month{static_cast<unsigned>(date.Month)},
                                          std::chrono::day{static_cast<unsigned>(date.Day)}};
    // A byte can hold up to 255, so the calendar check decides: 0x0D021E, 30 February 2013, gives
    // nothing.
    if (!day.ok())
        return std::nullopt;
    return date;
}

std::string VersionText(std::uint32_t version, bool asVersion, const TLongDateFormat& longDate) {
    if (asVersion)
        return Format("%.2d.%.2d.%.2d",
                      {VersionByte(version, 16), VersionByte(version, 8), VersionByte(version, 0)});
    const std::optional<TBuildDate> date = BuildDate(version);
    // Calling an empty std::function would throw, so a missing LongDate also gives "".
    if (!date || !longDate)
        return {};
    return longDate(*date);
}

std::string ProgramVersionText() {
    return VersionText(PROGRAM_VERSION, true, {});
}

std::string ProgramCaption() {
    return "Kestrune Chunkwell " + ProgramVersionText();
}

std::string FileCaption(const std::string& fileName) {
    const std::string name = std::filesystem::path(fileName).filename().string();
    // An empty name, or a path that ends in a separator, has no filename part and gets the plain
    // caption.
    return name.empty() ? ProgramCaption() : name + " - " + ProgramCaption();
}
