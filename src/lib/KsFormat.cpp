#include "KsFormat.h"

#include "KsBytes.h"

#include <algorithm>
#include <charconv>

namespace {

struct TConversion {
    bool LeftAlign = false;
    int Width = 0;
    int Precision = -1; // -1: none given
    char Letter = 0;    // lower case
    std::string_view Written;
};

[[noreturn]] void ThrowInvalid(std::string_view written) {
    throw EFormatError("Format '" + std::string(written) + "' invalid or incompatible with argument");
}

[[noreturn]] void ThrowNoArgument(std::string_view written) {
    throw EFormatError("No argument for format '" + std::string(written) + "'");
}

int ReadNumber(std::string_view format, std::size_t& i) {
    int value = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
        value = std::min(value * 10 + (format[i] - '0'), 1 << 20);
        ++i;
    }
    return value;
}

// Reads the conversion that starts at the "%" at position Start; I ends after its letter.
TConversion ReadConversion(std::string_view format, std::size_t start, std::size_t& i) {
    TConversion c;
    i = start + 1;
    if (i < format.size() && format[i] == '-') {
        c.LeftAlign = true;
        ++i;
    }
    c.Width = ReadNumber(format, i);
    if (i < format.size() && format[i] == '.') {
        ++i;
        c.Precision = ReadNumber(format, i);
    }
    if (i >= format.size())
        ThrowInvalid(format.substr(start));
    const char letter = format[i++];
    c.Letter = static_cast<char>(letter >= 'A' && letter <= 'Z' ? letter - 'A' + 'a' : letter);
    c.Written = format.substr(start, i - start);
    return c;
}

void AppendPadded(std::string& out, std::string_view body, const TConversion& c) {
    const std::size_t width = static_cast<std::size_t>(c.Width);
    const std::size_t fill = body.size() < width ? width - body.size() : 0;
    if (!c.LeftAlign)
        out.append(fill, ' ');
    out.append(body);
    if (c.LeftAlign)
        out.append(fill, ' ');
}

std::string_view Digits(char* end, std::uint64_t value, int base, char*& begin) {
    begin = end;
    do {
        *--begin = UPPER_HEX_DIGITS[value % static_cast<unsigned>(base)];
        value /= static_cast<unsigned>(base);
    } while (value != 0);
    return {begin, static_cast<std::size_t>(end - begin)};
}

// Digits of Value, zero-filled to Precision, with a leading "-" when Negative.
std::string IntegerBody(std::uint64_t magnitude, bool negative, int base, int precision) {
    char buffer[32];
    char* begin;
    const std::string_view digits = Digits(buffer + sizeof buffer, magnitude, base, begin);
    std::string body;
    if (negative)
        body.push_back('-');
    if (precision > static_cast<int>(digits.size()))
        body.append(static_cast<std::size_t>(precision) - digits.size(), '0');
    body.append(digits);
    return body;
}

// Negative values given to an unsigned conversion show their 32-bit two's complement, as the labels
// of 32-bit fields always have.
std::uint64_t AsUnsigned(const TFormatArg& arg) {
    if (arg.Kind() == TFormatArg::TKind::Signed && arg.Signed() < 0)
        return static_cast<std::uint32_t>(arg.Signed());
    return arg.Unsigned();
}

void AppendConversion(std::string& out, const TConversion& c, const TFormatArg& arg) {
    const bool isText = arg.Kind() == TFormatArg::TKind::Text;
    switch (c.Letter) {
    case 's': {
        if (!isText)
            ThrowInvalid(c.Written);
        std::string_view text = arg.Text();
        if (c.Precision >= 0 && text.size() > static_cast<std::size_t>(c.Precision))
            text = text.substr(0, static_cast<std::size_t>(c.Precision));
        AppendPadded(out, text, c);
        return;
    }
    case 'd': {
        if (isText)
            ThrowInvalid(c.Written);
        const bool negative = arg.Kind() == TFormatArg::TKind::Signed && arg.Signed() < 0;
        const std::uint64_t magnitude =
            negative ? 0 - static_cast<std::uint64_t>(arg.Signed()) : arg.Unsigned();
        AppendPadded(out, IntegerBody(magnitude, negative, 10, c.Precision), c);
        return;
    }
    case 'u':
    case 'x':
        if (isText)
            ThrowInvalid(c.Written);
        AppendPadded(out, IntegerBody(AsUnsigned(arg), false, c.Letter == 'u' ? 10 : 16, c.Precision), c);
        return;
    default:
        ThrowInvalid(c.Written);
    }
}

} // namespace

void AppendFormat(std::string& out, std::string_view format, std::initializer_list<TFormatArg> args) {
    auto next = args.begin();
    std::size_t i = 0;
    while (i < format.size()) {
        const std::size_t percent = format.find('%', i);
        if (percent == std::string_view::npos) {
            out.append(format.substr(i));
            return;
        }
        out.append(format.substr(i, percent - i));
        if (percent + 1 < format.size() && format[percent + 1] == '%') {
            out.push_back('%');
            i = percent + 2;
            continue;
        }
        const TConversion c = ReadConversion(format, percent, i);
        if (c.Letter != 's' && c.Letter != 'd' && c.Letter != 'u' && c.Letter != 'x')
            ThrowInvalid(c.Written);
        if (next == args.end())
            ThrowNoArgument(c.Written);
        AppendConversion(out, c, *next++);
    }
}

std::string Format(std::string_view format, std::initializer_list<TFormatArg> args) {
    std::string out;
    AppendFormat(out, format, args);
    return out;
}

void AppendHex8(std::string& out, std::uint64_t value) {
    char buffer[16];
    int length = 0;
    do {
        buffer[15 - length++] = UPPER_HEX_DIGITS[value & 15];
        value >>= 4;
    } while (value != 0);
    if (length < 8)
        out.append(static_cast<std::size_t>(8 - length), '0');
    out.append(buffer + 16 - length, static_cast<std::size_t>(length));
}

std::string HexOffsetText(std::uint64_t offset) {
    std::string text = "0x";
    AppendHex8(text, offset);
    return text;
}

std::string ByteCountText(std::uint64_t count) {
    return Format("%u byte%s", {count, count == 1 ? "" : "s"});
}

void AppendUnsignedRight(std::string& out, std::uint64_t value, int width) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto length = static_cast<int>(result.ptr - buffer);
    if (length < width)
        out.append(static_cast<std::size_t>(width - length), ' ');
    out.append(buffer, static_cast<std::size_t>(length));
}

void AppendTextRight(std::string& out, std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width)
        out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out.append(text);
}
