#include "KsText.h"

#include <algorithm>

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

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    AppendLatin1AsUtf8(out, bytes);
    return out;
}

void AppendLatin1AsUtf8(std::string& out, std::string_view bytes) {
    // Nearly every ID and text field is ASCII, which UTF-8 spells alike: one append, as before the codec.
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        out.append(bytes);
        return;
    }
    for (char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
}

void AppendFileBytes(std::string& out, std::string_view bytes, TFileBytes form) {
    if (form == TFileBytes::Raw)
        out.append(bytes);
    else
        AppendLatin1AsUtf8(out, bytes);
}

bool IsWellFormedUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

std::optional<std::string> Utf8ToLatin1(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out.push_back(text[i]);
            continue;
        }
        // Latin-1 beyond ASCII is exactly the two-byte sequences C2 80 .. C3 BF.
        if ((lead != 0xC2 && lead != 0xC3) || i + 1 >= text.size())
            return std::nullopt;
        const auto next = static_cast<unsigned char>(text[++i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        out.push_back(static_cast<char>(((lead & 0x03) << 6) | (next & 0x3F)));
    }
    return out;
}
