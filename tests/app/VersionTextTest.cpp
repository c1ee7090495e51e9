#include "ProgramVersion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VersionText, VersionFormGivesEachByteWithAtLeastTwoDigits) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0x0D0202, "13.02.02"},  {0x010203, "01.02.03"},
        {0x000000, "00.00.00"},  {0xFF0D0202, "13.02.02"}, // the top byte is not part of the number
        {0xFF0C1F, "255.12.31"},
    };
    for (const auto& [version, text] : cases)
        EXPECT_EQ(VersionText(version, true, {}), text) << std::hex << version;
    EXPECT_EQ(ProgramVersionText(), "13.02.02");
}

// The long date comes from the formatter, which sees 2000 + the year byte; a day that does not exist
// gives the empty text without reaching it.
TEST(VersionText, LongDateOnlyForADayThatExists) {
    struct TCase {
        std::uint32_t Version;
        const char* Shown;
    };
    const TCase cases[] = {
        {0x0D0202, "2013-2-2"},   {0x0D0D02, ""},                           // month 13
        {0x0D0002, ""},                                                     // month 0
        {0x0D0200, ""},                                                     // day 0
        {0x0D021E, ""},                                                     // 30 February
        {0x0D021D, ""},                                                     // 29 February 2013
        {0x0C021D, "2012-2-29"},  {0x00021D, "2000-2-29"},  {0x64021D, ""}, // 2100 is no leap year
        {0x0D041F, ""},                                                     // 31 April
        {0x0D0C1F, "2013-12-31"}, {0xFF0D0202, "2013-2-2"}, {0xFF0101, "2255-1-1"},
    };
    for (const TCase& c : cases) {
        int calls = 0;
        const std::string text = VersionText(c.Version, false, [&](const TBuildDate& date) {
            ++calls;
            return std::to_string(date.Year) + "-" + std::to_string(date.Month) + "-" +
                   std::to_string(date.Day);
        });
        EXPECT_EQ(text, c.Shown) << std::hex << c.Version;
        EXPECT_EQ(calls, *c.Shown ? 1 : 0) << std::hex << c.Version;
    }
}

} // namespace
