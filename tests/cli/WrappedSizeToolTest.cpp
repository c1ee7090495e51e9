// The tools on a RIFF/WAVE of 5 GB whose RIFF and data sizes wrapped past 2^32 (a sparse file): the dump
// counts the true sizes, --check says they wrapped, --json names the size source, and --mend-sizes
// writes nothing.
#include "SparseWave.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr TSparseWave WRAPPED_TOOL_WAVE{5000000000, false, 0};

// The first Count bytes of the file at Path.
std::string WrappedToolHead(const std::string& path, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    std::string head(count, '\0');
    in.read(head.data(), static_cast<std::streamsize>(count));
    return head;
}

class WrappedSizeTool : public ::testing::Test {
protected:
    void SetUp() override {
        FPath = FDir.File("wrapped.wav");
        FFileSize = WriteSparseWave(FPath, WRAPPED_TOOL_WAVE);
    }

    TTempDir FDir;
    std::string FPath;
    std::uint64_t FFileSize = 0;
};

TEST_F(WrappedSizeTool, DumpCountsTheTrueSizes) {
    const TToolRun run = DumpWithShippedDefs(FDir, {"--no-fields", FPath});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_NE(run.Out.find("    0x00000024: [data]     705032704 | Data\n"
                           "Chunks: 3\n"
                           "Total Chunk Size: 5000000044\n"),
              std::string::npos)
        << run.Out;
}

TEST_F(WrappedSizeTool, JsonNamesTheSizeSource) {
    const TToolRun run = DumpWithShippedDefs(FDir, {"--json", "--no-fields", FPath});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(
        run.Out.find("\"id\":\"data\",\"size\":705032704,\"sizeSource\":\"wrapped\",\"headerSize\":705032704,"
                     "\"readSize\":5000000000,"),
        std::string::npos)
        << run.Out;
}

TEST_F(WrappedSizeTool, CheckSaysTheSizesWrapped) {
    const TToolRun run = DumpWithShippedDefs(FDir, {"--check", FPath});
    EXPECT_EQ(run.ExitCode, 3) << run.Err;
    EXPECT_EQ(run.Out,
              "0x00000000: [RIFF] size wrapped past 4 GiB, should be 5000000036; not mended: a 32-bit "
              "size cannot hold 5000000036; chunkwell-edit --to-rf64 converts it\n"
              "0x00000024: [data] size wrapped past 4 GiB, should be 5000000000; not mended: a 32-bit "
              "size cannot hold 5000000000; chunkwell-edit --to-rf64 converts it\n");
}

TEST_F(WrappedSizeTool, MendWritesNothing) {
    const std::string head = WrappedToolHead(FPath, SPARSE_WAVE_SAMPLES_AT);
    const TToolRun run = EditWithShippedDefs(FDir, {"--mend-sizes", FPath});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out,
              "nothing to mend\n"
              "not mended: 0x00000000  RIFF  size 705032740, should be 5000000036: a 32-bit size cannot "
              "hold 5000000036; chunkwell-edit --to-rf64 converts it\n"
              "not mended: 0x00000024  data  size 705032704, should be 5000000000: a 32-bit size cannot "
              "hold 5000000000; chunkwell-edit --to-rf64 converts it\n");
    // The sizes lie in the headers at the start; the file keeps its length.
    EXPECT_EQ(WrappedToolHead(FPath, SPARSE_WAVE_SAMPLES_AT), head);
    EXPECT_EQ(std::filesystem::file_size(FPath), FFileSize);
}

} // namespace
