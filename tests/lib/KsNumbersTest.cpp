#include "KsNumbers.h"
#include "KsText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct TIntegerCase {
    const char* Text;
    std::optional<std::int32_t> Expected;
};

class ParseIntegerTest : public ::testing::TestWithParam<TIntegerCase> {};

TEST_P(ParseIntegerTest, FollowsTheIntegerRule) {
    EXPECT_EQ(ParseInteger(GetParam().Text), GetParam().Expected) << '"' << GetParam().Text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseIntegerTest,
    ::testing::Values(TIntegerCase{"4", 4}, TIntegerCase{"  300", 300}, TIntegerCase{"-1", -1},
                      TIntegerCase{"+7", 7}, TIntegerCase{"$1F", 31}, TIntegerCase{"x1f", 31},
                      TIntegerCase{"X10", 16}, TIntegerCase{"0x10", 16}, TIntegerCase{"0XfF", 255},
                      TIntegerCase{"0xFFFFFFFF", -1}, TIntegerCase{"2147483647", 2147483647},
                      TIntegerCase{"-2147483648", INT32_MIN}, TIntegerCase{"2147483648", std::nullopt},
                      TIntegerCase{"0x100000000", std::nullopt}, TIntegerCase{"4 ", std::nullopt},
                      TIntegerCase{"", std::nullopt}, TIntegerCase{"  ", std::nullopt},
                      TIntegerCase{"abc", std::nullopt}, TIntegerCase{"0x", std::nullopt},
                      TIntegerCase{"-", std::nullopt}, TIntegerCase{"1.5", std::nullopt},
                      TIntegerCase{"\t4", std::nullopt}, TIntegerCase{"- 4", std::nullopt}));

struct TRowNumberCase {
    const char* Text;
    std::optional<std::uint32_t> Expected;
};

class ParseRowNumberTest : public ::testing::TestWithParam<TRowNumberCase> {};

TEST_P(ParseRowNumberTest, AcceptsTheWhole32BitRange) {
    EXPECT_EQ(ParseRowNumber(GetParam().Text), GetParam().Expected) << '"' << GetParam().Text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseRowNumberTest,
    ::testing::Values(TRowNumberCase{"4294967295", 4294967295u}, TRowNumberCase{"-1", 4294967295u},
                      TRowNumberCase{"-2147483648", 0x80000000u}, TRowNumberCase{"2147483648", 0x80000000u},
                      TRowNumberCase{"$10", 16}, TRowNumberCase{"x10", 16},
                      TRowNumberCase{"0XFFFFFFFF", 4294967295u}, TRowNumberCase{"  +7", 7},
                      TRowNumberCase{"0000000000000012", 12}, TRowNumberCase{"0x000000000010", 16},
                      TRowNumberCase{"4294967296", std::nullopt}, TRowNumberCase{"-2147483649", std::nullopt},
                      TRowNumberCase{"$100000000", std::nullopt}, TRowNumberCase{"-$1", std::nullopt},
                      TRowNumberCase{"12 ", std::nullopt}, TRowNumberCase{"", std::nullopt},
                      TRowNumberCase{"abc", std::nullopt}));

struct TInt64Case {
    const char* Text;
    std::optional<std::int64_t> Expected;
};

class ParseInt64Test : public ::testing::TestWithParam<TInt64Case> {};

TEST_P(ParseInt64Test, FollowsThe64BitRule) {
    EXPECT_EQ(ParseInt64(GetParam().Text), GetParam().Expected) << '"' << GetParam().Text << '"';
}

INSTANTIATE_TEST_SUITE_P(Texts, ParseInt64Test,
                         ::testing::Values(TInt64Case{"300", 300}, TInt64Case{"-1", -1},
                                           TInt64Case{"4294967296", 4294967296}, TInt64Case{"0x10", 16},
                                           TInt64Case{"0X1f", 31}, TInt64Case{"$10", 16},
                                           TInt64Case{"-$10", -16}, TInt64Case{"+0x10", 16},
                                           TInt64Case{"  5", 5}, TInt64Case{"9223372036854775807", INT64_MAX},
                                           TInt64Case{"-9223372036854775808", INT64_MIN},
                                           TInt64Case{"9223372036854775808", std::nullopt},
                                           TInt64Case{"0x8000000000000000", std::nullopt},
                                           TInt64Case{"x10", std::nullopt}, TInt64Case{"X10", std::nullopt},
                                           TInt64Case{"1 ", std::nullopt}, TInt64Case{"", std::nullopt},
                                           TInt64Case{"abc", std::nullopt}, TInt64Case{"-", std::nullopt},
                                           TInt64Case{"0x", std::nullopt}));

