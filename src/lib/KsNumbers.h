// Integer texts and grouped numbers.
#pragma once

#include <cstdint>
#include <locale>
#include <optional>
#include <string>
#include <string_view>

// The integer rule of the layout and settings files: leading blanks skipped; then an optional sign and
// decimal digits in the signed 32-bit range, or one of "$", "x", "X", "0x", "0X" and hexadecimal digits
// that fit in 32 bits; nothing may follow. Nothing when the text breaks the rule.
[[nodiscard]] std::optional<std::int32_t> ParseInteger(std::string_view text);

// The value of Digits in Base (10 or 16, letters in either case), when it does not exceed Limit; nothing
// for an empty text, any other character, or a larger value. Leading zeros never overflow.
[[nodiscard]] std::optional<std::uint64_t> ParseDigits(std::string_view digits, unsigned base,
                                                       std::uint64_t limit);

// The number rule of the editor's rows: as ParseInteger, but decimal values reach from -2147483648 up to
// 4294967295, so that every 32-bit size can be typed as shown; a negative value stands for its 32-bit
// two's complement.
[[nodiscard]] std::optional<std::uint32_t> ParseRowNumber(std::string_view text);

// The rule of 64-bit integer texts: leading blanks skipped; an optional sign; then decimal digits, or
// hexadecimal digits after "$", "0x" or "0X"; nothing may follow; the value in the signed 64-bit range.
[[nodiscard]] std::optional<std::int64_t> ParseInt64(std::string_view text);

// The rule of file offsets: leading blanks skipped; then decimal digits, or hexadecimal digits after one
// of the editor's prefixes "$", "x", "X", "0x", "0X"; no sign, nothing may follow; any 64-bit value.
[[nodiscard]] std::optional<std::uint64_t> ParseOffset(std::string_view text);

// How the user's locale groups digits: the thousands separator and the numpunct grouping string.
struct TDigitGrouping {
    std::string Separator;
    std::string Grouping; // as std::numpunct::grouping(); empty means no grouping
    [[nodiscard]] static TDigitGrouping FromLocale(const std::locale& locale);
    // The grouping of the user's locale (the environment's), or none when that locale is not available.
    [[nodiscard]] static TDigitGrouping User();
};

// Value as a whole decimal number with the separator between its digit groups.
[[nodiscard]] std::string FormatGrouped(std::uint64_t value, const TDigitGrouping& grouping);
