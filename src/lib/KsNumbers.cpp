#include "KsNumbers.h"

#include <algorithm>
#include <climits>
#include <initializer_list>

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

struct TSignedText {
    bool Negative = false;
    std::string_view Digits;
};

TSignedText SplitSign(std::string_view text) {
    TSignedText split{false, text};
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        split.Negative = text[0] == '-';
        split.Digits.remove_prefix(1);
    }
    return split;
}

std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    return text;
}

// The hexadecimal digits of Text after one of Prefixes, or nothing when Text has none of them.
std::optional<std::string_view> AfterHexPrefix(std::string_view text,
                                               std::initializer_list<std::string_view> prefixes) {
    for (std::string_view prefix : prefixes)
        if (text.starts_with(prefix))
            return text.substr(prefix.size());
    return std::nullopt;
}

// The 32-bit integer rules: hexadecimal without a sign covers all 32 bits; a decimal lies between
// -2147483648 and MaxDecimal.
std::optional<std::uint32_t> Parse32(std::string_view text, std::uint64_t maxDecimal) {
    text = SkipBlanks(text);
    if (const auto hex = AfterHexPrefix(text, {"0x", "0X", "$", "x", "X"})) {
        const auto value = ParseDigits(*hex, 16, 0xFFFFFFFFu);
        return value ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*value)) : std::nullopt;
    }
    const TSignedText split = SplitSign(text);
    const auto magnitude = ParseDigits(split.Digits, 10, split.Negative ? 0x80000000u : maxDecimal);
    if (!magnitude)
        return std::nullopt;
    return static_cast<std::uint32_t>(split.Negative ? 0 - *magnitude : *magnitude);
}

} // namespace

std::optional<std::uint64_t> ParseDigits(std::string_view digits, unsigned base, std::uint64_t limit) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            return std::nullopt;
        if (value > (limit - static_cast<std::uint64_t>(digit)) / base)
            return std::nullopt;
        value = value * base + static_cast<std::uint64_t>(digit);
    }
    return value;
}

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    const auto value = Parse32(text, INT32_MAX);
    return value ? std::optional<std::int32_t>(static_cast<std::int32_t>(*value)) : std::nullopt;
}

std::optional<std::uint32_t> ParseRowNumber(std::string_view text) {
    return Parse32(text, UINT32_MAX);
}

std::optional<std::int64_t> ParseInt64(std::string_view text) {
    const TSignedText split = SplitSign(SkipBlanks(text));
    const auto hex = AfterHexPrefix(split.Digits, {"0x", "0X", "$"});
    const std::uint64_t limit = split.Negative ? std::uint64_t{INT64_MAX} + 1 : std::uint64_t{INT64_MAX};
    const auto magnitude = hex ? ParseDigits(*hex, 16, limit) : ParseDigits(split.Digits, 10, limit);
    if (!magnitude)
        return std::nullopt;
    return static_cast<std::int64_t>(split.Negative ? 0 - *magnitude : *magnitude);
}

std::optional<std::uint64_t> ParseOffset(std::string_view text) {
    text = SkipBlanks(text);
    if (const auto hex = AfterHexPrefix(text, {"0x", "0X", "$", "x", "X"}))
        return ParseDigits(*hex, 16, UINT64_MAX);
    return ParseDigits(text, 10, UINT64_MAX);
}

TDigitGrouping TDigitGrouping::FromLocale(const std::locale& locale) {
    const auto& punct = std::use_facet<std::numpunct<char>>(locale);
    return {std::string(1, punct.thousands_sep()), punct.grouping()};
}

TDigitGrouping TDigitGrouping::User() {
    try {
        return FromLocale(std::locale(""));
    } catch (const std::runtime_error&) {
        return {};
    }
}

std::string FormatGrouped(std::uint64_t value, const TDigitGrouping& grouping) {
    std::string digits = std::to_string(value);
    if (grouping.Grouping.empty() || grouping.Separator.empty())
        return digits;
    std::string out;
    std::size_t groupIndex = 0;
    std::size_t inGroup = 0;
    for (std::size_t i = digits.size(); i-- > 0;) {
        const char size = grouping.Grouping[std::min(groupIndex, grouping.Grouping.size() - 1)];
        if (size > 0 && size != CHAR_MAX && inGroup == static_cast<std::size_t>(size)) {
            out.insert(out.end(), grouping.Separator.rbegin(), grouping.Separator.rend());
            ++groupIndex;
            inGroup = 0;
        }
        out.push_back(digits[i]);
        ++inGroup;
    }
    std::reverse(out.begin(), out.end());
    return out;
}
