#include "KsFormat.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Format, LabelConversions) {
    EXPECT_EQ(Format("%s%.8x", {"0x", std::uint32_t{44}}), "0x0000002C");
    EXPECT_EQ(Format("%.8x", {std::uint64_t{0x1ABCDEF01}}), "1ABCDEF01");
    EXPECT_EQ(Format("[%13.u]", {std::uint32_t{0}}), "[            0]");
    EXPECT_EQ(Format("[%13.u]", {std::uint32_t{4294967295u}}), "[   4294967295]");
    EXPECT_EQ(Format("[%13.u]", {std::uint64_t{12345678901234567}}), "[12345678901234567]");
    EXPECT_EQ(Format("[%13s]", {"WAVE"}), "[         WAVE]");
    EXPECT_EQ(Format("[%13s]", {""}), "[             ]");
    EXPECT_EQ(Format("%.2d|%.2d|%.2d", {std::int32_t{2}, std::int32_t{13}, std::int32_t{300}}), "02|13|300");
    EXPECT_EQ(Format("%d %d", {std::int64_t{-1}, std::int64_t{148}}), "-1 148");
    EXPECT_EQ(Format("%-6s|%.3s|%6.2s|", {"ab", "abcdef", "xyz"}), "ab    |abc|    xy|");
    EXPECT_EQ(Format("100%% %S", {"done"}), "100% done");
    EXPECT_EQ(Format("%u", {std::int32_t{-1}}), "4294967295");
}

TEST(Format, FastPiecesMatchTheConversions) {
    for (std::uint64_t value : {std::uint64_t{0}, std::uint64_t{12}, std::uint64_t{0xFFFFFFFF},
                                std::uint64_t{0x123456789}, std::uint64_t{99999999999999}}) {
        std::string hex, right;
        AppendHex8(hex, value);
        AppendUnsignedRight(right, value, 13);
        EXPECT_EQ(hex, Format("%.8x", {value}));
        EXPECT_EQ(right, Format("%13.u", {value}));
    }
    std::string text;
    AppendTextRight(text, "fmt ", 13);
    EXPECT_EQ(text, Format("%13s", {"fmt "}));
}

struct TErrorCase {
    const char* Template;
    const char* Message;
};

class FormatErrorTest : public ::testing::TestWithParam<TErrorCase> {};

TEST_P(FormatErrorTest, NamesTheOffendingConversion) {
    try {
        (void)Format(GetParam().Template, {"PCM"});
        FAIL() << "no error for " << GetParam().Template;
    } catch (const EFormatError& error) {
        EXPECT_STREQ(error.what(), GetParam().Message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    TemplateErrors, FormatErrorTest,
    ::testing::Values(TErrorCase{"Rate %d", "Format '%d' invalid or incompatible with argument"},
                      TErrorCase{"%s and %s", "No argument for format '%s'"},
                      TErrorCase{"%s and %-12.3S", "No argument for format '%-12.3S'"},
                      TErrorCase{"%5.2f", "Format '%5.2f' invalid or incompatible with argument"},
                      TErrorCase{"%n", "Format '%n' invalid or incompatible with argument"},
                      TErrorCase{"50%", "Format '%' invalid or incompatible with argument"},
                      TErrorCase{"%-", "Format '%-' invalid or incompatible with argument"}));

} // namespace
