#include "KsFontDescription.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <ostream>
#include <string>

// Readable failures: the record as a description would show it, plus the raw height and weight.
static void PrintTo(const TLogFont& font, std::ostream* out) {
    *out << "{face \"" << font.FaceName << "\", height " << font.Height << ", weight " << font.Weight
         << (font.Italic ? ", italic" : "") << (font.Underline ? ", underline" : "")
         << (font.StrikeOut ? ", strike-out" : "") << '}';
}

namespace {

constexpr std::int32_t Screen = 96;

enum TStyle : unsigned { None = 0, Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };

TLogFont Font(const std::string& face, std::int32_t height, unsigned styles = None,
              std::int32_t weight = FontWeightNormal) {
    TLogFont font;
    font.FaceName = face;
    font.Height = height;
    font.Weight = styles & Bold ? FontWeightBold : weight;
    font.Italic = styles & Italic;
    font.Underline = styles & Underline;
    font.StrikeOut = styles & StrikeOut;
    return font;
}

// ---- Scaling ----

struct TMulDivCase {
    std::int32_t A, B, C, Expected;
};

TEST(MulDiv, RoundsHalvesAwayFromZeroAndFlagsWhatDoesNotFit) {
    const TMulDivCase cases[] = {
        {10, 96, 72, 13},
        {8, 96, 72, 11},
        {-17, 72, 120, -10},
        {16, 72, 96, 12},
        {3, 1, 2, 2},
        {-3, 1, 2, -2},
        {3, -1, 2, -2},
        {-3, -1, 2, 2},
        {5, 1, -2, -3},
        {-5, 1, -2, 3},
        {1, 1, 3, 0},
        {2, 1, 3, 1},
        {-2, 1, 3, -1},
        {1, 1, 4, 0},
        {2, 1, 4, 1},
        {0, 96, 72, 0},
        // The product would overflow 32 bits; the result does not.
        {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
        {INT32_MIN, INT32_MIN, INT32_MIN, -1},
        {-INT32_MAX, 1, 1, -INT32_MAX},
        // A result out of range, or nothing to divide by.
        {INT32_MAX, 96, 72, -1},
        {INT32_MIN, 1, 1, -1},
        {INT32_MIN, -1, 1, -1},
        {10, 96, 0, -1},
    };
    for (const TMulDivCase& c : cases)
        EXPECT_EQ(MulDiv(c.A, c.B, c.C), c.Expected) << c.A << " * " << c.B << " / " << c.C;
}

// ---- Reading ----

struct TFontReadCase {
    const char* Text;
    TLogFont Expected;
};

TEST(StringToLogFont, ReadsAtScreenResolution) {
    const TFontReadCase cases[] = {
        {"\"Courier New\" 10", Font("Courier New", -13)},
        {"\"Arial\" 9 bi", Font("Arial", -12, Bold | Italic)},
        {"", Font("Tahoma", -11)},
        {"Verdana,12,b", Font("Verdana", -16, Bold)},
        // Unquoted blanks separate: the last token longer than four characters is the face.
        {"Times New Roman 12", Font("Roman", -16)},
        {"\"Courier New 10", Font("Courier New 10", -11)},
        // The full stop is a delimiter and the last size wins.
        {"10.5", Font("Tahoma", -7)},
        // So is the hyphen: no negative sizes.
        {"\"Arial\" -12", Font("Arial", -16)},
        {"\"Verdana\" 9 bold", Font("Verdana", -12, Bold)},
        {"\"Verdana\" 9 italic", Font("italic", -12)},
        {"\"sans\" 9", Font("Tahoma", -12, StrikeOut)},
        {"\"MS\" 8", Font("Tahoma", -11)},
        {"\"Tahoma\" 8 bius", Font("Tahoma", -11, Bold | Italic | Underline | StrikeOut)},
        // Any order.
        {"b 10 \"Arial\"", Font("Arial", -13, Bold)},
        {"Arial;;;12", Font("Arial", -16)},
        {"\"Arial\"12", Font("Arial", -16)},
        // Later sizes and faces override; styles only ever switch on.
        {"\"Arial\" 9 b \"Verdana\" 12 i", Font("Verdana", -16, Bold | Italic)},
        // Style letters are lower case only.
        {"\"Arial\" 9 B", Font("Arial", -12)},
        {"\"Arial\" 9 Bold", Font("Arial", -12)},
        {"\"Arial\" 9 xbi", Font("Arial", -12)},
        {"\"Arial\" 9 uzzz", Font("Arial", -12, Underline)},
        // Sizes that are not whole numbers give 8 points; hexadecimal needs the 0x prefix.
        {"\"Arial\" 0x10", Font("Arial", -21)},
        {"\"Arial\" 0XaB", Font("Arial", -228)},
        {"\"Arial\" 10pt", Font("Arial", -11)},
        {"\"Arial\" 12abc", Font("Arial", -11)},
        {"\"Arial\" 0x", Font("Arial", -11)},
        {"\"Arial\" 0x1G", Font("Arial", -11)},
        {"\"Arial\" 2147483648", Font("Arial", -11)},
        {"\"Arial\" 0x100000000", Font("Arial", -11)},
        {"\"Arial\" 012", Font("Arial", -16)},
        {"\"Arial\" 0", Font("Arial", 0)},
        // Too large to scale: the scaling gives -1, so the height comes out as 1 pixel.
        {"\"Arial\" 2147483647", Font("Arial", 1)},
        {"\"Arial\" 0xFFFFFFFF", Font("Arial", 1)},
        // A quoted face that starts with a digit is a size; a later size overrides it.
        {"\"3D Font\" 12", Font("Tahoma", -16)},
        {"\"3D Font\"", Font("Tahoma", -11)},
        {"\"12\"", Font("Tahoma", -16)},
        // Quoted blanks belong to the face; blanks and control characters around a token go.
        {"\"  Courier New \t\" 10", Font("Courier New", -13)},
        {"\"\" 10", Font("Tahoma", -13)},
        {"\"", Font("Tahoma", -11)},
        {" ., ;/\\- ", Font("Tahoma", -11)},
        {"\t\r\n", Font("Tahoma", -11)},
        // A double quote inside an unquoted token is an ordinary character.
        {"Arial\"x 10", Font("Arial\"x", -13)},
        {"\"My \"Best\" Font\" 10", Font("Font\"", -13)},
        // Faces are cut to 31 bytes.
        {"\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij\" 10", Font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", -13)},
        {"\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\" 10", Font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", -13)},
        // ... but never through a UTF-8 character: 30 letters and a two-byte one.
        {"\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcd\xC3\xA9\"", Font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd", -11)},
        {"\"Schrift \xC3\xBC\" 10", Font("Schrift \xC3\xBC", -13)},
    };
    for (const TFontReadCase& c : cases)
        EXPECT_EQ(StringToLogFont(c.Text, Screen), c.Expected) << '[' << c.Text << ']';
}

TEST(StringToLogFont, ScalesByTheGivenResolution) {
    EXPECT_EQ(StringToLogFont("\"Courier New\" 10", 120), Font("Courier New", -17));
    EXPECT_EQ(StringToLogFont("", 120), Font("Tahoma", -13));
    EXPECT_EQ(StringToLogFont("\"Courier New\" 10", 72), Font("Courier New", -10));
    EXPECT_EQ(StringToLogFont("\"Courier New\" 10", 144), Font("Courier New", -20));
}

// ---- Writing, and reading back what was written ----

struct TRoundTripCase {
    TLogFont Font;
    const char* Text;
    TLogFont ReadBack;
};

TEST(LogFontToString, WritesTheFixedLayoutAndReadsBack) {
    const TRoundTripCase cases[] = {
        {Font("Courier New", -13), "\"Courier New\" 10", Font("Courier New", -13)},
        {Font("Arial", -12, Bold | Italic), "\"Arial\" 9 bi", Font("Arial", -12, Bold | Italic)},
        {Font("Tahoma", -11, Bold | Italic | Underline | StrikeOut), "\"Tahoma\" 8 bius",
         Font("Tahoma", -11, Bold | Italic | Underline | StrikeOut)},
        {Font("Verdana", -16, StrikeOut | Underline), "\"Verdana\" 12 us",
         Font("Verdana", -16, StrikeOut | Underline)},
        // Bold from 700 on.
        {Font("Verdana", -16, None, 600), "\"Verdana\" 12", Font("Verdana", -16)},
        {Font("Verdana", -16, None, 800), "\"Verdana\" 12 b", Font("Verdana", -16, Bold)},
        {Font("Verdana", -16, None, 900), "\"Verdana\" 12 b", Font("Verdana", -16, Bold)},
        // A cell height gives a negative size, read back as a character height.
        {Font("Arial", 16), "\"Arial\" -12", Font("Arial", -16)},
        {Font("Arial", 0), "\"Arial\" 0", Font("Arial", 0)},
        // Rounded to whole points.
        {Font("Arial", -14), "\"Arial\" 11", Font("Arial", -15)},
        {Font("", -13), "\"\" 10", Font("Tahoma", -13)},
        // What cannot come back: short faces, faces with a double quote, faces that start with a digit.
        {Font("Lato", -13), "\"Lato\" 10", Font("Tahoma", -13)},
        {Font("bahn", -13), "\"bahn\" 10", Font("Tahoma", -13, Bold)},
        {Font("My \"Best\" Font", -13), "\"My \"Best\" Font\" 10", Font("Font\"", -13)},
        {Font("3270 Condensed", -13), "\"3270 Condensed\" 10", Font("Tahoma", -13)},
        // Up to a zero byte, and no more than a read would keep.
        {Font(std::string("Arial\0junk", 10), -13), "\"Arial\" 10", Font("Arial", -13)},
        {Font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghij", -13), "\"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde\" 10",
         Font("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", -13)},
    };
    for (const TRoundTripCase& c : cases) {
        const std::string text = LogFontToString(c.Font, Screen);
        EXPECT_EQ(text, c.Text);
        EXPECT_EQ(StringToLogFont(text, Screen), c.ReadBack) << '[' << text << ']';
    }
}

TEST(LogFontToString, ScalesByTheGivenResolution) {
    EXPECT_EQ(LogFontToString(Font("Courier New", -17), 120), "\"Courier New\" 10");
    EXPECT_EQ(LogFontToString(Font("Courier New", -13), 120), "\"Courier New\" 8");
    EXPECT_EQ(LogFontToString(Font("Courier New", -20), 144), "\"Courier New\" 10");
}

} // namespace
