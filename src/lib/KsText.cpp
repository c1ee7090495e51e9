#include "KsText.h"

std::size_t PosOfCharSet(std::string_view s, std::string_view chars, std::size_t start) {
    if (start == 0)
        start = 1;
    for (std::size_t p = start; p <= s.size(); ++p)
        if (chars.find(s[p - 1]) != std::string_view::npos)
            return p;
    return 0;
}

std::string ValueText(std::uint32_t value) {
    char bytes[4];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>(value >> (8 * i));
    return std::string(IdText(bytes));
}
