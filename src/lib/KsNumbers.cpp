#include "KsNumbers.h"

#include <algorithm>
#include <climits>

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

std::optional<std::int32_t> ParseHex(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        const int digit = HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::int64_t{INT32_MAX} + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> ParseInteger(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    for (std::string_view prefix : {"0x", "0X", "$", "x", "X"})
        if (text.starts_with(prefix))
            return ParseHex(text.substr(prefix.size()));
    return ParseDecimal(text);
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