struct TOffsetCase {
    const char* Text;
    std::optional<std::uint64_t> Expected;
};

class ParseOffsetTest : public ::testing::TestWithParam<TOffsetCase> {};

TEST_P(ParseOffsetTest, TakesTheEditorsPrefixesAndAll64Bits) {
    EXPECT_EQ(ParseOffset(GetParam().Text), GetParam().Expected) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseOffsetTest,
    ::testing::Values(
        TOffsetCase{"300", 300}, TOffsetCase{"  0x2c", 44}, TOffsetCase{"0X2C", 44}, TOffsetCase{"$2c", 44},
        TOffsetCase{"x2c", 44}, TOffsetCase{"X2C", 44}, TOffsetCase{"18446744073709551615", UINT64_MAX},
        TOffsetCase{"0xFFFFFFFFFFFFFFFF", UINT64_MAX}, TOffsetCase{"0x100000000", 0x100000000u},
        TOffsetCase{"18446744073709551616", std::nullopt}, TOffsetCase{"0x10000000000000000", std::nullopt},
        TOffsetCase{"-1", std::nullopt}, TOffsetCase{"+1", std::nullopt}, TOffsetCase{"12 ", std::nullopt},
        TOffsetCase{"", std::nullopt}, TOffsetCase{"0x", std::nullopt}, TOffsetCase{"12k", std::nullopt}));

TEST(Latin1, EachByteIsOneCharacter) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte)
        all.push_back(static_cast<char>(byte));
    EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
    EXPECT_EQ(Latin1ToUtf8("a\xFF"), "a\xC3\xBF");
    EXPECT_EQ(Utf8ToLatin1("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");
    // Beyond Latin-1, and broken UTF-8.
    for (const char* text : {"\xE2\x82\xAC", "\xC4\x80", "\xC3", "\xC3\x41", "\xFF"})
        EXPECT_EQ(Utf8ToLatin1(text), std::nullopt) << text;
}

TEST(FormatGrouped, UsesTheGivenSeparatorAndGroups) {
    const TDigitGrouping english{",", "\3"};
    EXPECT_EQ(FormatGrouped(0, english), "0");
    EXPECT_EQ(FormatGrouped(144, english), "144");
    EXPECT_EQ(FormatGrouped(1000, english), "1,000");
    EXPECT_EQ(FormatGrouped(4294967295u, english), "4,294,967,295");
    EXPECT_EQ(FormatGrouped(6442450944u, english), "6,442,450,944");
    EXPECT_EQ(FormatGrouped(1234567, TDigitGrouping{".", "\3"}), "1.234.567");
    // Indian grouping: three, then twos.
    EXPECT_EQ(FormatGrouped(123456789, TDigitGrouping{",", "\3\2"}), "12,34,56,789");
    // A locale without grouping, such as "C", shows the plain digits.
    EXPECT_EQ(FormatGrouped(1234567, TDigitGrouping::FromLocale(std::locale::classic())), "1234567");
}

TEST(TextHelpers, PosOfCharSetAndIdText) {
    EXPECT_EQ(PosOfCharSet("2\t11\tFormat", "\t", 1), 2u);
    EXPECT_EQ(PosOfCharSet("2\t11\tFormat", "\t", 3), 5u);
    EXPECT_EQ(PosOfCharSet("2\t11\tFormat", "\t", 6), 0u);
    EXPECT_EQ(PosOfCharSet("abc", "\t", 10), 0u);
    EXPECT_EQ(PosOfCharSet("", "\t", 1), 0u);
    const char ab[4] = {'a', 'b', 0, 0};
    const char zeroFirst[4] = {0, 'x', 'y', 'z'};
    const char full[4] = {'f', 'm', 't', ' '};
    EXPECT_EQ(IdText(ab), "ab");
    EXPECT_EQ(IdText(zeroFirst), "");
    EXPECT_EQ(IdText(full), "fmt ");
    EXPECT_EQ(ValueText(0x45564157u), "WAVE");
    EXPECT_EQ(ValueText(0), "");
    EXPECT_EQ(ChooseInt(8, 12, true), 12);
    EXPECT_EQ(ChooseInt(8, 12, false), 8);
}

} // namespace
