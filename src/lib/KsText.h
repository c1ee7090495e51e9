// Small text helpers shared by the scanner, the decoder and the tree.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Second when Flag is set, else First.
[[nodiscard]] constexpr int ChooseInt(int first, int second, bool flag) {
    return flag ? second : first;
}

// The first position p (counted from 1), Start <= p <= length of S, whose character is one of Chars;
// 0 when there is none, also when Start lies past the end of S.
[[nodiscard]] std::size_t PosOfCharSet(std::string_view s, std::string_view chars, std::size_t start);

// The text of a four-byte ID, sub-type or value: its bytes up to the first zero byte.
[[nodiscard]] inline std::string_view IdText(const char (&id)[4]) {
    std::size_t length = 0;
    while (length < 4 && id[length] != 0)
        ++length;
    return {id, length};
}

// The four bytes of a value, least significant first, as an ID text.
[[nodiscard]] std::string ValueText(std::uint32_t value);

// Bytes shown one character a byte: each byte becomes the Latin-1 character of its code, in UTF-8.
[[nodiscard]] std::string Latin1ToUtf8(std::string_view bytes);
// The reverse: one byte per character. Nothing when a character lies beyond Latin-1 (it cannot stand
// for one byte) or the text is not valid UTF-8.
[[nodiscard]] std::optional<std::string> Utf8ToLatin1(std::string_view text);
