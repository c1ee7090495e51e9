// Bytes after a recording's form that a sparse file holds as a hole: the lenient reading takes them for
// zero fill without reading the hole, and still takes samples written after a hole for more samples.
#include "ChunkBuilder.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace {

constexpr std::uint64_t SPARSE_FILL_HOLE = std::uint64_t{64} << 20;

struct TSparseFillCase {
    const char* Name;
    bool SamplesAtTheEnd; // bytes that are not zero in the last 4 KiB, after the hole
    // Whether the data chunk is read to the end of the file (the samples after the hole continue it) or
    // with its own 4 bytes.
    bool DataToTheEnd;
};

class SparseFill : public ::testing::TestWithParam<TSparseFillCase> {};

TEST_P(SparseFill, TheHoleReadsAsZeroFill) {
    const TSparseFillCase& c = GetParam();
    TTempDir dir;
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE").Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    b.Chunk("data", {0x11, 0x22, 0x33, 0x44}).End();
    const std::string path = dir.Write("take.wav", b.Bytes());
    const std::uint64_t size = b.Bytes().size() + SPARSE_FILL_HOLE + 4096;
    {
        std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(static_cast<std::streamoff>(size - 4096));
        out.write(std::string(4096, c.SamplesAtTheEnd ? '\x5A' : '\0').data(), 4096);
    }
    TRiffChunkReader reader(path, dir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
    reader.FOddPadding = true;
    reader.FLenientSizes = true;
    reader.ScanFile(0);
    ASSERT_GE(reader.FChunks.size(), 3u);
    const TRiffChunk& data = reader.FChunks[2];
    EXPECT_EQ(std::string(data.ID, 4), "data");
    EXPECT_EQ(data.WalkSize(), c.DataToTheEnd ? size - data.Offset - 8 : 4);
}

INSTANTIATE_TEST_SUITE_P(Cases, SparseFill,
                         ::testing::Values(TSparseFillCase{"OnlyAHole", false, false},
                                           TSparseFillCase{"SamplesAfterTheHole", true, true}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
