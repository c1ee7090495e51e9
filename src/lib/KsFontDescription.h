// Font descriptions: a font as one line of text, such as "\"Courier New\" 10": the face in double
// quotes, the size in points, and the style letters b (bold), i (italic), u (underline) and s
// (strike-out) when any is set. Always written in that one layout; read by a forgiving tokenizer that
// takes the parts in any order and ignores what it does not recognise, since the settings file may have
// been edited by hand. Nothing here knows a toolkit: the resolution comes from the caller.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::int32_t FontWeightNormal = 400;
inline constexpr std::int32_t FontWeightBold = 700;
// Face names in descriptions are cut to this many bytes, written or read.
inline constexpr std::size_t MaxFaceNameLength = 31;

// A logical font: what a description says about a font, in the toolkit's terms of pixels and weights.
struct TLogFont {
    // Pixels. Negative: the height of the characters, the form that reading gives; positive: the height
    // of the character cell; 0: the toolkit's default height.
    std::int32_t Height = 0;
    // FontWeightNormal, FontWeightBold, or any weight between; from FontWeightBold on it counts as bold.
    std::int32_t Weight = FontWeightNormal;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    // UTF-8; up to its first zero byte, if any.
    std::string FaceName;

    bool operator==(const TLogFont&) const = default;
};

// A * B / C worked out without overflow and rounded to the nearest integer, halves away from zero, like
// Windows' MulDiv, so that a description gives the same pixel height it gives there. -1 when C is 0 or
// the result lies outside -2147483647..2147483647, so that a result can always be negated.
[[nodiscard]] std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// The description of Font at Resolution (pixels per inch, vertical): the face cut to MaxFaceNameLength
// bytes, then the size in points rounded to a whole number; a positive (cell) height gives a negative
// size.
[[nodiscard]] std::string LogFontToString(const TLogFont& font, std::int32_t resolution);

// The font that Text describes at Resolution (pixels per inch, vertical). Never fails: whatever the text
// does not set, or sets with parts that mean nothing, keeps the default, Tahoma at 8 points and no
// styles. A size that is not a whole number in decimal or after "0x" gives 8 points.
[[nodiscard]] TLogFont StringToLogFont(std::string_view text, std::int32_t resolution);
