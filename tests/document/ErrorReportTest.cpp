/*
 * Holds ErrorReportText to adding a full stop only where the last character sorts after the full
 * stop, and to leaving an empty message empty.
 */
#include "ErrorReport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(ErrorReportText, AddsAFullStopAfterCharactersThatSortAfterIt) {
    // By code, '!' and '-' come before '.', while '/' and '7' come after. 0xE9 must count as 233,
    // although a signed char would make it negative.
    const std::pair<const char*, const char*> cases[] = {
        {"Disk full", "Disk full."},
        {"Done.", "Done."},
        {"Really!", "Really!"},
        {"a-", "a-"},
        {"1/2", "1/2."},
        {"Count 7", "Count 7."},
        {"", ""},
        {"caf\xE9", "caf\xE9."},
    };
    for (const auto& [message, shown] : cases)
        EXPECT_EQ(ErrorReportText(message), shown) << message;
}

} // namespace
