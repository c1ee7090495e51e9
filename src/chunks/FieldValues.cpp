/*
 * Writes field values as text, each writer appending to the caller's string. The kind tests pick
 * the route: where ShowsFileBytes is false, the decoder hands the number kept in the record to
 * AppendNumberValue; where it is true, it reads the file again and calls the GUID, extended or
 * number writer, or shows a text itself. No state is kept between calls.
 */
#include "FieldValues.h"

#include "KsBytes.h"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

namespace {

std::uint8_t KindNumber(TFieldKind kind) {
    return static_cast<std::uint8_t>(kind);
}

// Moves the field's sign bit up to bit 63, then shifts back arithmetically to copy it down: 0xFFFE
// of width 2 shifts by 48 and comes back as -2. Width 0 would mean a shift by 64, which is
// undefined.
std::int64_t SignExtended(std::uint64_t raw, unsigned width) {
    if (width == 0 || width >= 8)
        return static_cast<std::int64_t>(raw);
    const unsigned shift = 64 - 8 * width;
    return static_cast<std::int64_t>(raw << shift) >> shift;
}

// Given no precision, to_chars writes the fewest digits that read back as the same value, so a
// float of 0.1 shows as 0.1. The buffer holds the longest double or 64-bit integer.
template <typename TNumber> void AppendShortest(std::string& out, TNumber value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendTwoDigits(std::string& out, unsigned value) {
    out.push_back(static_cast<char>('0' + value / 10 % 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

// Whole days count from 1904-01-01 and the rest is the time of day: 90061 is one day and 3661
// seconds, shown as 1904-01-02 01:01:01.
void AppendDate1904(std::string& out, std::uint64_t seconds) {
    using namespace std::chrono;
    constexpr std::uint64_t SECONDS_PER_DAY = 86400;
    const sys_days day =
        sys_days(year(1904) / January / 1) + days(static_cast<int>(seconds / SECONDS_PER_DAY));
    const year_month_day date(day);
    const auto within = static_cast<unsigned>(seconds % SECONDS_PER_DAY);
    AppendShortest(out, static_cast<int>(date.year()));
    out.push_back('-');
    AppendTwoDigits(out, static_cast<unsigned>(date.month()));
    out.push_back('-');
    AppendTwoDigits(out, static_cast<unsigned>(date.day()));
    out.push_back(' ');
    AppendTwoDigits(out, within / 3600);
    out.push_back(':');
    AppendTwoDigits(out, within / 60 % 60);
    out.push_back(':');
    AppendTwoDigits(out, within % 60);
}

void AppendHundredths(std::string& out, std::int64_t value, std::string_view unit) {
    // Adding 1 before negating keeps the lowest 64-bit value from overflowing. The sign is written
    // apart because -5 has 0 whole units and must show as -0.05.
    const std::uint64_t magnitude =
        value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
    if (value < 0)
        out.push_back('-');
    AppendShortest(out, magnitude / 100);
    out.push_back('.');
    AppendTwoDigits(out, static_cast<unsigned>(magnitude % 100));
    if (!unit.empty())
        out.append(" ").append(unit);
}

void AppendBitNames(std::string& out, std::uint64_t bits, unsigned width, std::string_view names) {
    const std::size_t start = out.size();
    std::size_t at = 0;
    // A word is used up for a clear bit too, which keeps names and bits in step: 5 with the names
    // "A - C" gives "A C", and 2 gives "bit1". Bits past the last name also show by number.
    for (unsigned bit = 0; bit < 8 * width && bit < 64; ++bit) {
        // The name of this bit: the next blank-separated word of the names.
        while (at < names.size() && names[at] == ' ')
            ++at;
        const std::size_t end = std::min(names.find(' ', at), names.size());
        const std::string_view name = names.substr(at, end - at);
        at = end;
        if ((bits >> bit & 1) == 0)
            continue;
        if (out.size() > start)
            out.push_back(' ');
        if (name.empty() || name == "-")
            out.append("bit").append(std::to_string(bit));
        else
            out.append(name);
    }
    if (out.size() == start)
        out.append("none");
}

} // namespace

bool IsReadableKind(std::uint8_t kind) {
    // Relies on the order of the enumeration: a readable kind must stand between Signed and
    // RepeatToEnd.
    return kind >= KindNumber(TFieldKind::Signed) && kind <= KindNumber(TFieldKind::RepeatToEnd);
}

bool IsRepeatKind(std::uint8_t kind) {
    return IsFieldKind(kind, TFieldKind::RepeatCounted) || IsFieldKind(kind, TFieldKind::RepeatToEnd);
}

bool IsTextKind(std::uint8_t kind) {
    return IsFieldKind(kind, TFieldKind::Text) || IsFieldKind(kind, TFieldKind::TextToEnd) ||
           IsFieldKind(kind, TFieldKind::Utf8TextToEnd) || IsFieldKind(kind, TFieldKind::CountedText);
}

bool HasFileWidth(std::uint8_t kind) {
    // Text is left out because its width stands in the layout line. The decoder checks a repeat's
    // count against the chunk's size only when no member is of these kinds.
    return IsFieldKind(kind, TFieldKind::TextToEnd) || IsFieldKind(kind, TFieldKind::Utf8TextToEnd) ||
           IsFieldKind(kind, TFieldKind::CountedText);
}

bool ShowsFileBytes(std::uint8_t kind, std::uint8_t width) {
    return IsTextKind(kind) || IsFieldKind(kind, TFieldKind::Guid) ||
           IsFieldKind(kind, TFieldKind::Extended) ||
           (IsReadableKind(kind) && !IsRepeatKind(kind) && width > 4);
}

void AppendNumberValue(std::string& out, std::uint8_t kind, std::uint64_t raw, unsigned width,
                       std::string_view parameter) {
    // A Float of a width other than 4 or 8 falls through to the last case and shows as an unsigned
    // number.
    if (IsFieldKind(kind, TFieldKind::Signed))
        AppendShortest(out, SignExtended(raw, width));
    else if (IsFieldKind(kind, TFieldKind::Float) && width == 4)
        AppendShortest(out, std::bit_cast<float>(static_cast<std::uint32_t>(raw)));
    else if (IsFieldKind(kind, TFieldKind::Float) && width == 8)
        AppendShortest(out, std::bit_cast<double>(raw));
    else if (IsFieldKind(kind, TFieldKind::Date1904))
        AppendDate1904(out, raw);
    else if (IsFieldKind(kind, TFieldKind::Hundredths))
        AppendHundredths(out, SignExtended(raw, width), parameter);
    else if (IsFieldKind(kind, TFieldKind::BitSet))
        AppendBitNames(out, raw, width, parameter);
    else
        AppendShortest(out, raw);
}

void AppendExtendedValue(std::string& out, const std::uint8_t* bytes, bool bigEndian) {
    std::uint8_t inOrder[10];
    for (unsigned i = 0; i < 10; ++i)
        inOrder[i] = bytes[bigEndian ? i : 9 - i];
    const auto signAndExponent = static_cast<unsigned>(DecodeUnsigned(inOrder, 2, true));
    // The mantissa holds its leading 1 explicitly, so it counts as an integer scaled by 2 to the
    // power exponent - 16383 - 63. Exponent 0x400E with mantissa 0xAC44000000000000 scales by 2 to
    // the -48, giving 44100.
    const std::uint64_t mantissa = DecodeUnsigned(inOrder + 2, 8, true);
    const int exponent = static_cast<int>(signAndExponent & 0x7FFF);
    const bool negative = (signAndExponent & 0x8000) != 0;
    double value = 0;
    // The shift drops the explicit leading bit, leaving the fraction to tell infinity from
    // not-a-number.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                     : std::numeric_limits<double>::quiet_NaN();
    else
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    AppendShortest(out, negative ? -value : value);
}

void AppendGuidValue(std::string& out, const std::uint8_t* bytes, bool bigEndian) {
    const auto appendHex = [&out](std::uint64_t value, unsigned digits) {
        for (unsigned i = digits; i > 0; --i)
            out.push_back(UPPER_HEX_DIGITS[value >> (4 * (i - 1)) & 0xF]);
    };
    appendHex(DecodeUnsigned(bytes, 4, bigEndian), 8);
    out.push_back('-');
    appendHex(DecodeUnsigned(bytes + 4, 2, bigEndian), 4);
    out.push_back('-');
    appendHex(DecodeUnsigned(bytes + 6, 2, bigEndian), 4);
    out.push_back('-');
    // The last two groups are byte sequences, read first byte first whatever the file's order.
    appendHex(DecodeUnsigned(bytes + 8, 2, true), 4);
    out.push_back('-');
    appendHex(DecodeUnsigned(bytes + 10, 6, true), 12);
}
