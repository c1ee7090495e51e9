/*
 * Runs the fixture script once per process and holds a rebuild to its exit code, printed plan and
 * unchanged input.
 */
#include "RebuildRun.h"

#include "ToolRun.h"

#include <gtest/gtest.h>

const TTempDir& RebuildFormFiles() {
    static const TTempDir dir;
    // Static, so the script's result outlives the first call and a failure is reported again on
    // each later one.
    static const bool made = RunFixtureScript("make-rebuild-forms.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

void ExpectRebuiltFrom(const TTempDir& dir, const std::string& good, const std::string& broken,
                       const std::vector<std::uint8_t>& brokenBytes, const std::string& rebuilt,
                       const std::vector<std::string>& plan) {
    const TToolRun run =
        RunTool(CHUNKWELL_EDIT_EXE, dir, {"--rebuild-from", good, "--output", rebuilt, broken});
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    for (const std::string& line : plan)
        EXPECT_NE(run.Out.find(line), std::string::npos) << line << " is not in\n" << run.Out;
    EXPECT_EQ(ReadAllBytes(broken), brokenBytes);
}
