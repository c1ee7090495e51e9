// Chunks whose ID holds unprintable bytes: the lenient reading lists them as the strict one does, stretches
// no neighbour over them, reports them, and mends nothing for them.
#include "ChunkBuilder.h"
#include "ChunkProblems.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "SizeMending.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// A mono 16-bit 8 kHz fmt chunk's fields, in the builder's byte order.
std::vector<std::uint8_t> DamagedIdFmtFields() {
    return {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0};
}

// "ID@offset/level:size" per chunk, the size as the walk read it, "!" after a chunk that is not valid.
std::string DescribeDamagedIdList(const TChunkList& chunks) {
    std::string out;
    for (const TRiffChunk& c : chunks) {
        out.append(IdText(c.ID)).append("@").append(std::to_string(c.Offset));
        out.append("/").append(std::to_string(c.Level)).append(":").append(std::to_string(c.WalkSize()));
        out.append(c.IsValid() ? " " : "! ");
    }
    return out;
}

class DamagedIdReading {
public:
    explicit DamagedIdReading(bool bigEndian) : FBigEndian(bigEndian) {
        FDefinitions = FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS);
    }

    TRiffChunkReader& Scan(const std::vector<std::uint8_t>& bytes, bool lenient) {
        FReader = std::make_unique<TRiffChunkReader>(FDir.Write("input.bin", bytes), FDefinitions);
        FReader->FBigEndian = FBigEndian;
        FReader->FOddPadding = true;
        FReader->FLenientSizes = lenient;
        FReader->ScanFile(0);
        return *FReader;
    }

private:
    TTempDir FDir;
    std::string FDefinitions;
    bool FBigEndian;
    std::unique_ptr<TRiffChunkReader> FReader;
};

TEST(DamagedId, TheReportedWaveIsListedAsTheStrictReadingListsIt) {
    DamagedIdReading reading(false);
    const std::vector<std::uint8_t> bytes = TChunkBuilder::DamagedIdWave();
    const char* listed = "RIFF@0/0:56 fmt @12/1:16 ab_d@36/1:3! data@48/1:8 ";
    EXPECT_EQ(DescribeDamagedIdList(reading.Scan(bytes, false).FChunks), listed);
    const TRiffChunkReader& lenient = reading.Scan(bytes, true);
    EXPECT_EQ(DescribeDamagedIdList(lenient.FChunks), listed);

    std::vector<std::string> problems;
    for (const TChunkProblem& problem : FindChunkProblems(lenient))
        problems.push_back(ChunkText(lenient.FChunks[problem.Chunk.value_or(0)]) + ": " +
                           ProblemText(problem));
    EXPECT_EQ(problems, std::vector<std::string>{"[ab_d] at 0x00000024: ID holds unprintable bytes"});
    const TMendPlan plan = PlanSizeMends(lenient);
    EXPECT_TRUE(plan.Mends.empty());
    EXPECT_TRUE(plan.LeftOut.empty());
}

// The strict report is that of the earlier release: it names no damaged ID.
TEST(DamagedId, TheStrictCheckStaysAsItWas) {
    DamagedIdReading reading(false);
    EXPECT_TRUE(FindChunkProblems(reading.Scan(TChunkBuilder::DamagedIdWave(), false)).empty());
}

struct TDamagedIdFile {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool BigEndian;
};

void PrintTo(const TDamagedIdFile& file, std::ostream* out) {
    *out << file.Name;
}

std::vector<TDamagedIdFile> DamagedIdFiles() {
    std::vector<TDamagedIdFile> files;
    {
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("fmt ", DamagedIdFmtFields());
        b.Begin("LIST", "INFO").Chunk("ISFT", {'t', 'o', 'o', 'l', 0}).Chunk("ICMT", {'a', 'b'}).End();
        // Samples that hold printable runs and a plausible size, as real ones do.
        b.Chunk("data", {0x81, 'J', 'U', 'N', 'K', 4, 0, 0, 0, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95});
        files.push_back({"Wave", b.End().Bytes(), false});
    }
    {
        TChunkBuilder b;
        b.Begin("RIFF", "AVI ").Begin("LIST", "hdrl").Chunk("avih", Zeros(56));
        b.Begin("LIST", "strl").Chunk("strh", Zeros(56)).Chunk("strf", Zeros(40)).End().End();
        b.Begin("LIST", "movi").Chunk("00dc", {1, 2, 3, 4, 5}).Chunk("01wb", {6, 7, 8, 9}).End();
        b.Header("idx1", 32).Raw({'0', '0', 'd', 'c', 16, 0, 0, 0, 4, 0, 0, 0, 5, 0, 0, 0});
        b.Raw({'0', '1', 'w', 'b', 0, 0, 0, 0, 18, 0, 0, 0, 4, 0, 0, 0});
        files.push_back({"Avi", b.End().Bytes(), false});
    }
    {
        TChunkBuilder b(true);
        b.Begin("FORM", "AIFF")
            .Chunk("COMM", {0, 1, 0, 0, 0, 4, 0, 16, 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
        b.Chunk("SSND", {0, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0x08});
        files.push_back({"Aiff", b.End().Bytes(), true});
    }
    return files;
}

class DamagedIdMutations : public ::testing::TestWithParam<TDamagedIdFile> {};

// Each byte of each chunk's ID in turn set to an unprintable value: the lenient reading lists the same
// chunks with the same sizes as the strict one, reports the damaged ID, and mends no size.
TEST_P(DamagedIdMutations, ReadAsTheStrictReadingAndMendNothing) {
    const TDamagedIdFile& file = GetParam();
    DamagedIdReading reading(file.BigEndian);
    const TChunkList clean = reading.Scan(file.Bytes, false).FChunks;
    ASSERT_EQ(DescribeDamagedIdList(reading.Scan(file.Bytes, true).FChunks), DescribeDamagedIdList(clean));
    for (const TRiffChunk& chunk : clean)
        for (std::uint64_t at = chunk.Offset; at < chunk.Offset + 4; ++at)
            for (const std::uint8_t damage : {std::uint8_t{0x00}, std::uint8_t{0x01}, std::uint8_t{0xFF}}) {
                std::vector<std::uint8_t> bytes = file.Bytes;
                bytes[at] = damage;
                const std::string where =
                    ChunkText(chunk) + " byte " + std::to_string(at) + " set to " + std::to_string(damage);
                const std::string strict = DescribeDamagedIdList(reading.Scan(bytes, false).FChunks);
                const TRiffChunkReader& lenient = reading.Scan(bytes, true);
                EXPECT_EQ(DescribeDamagedIdList(lenient.FChunks), strict) << where;
                const std::vector<TChunkProblem> problems = FindChunkProblems(lenient);
                EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const TChunkProblem& problem) {
                    return problem.Kind == TProblemKind::DamagedId && problem.Offset == chunk.Offset;
                })) << where;
                const TMendPlan plan = PlanSizeMends(lenient);
                EXPECT_TRUE(plan.Mends.empty())
                    << where << ": mends the size at " << plan.Mends[0].FieldOffset;
            }
}

INSTANTIATE_TEST_SUITE_P(Chunks, DamagedIdMutations, ::testing::ValuesIn(DamagedIdFiles()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
