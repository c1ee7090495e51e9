// The tools on a chunk whose ID holds an unprintable byte: chunkwell-dump lists it as --strict does,
// --check names it, and chunkwell-edit reaches its header at the offset the dump shows.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

namespace {

constexpr char DAMAGED_ID_TREE[] = "  0x00000000: [RIFF]            56 | [WAVE] : Wave Audio\n"
                                   "    0x0000000C: [fmt ]            16 | Format\n"
                                   "    0x00000024: [ab_d]             3 | Unknown Chunk\n"
                                   "    0x00000030: [data]             8 | Data\n";

class DamagedIdTool : public ::testing::Test {
protected:
    void SetUp() override { FPath = FDir.Write("damaged.wav", TChunkBuilder::DamagedIdWave()); }

    // The dump's chunk lines: those after the root line, before the counts.
    std::string Tree(std::vector<std::string> options) const {
        options.insert(options.end(), {"--no-fields", FPath});
        const TToolRun run = DumpWithShippedDefs(FDir, options);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        const std::size_t first = run.Out.find('\n') + 1;
        return run.Out.substr(first, run.Out.find("Chunks:") - first);
    }

    TTempDir FDir;
    std::string FPath;
};

TEST_F(DamagedIdTool, DumpListsItAsTheStrictDumpDoes) {
    EXPECT_EQ(Tree({"--strict"}), DAMAGED_ID_TREE);
    EXPECT_EQ(Tree({}), DAMAGED_ID_TREE);
}

TEST_F(DamagedIdTool, CheckNamesTheDamagedId) {
    const TToolRun run = DumpWithShippedDefs(FDir, {"--check", FPath});
    EXPECT_EQ(run.Out, "0x00000024: [ab_d] ID holds unprintable bytes\n");
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
}

TEST_F(DamagedIdTool, EditWritesItsSizeFieldOnly) {
    const std::vector<std::uint8_t> before = ReadAllBytes(FPath);
    const TToolRun run = EditWithShippedDefs(FDir, {FPath, "0x24", "size=4"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "chunk 0x00000024 ab_d\n"
                       "old: 61 62 01 64 03 00 00 00\n"
                       "new: 61 62 01 64 04 00 00 00\n");
    std::vector<std::uint8_t> expected = before;
    expected[40] = 4;
    EXPECT_EQ(ReadAllBytes(FPath), expected);
}

} // namespace
