// An error that leaves a command is reported under the application's title, and the next command runs.
#include "CommandsFixture.h"

#include <stdexcept>

namespace {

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
