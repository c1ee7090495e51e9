#include "KsFontDescription.h"

#include "KsNumbers.h"

#include <cstdint>
#include <optional>

namespace {

constexpr std::int32_t PointsPerInch = 72;
constexpr std::int32_t DefaultSize = 8;
constexpr std::string_view DefaultFace = "Tahoma";
constexpr std::string_view Delimiters = " .,;/\\-";
// Longer tokens are faces; up to this length, one that starts with a style letter is style letters.
constexpr std::size_t MaxStyleTokenLength = 4;

// Cut before a UTF-8 sequence rather than through it, so that the toolkit still gets valid text.
std::string CutFaceName(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    if (name.size() <= MaxFaceNameLength)
        return std::string(name);
    std::size_t length = MaxFaceNameLength;
    // A sequence has at most three continuation bytes; stray ones in broken text are not backed over.
    for (int i = 0; i < 3 && length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80; ++i)
        --length;
    return std::string(name.substr(0, length));
}

std::int32_t PixelHeight(std::int32_t points, std::int32_t resolution) {
    return -MulDiv(points, resolution, PointsPerInch);
}

// Decimal digits up to 2147483647, or "0x" and hexadecimal digits whose 32 bits are taken as signed.
// No sign and no other prefix: a hyphen never reaches here, being a delimiter.
std::optional<std::int32_t> ParseSize(std::string_view token) {
    const bool hex = token.size() >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X');
    const auto value = hex ? ParseDigits(token.substr(2), 16, UINT32_MAX) : ParseDigits(token, 10, INT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
}

// Drops blanks and control characters, which a hand-edited file may hold around any part.
std::string_view Trimmed(std::string_view token) {
    const auto isSpace = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!token.empty() && isSpace(token.front()))
        token.remove_prefix(1);
    while (!token.empty() && isSpace(token.back()))
        token.remove_suffix(1);
    return token;
}

// Quotes only group characters into one token; a quoted token is classified like any other.
void ApplyToken(std::string_view token, std::int32_t resolution, TLogFont& font) {
    const char first = token.front();
    if (token.size() <= MaxStyleTokenLength &&
        (first == 'b' || first == 'i' || first == 's' || first == 'u')) {
        // Style letters only ever switch a style on; other letters in the token are ignored.
        for (char c : token)
            switch (c) {
            case 'b':
                font.Weight = FontWeightBold;
                break;
            case 'i':
                font.Italic = true;
                break;
            case 's':
                font.StrikeOut = true;
                break;
            case 'u':
                font.Underline = true;
                break;
            default:
                break;
            }
        return;
    }
    if (first >= '0' && first <= '9') {
        font.Height = PixelHeight(ParseSize(token).value_or(DefaultSize), resolution);
        return;
    }
    if (first == '"' || token.size() > MaxStyleTokenLength)
        font.FaceName = CutFaceName(token);
}

} // namespace

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0)
        return -1;
    // Neither the product nor its negation can overflow: its magnitude is at most 2 to the 62nd.
    std::int64_t product = std::int64_t{a} * b;
    std::int64_t divisor = c;
    if (divisor < 0) {
        product = -product;
        divisor = -divisor;
    }
    const std::int64_t half = divisor / 2;
    const std::int64_t result = product >= 0 ? (product + half) / divisor : (product - half) / divisor;
    if (result > INT32_MAX || result < -INT32_MAX)
        return -1;
    return static_cast<std::int32_t>(result);
}

std::string LogFontToString(const TLogFont& font, std::int32_t resolution) {
    std::string styles;
    if (font.Weight >= FontWeightBold)
        styles += 'b';
    if (font.Italic)
        styles += 'i';
    if (font.Underline)
        styles += 'u';
    if (font.StrikeOut)
        styles += 's';
    std::string result = "\"";
    result += CutFaceName(font.FaceName);
    result += "\" ";
    result += std::to_string(-MulDiv(font.Height, PointsPerInch, resolution));
    if (!styles.empty())
        result.append(" ").append(styles);
    return result;
}

TLogFont StringToLogFont(std::string_view text, std::int32_t resolution) {
    TLogFont font;
    font.Height = PixelHeight(DefaultSize, resolution);
    font.FaceName = DefaultFace;
    std::size_t next = 0;
    while (next < text.size()) {
        std::string_view token;
        if (text[next] == '"') {
            // Up to the closing quote, which is consumed with the token, or to the end without one.
            const std::size_t close = text.find('"', next + 1);
            const std::size_t end = close == std::string_view::npos ? text.size() : close;
            token = text.substr(next + 1, end - next - 1);
            next = end + 1;
        } else {
            // Every delimiter ends a token, so a run of them only yields empty tokens. UTF-8 never uses
            // these ASCII bytes inside a multi-byte character, so a byte test is a character test.
            const std::size_t delimiter = text.find_first_of(Delimiters, next);
            const std::size_t end = delimiter == std::string_view::npos ? text.size() : delimiter;
            token = text.substr(next, end - next);
            next = end + 1;
        }
        token = Trimmed(token);
        if (!token.empty())
            ApplyToken(token, resolution, font);
    }
    return font;
}
