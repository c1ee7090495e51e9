// Our printf-like formatter for labels, notices and layout templates. Format texts that come from data
// files go through here and never reach the C library's printf family.
//
// Conversions: "%" [ "-" ] [ width ] [ "." [ precision ] ] letter, letters in either case:
//   d  signed decimal, zero-filled to the precision      u  unsigned decimal, at least one digit
//   x  upper-case hexadecimal, zero-filled to precision  s  text, cut to the precision
//   %% one "%".
// The width right-aligns with blanks ("-" aligns left); a result longer than its width is never cut.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TFormatArg {
public:
    enum class TKind : std::uint8_t { Signed, Unsigned, Text };

    TFormatArg(std::int32_t value) : FKind(TKind::Signed), FInteger(static_cast<std::uint64_t>(value)) {}
    TFormatArg(std::int64_t value) : FKind(TKind::Signed), FInteger(static_cast<std::uint64_t>(value)) {}
    TFormatArg(std::uint32_t value) : FKind(TKind::Unsigned), FInteger(value) {}
    TFormatArg(std::uint64_t value) : FKind(TKind::Unsigned), FInteger(value) {}
    TFormatArg(std::string_view text) : FKind(TKind::Text), FText(text) {}
    TFormatArg(const char* text) : FKind(TKind::Text), FText(text) {}
    TFormatArg(const std::string& text) : FKind(TKind::Text), FText(text) {}

    [[nodiscard]] TKind Kind() const { return FKind; }
    [[nodiscard]] std::int64_t Signed() const { return static_cast<std::int64_t>(FInteger); }
    [[nodiscard]] std::uint64_t Unsigned() const { return FInteger; }
    [[nodiscard]] std::string_view Text() const { return FText; }

private:
    TKind FKind;
    std::uint64_t FInteger = 0;
    std::string_view FText;
};

// Appends the formatted text to Out. Throws EFormatError with "Format '%s' invalid or incompatible
// with argument" for a conversion that is unknown or does not suit its argument, and "No argument for
// format '%s'" when the arguments run out (the offending conversion as written in place of %s).
void AppendFormat(std::string& out, std::string_view format, std::initializer_list<TFormatArg> args);
[[nodiscard]] std::string Format(std::string_view format, std::initializer_list<TFormatArg> args);

// Fast pieces for the hot label paths; they give exactly what the matching conversions give.
void AppendHex8(std::string& out, std::uint64_t value);                     // "%.8x"
void AppendUnsignedRight(std::string& out, std::uint64_t value, int width); // "%13.u" for width 13
void AppendTextRight(std::string& out, std::string_view text, int width);   // "%13s" for width 13
// An offset as the editor and the problem list show it: "0x" and at least eight hex digits.
[[nodiscard]] std::string HexOffsetText(std::uint64_t offset);
// A count of bytes as a sentence says it: "1 byte", "2 bytes".
[[nodiscard]] std::string ByteCountText(std::uint64_t count);
