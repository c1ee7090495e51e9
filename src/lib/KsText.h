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

// Whether an ID's byte is printable ASCII; the scanner shows the others as '_'.
[[nodiscard]] constexpr bool IsPrintableIdByte(std::uint8_t byte) {
    return byte >= 32 && byte <= 126;
}

// The four bytes of a value, least significant first, as an ID text.
[[nodiscard]] std::string ValueText(std::uint32_t value);

// The one codec between a file's bytes and text. Every view shows a byte of a file (an ID, a field's
// characters, the hex pane's text column) as the Latin-1 character of its code, so one byte never shows
// two ways; texts inside the program (labels, names, paths) are UTF-8.
//
// Bytes shown one character a byte: each byte becomes the Latin-1 character of its code, in UTF-8.
[[nodiscard]] std::string Latin1ToUtf8(std::string_view bytes);
void AppendLatin1AsUtf8(std::string& out, std::string_view bytes);
// How a file's bytes enter a text: as their Latin-1 characters in UTF-8, or as they are, which only the
// earlier release's dump (chunkwell-dump --strict) still writes.
enum class TFileBytes { Latin1, Raw };
void AppendFileBytes(std::string& out, std::string_view bytes, TFileBytes form);
// An ID as the views show it: the Latin-1 characters of IdText, in UTF-8.
[[nodiscard]] inline std::string IdUtf8(const char (&id)[4]) {
    return Latin1ToUtf8(IdText(id));
}
// The reverse: one byte per character. Nothing when a character lies beyond Latin-1 (it cannot stand
// for one byte) or the text is not valid UTF-8.
[[nodiscard]] std::optional<std::string> Utf8ToLatin1(std::string_view text);
// Whether Text is well-formed UTF-8: no stray continuation byte, no sequence cut short.
[[nodiscard]] bool IsWellFormedUtf8(std::string_view text);
