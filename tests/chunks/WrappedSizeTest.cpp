// RIFF/WAVE files over 4 GiB whose RIFF and data sizes wrapped past 2^32: the lenient reading reads their
// true sizes, the check says so, and the mend offers no 32-bit size for them. The files are sparse.
#include "ChunkBuilder.h"
#include "ChunkProblems.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "SizeMending.h"
#include "SparseWave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TWrappedCase {
    const char* Name;
    TSparseWave Wave;
    // Per chunk: ID@offset, the size source when marked, the header's size and the size read.
    const char* Reading;
    // Per problem, as --check words it with the mend plan.
    const char* Problems;
};

void PrintTo(const TWrappedCase& c, std::ostream* out) {
    *out << c.Name;
}

std::string DescribeWrappedReading(const TChunkList& chunks) {
    std::string out;
    for (const TRiffChunk& c : chunks) {
        out.append(IdText(c.ID)).append("@").append(std::to_string(c.Offset));
        if (IsSizeMarked(c))
            out.append(" ").append(SizeSourceName(c.SizeSource()));
        out.append(" ").append(std::to_string(chunks.LongSize(c)));
        out.append("/").append(std::to_string(c.WalkSize())).append("; ");
    }
    return out;
}

std::vector<TWrappedCase> WrappedCases() {
    return {
        {"DataToTheEndOfTheFile",
         {5000000000, false, 0},
         "RIFF@0 wrapped 705032740/5000000036; fmt @12 16/16; data@36 wrapped 705032704/5000000000; ",
         "RIFF@0: size wrapped past 4 GiB, should be 5000000036; not mended: a 32-bit size cannot hold "
         "5000000036; chunkwell-edit --to-rf64 converts it\n"
         "data@36: size wrapped past 4 GiB, should be 5000000000; not mended: a 32-bit size cannot hold "
         "5000000000; chunkwell-edit --to-rf64 converts it\n"},
        {"ListAfterTheData",
         {4500000001, true, 0},
         "RIFF@0 wrapped 205032766/4500000062; fmt @12 16/16; data@36 wrapped 205032705/4500000001; "
         "LIST@4500000046 16/16; ISFT@4500000058 4/4; ",
         "RIFF@0: size wrapped past 4 GiB, should be 4500000062; not mended: a 32-bit size cannot hold "
         "4500000062; chunkwell-edit --to-rf64 converts it\n"
         "data@36: size wrapped past 4 GiB, should be 4500000001; not mended: a 32-bit size cannot hold "
         "4500000001; chunkwell-edit --to-rf64 converts it\n"},
        {"TwiceWrapped",
         {9000000000, false, 0},
         "RIFF@0 wrapped 410065444/9000000036; fmt @12 16/16; data@36 wrapped 410065408/9000000000; ",
         "RIFF@0: size wrapped past 4 GiB, should be 9000000036; not mended: a 32-bit size cannot hold "
         "9000000036; chunkwell-edit --to-rf64 converts it\n"
         "data@36: size wrapped past 4 GiB, should be 9000000000; not mended: a 32-bit size cannot hold "
         "9000000000; chunkwell-edit --to-rf64 converts it\n"},
        // A copy cut short: no multiple of 2^32 leads to where the chunks end. The samples after the sizes
        // continue the data, as after any size written before the recording ended.
        {"CutShort",
         {6000000000, false, 1000000000},
         "RIFF@0 children 1705032740/5000000036; fmt @12 16/16; data@36 continued 1705032704/5000000000; ",
         "RIFF@0: form size 1705032740 is not the file size minus 8, should be 5000000036; not mended: a "
         "32-bit size cannot hold 5000000036\n"
         "data@36: continues past its size: 3294967296 bytes of samples after it, should be 5000000000; not "
         "mended: a 32-bit size cannot hold 5000000000\n"},
    };
}

class WrappedSizes : public ::testing::TestWithParam<TWrappedCase> {
protected:
    TRiffChunkReader& Scan(bool lenient) {
        const std::string path = FDir.File("wrapped.wav");
        FFileSize = WriteSparseWave(path, GetParam().Wave);
        FReader = std::make_unique<TRiffChunkReader>(path, FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        FReader->FOddPadding = true;
        FReader->FLenientSizes = lenient;
        FReader->ScanFile(0);
        return *FReader;
    }

    TTempDir FDir;
    std::unique_ptr<TRiffChunkReader> FReader;
    std::uint64_t FFileSize = 0;
};

TEST_P(WrappedSizes, LenientReadingTakesTheTrueSizes) {
    EXPECT_EQ(DescribeWrappedReading(Scan(true).FChunks), GetParam().Reading);
}

TEST_P(WrappedSizes, CheckSaysSoAndTheMendWritesNothing) {
    const TRiffChunkReader& reader = Scan(true);
    const TMendPlan plan = PlanSizeMends(reader);
    EXPECT_TRUE(plan.Mends.empty());
    std::string problems;
    for (const TChunkProblem& problem : FindChunkProblems(reader))
        problems.append(IdText(problem.ID))
            .append("@")
            .append(std::to_string(problem.Offset))
            .append(": ")
            .append(PlannedProblemText(problem, &plan))
            .append("\n");
    EXPECT_EQ(problems, GetParam().Problems);
}

// The strict reading takes the sizes as the headers hold them, as it always has.
TEST_P(WrappedSizes, StrictReadingTakesTheHeaders) {
    const TChunkList& chunks = Scan(false).FChunks;
    ASSERT_GE(chunks.size(), 3u);
    const TRiffChunk& riff = chunks[0];
    const TRiffChunk& data = chunks[2];
    EXPECT_EQ(riff.WalkSize(), SparseWaveRiffSize(GetParam().Wave) & 0xFFFFFFFF);
    EXPECT_EQ(data.WalkSize(), GetParam().Wave.DataSize & 0xFFFFFFFF);
    EXPECT_FALSE(IsSizeMarked(riff));
    EXPECT_FALSE(IsSizeMarked(data));
    EXPECT_EQ(IdText(data.ID), "data");
}

INSTANTIATE_TEST_SUITE_P(Chunks, WrappedSizes, ::testing::ValuesIn(WrappedCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
