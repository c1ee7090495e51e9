#include "ErrorReport.h"
#include "CommandsFixture.h"

#include <stdexcept>

namespace {

TEST(ErrorReportText, AddsAFullStopAfterCharactersThatSortAfterIt) {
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

using CommandErrorTest = CommandsFixture;

TEST_F(CommandErrorTest, AnErrorEndsTheCommandAndIsReportedUnderTheTitle) {
    FWindow.SetApplicationTitle("Kestrune Chunkwell 13.02.02");
    bool after = false;
    Commands().Run([&] {
        throw std::length_error("vector too long");
        after = true;
    });
    EXPECT_FALSE(after);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Text, "vector too long.");
    EXPECT_EQ(FMessages[0].Caption, "Kestrune Chunkwell 13.02.02");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONERROR);

    // The next command runs as usual.
    bool ran = false;
    Commands().Run([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(FMessages.size(), 1u);
}

} // namespace
