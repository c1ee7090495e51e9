// The mutation pass over the fixtures: each file of tests/data and samples/ damaged as files are damaged
// in the field (an ID byte, a size set to 0, 0xFFFFFFFF or off by 1, 2 or 16, a header zeroed, the file
// cut), then mended, and given the changes the check advises (Add Pad Byte where a pad byte is missing,
// Cut Trailing Bytes, deleting an index the file cuts short), before and after the mend. None may change
// a byte of the samples or frames the intact file holds: what the damaged file still holds of each must
// lie in the result byte for byte, in one piece, where the change moved it. What decoders make of the
// results is scripts/mutation-pass.py's to judge: it runs them, which takes longer than a test may.
#include "IndexChunks.h"
#include "KsFile.h"
#include "SizeMending.h"
#include "StructureEdits.h"
#include "TempDir.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace {

// Samples or frames of the intact file: [Start, End).
struct TMutationSpan {
    std::uint64_t Start;
    std::uint64_t End;
};

// The bytes of the intact file that hold samples or frames, by the reading of its own sizes: the data
// of a `data`, `SSND`, `BODY`, `smpl` or `sm24` chunk and of every chunk in a movi list, or a movi list's
// data after its type where its frames are not listed; each cut to its parent and the file.
std::vector<TMutationSpan> MutationSampleSpans(const TChunkList& chunks, std::uint64_t fileSize) {
    struct TOpen {
        std::int32_t Level;
        std::uint64_t End;
        bool Movi;
    };
    std::vector<TOpen> open;
    std::vector<TMutationSpan> spans;
    for (const TRiffChunk& chunk : chunks) {
        while (!open.empty() && open.back().Level >= chunk.Level)
            open.pop_back();
        const std::uint64_t room = open.empty() ? fileSize : open.back().End;
        const bool insideMovi = !open.empty() && open.back().Movi;
        const bool movi = chunk.IsContainer() && HasId(chunk.SubID, "movi");
        const std::uint64_t end = std::min(chunk.Offset + 8 + chunk.WalkSize(), room);
        const bool samples = chunk.IsContainer() ? chunk.Skip() && (movi || insideMovi)
                                                 : insideMovi || HasId(chunk.ID, "data") ||
                                                       HasId(chunk.ID, "SSND") || HasId(chunk.ID, "BODY") ||
                                                       HasId(chunk.ID, "smpl") || HasId(chunk.ID, "sm24");
        const std::uint64_t start = chunk.Offset + 8 + (chunk.IsContainer() ? 4 : 0);
        if (samples && start < end)
            spans.push_back({start, end});
        if (chunk.IsContainer() && !chunk.Skip())
            open.push_back({chunk.Level, end, insideMovi || movi});
    }
    return spans;
}

// A change of the damaged file's bytes [At, End) into Inserted new ones; a mend changes no length.
struct TMutationChange {
    std::uint64_t At = 0;
    std::uint64_t End = 0;
    std::uint64_t Inserted = 0;
};

// Empty when Result holds, moved by Change, what a damaged file of DamagedSize bytes kept of each span of
// Intact; else what it lost.
std::string MutationPayloadFault(const std::vector<std::uint8_t>& intact,
                                 const std::vector<TMutationSpan>& spans, std::uint64_t damagedSize,
                                 const std::vector<std::uint8_t>& result, const TMutationChange& change) {
    for (const TMutationSpan& span : spans) {
        const std::uint64_t start = span.Start;
        const std::uint64_t end = std::min(span.End, damagedSize);
        if (start >= end)
            continue;
        const std::string where = "the samples at " + std::to_string(start) + ".." + std::to_string(end);
        if (change.End > change.At && start < change.End && change.At < end)
            return where + " lose bytes to the removal of " + std::to_string(change.At) + ".." +
                   std::to_string(change.End);
        if (change.Inserted > 0 && start < change.At && change.At < end)
            return where + " are split by bytes put at " + std::to_string(change.At);
        const std::uint64_t shift = end <= change.At ? 0 : change.Inserted - (change.End - change.At);
        if (end + shift > result.size())
            return where + " run past the result's end";
        if (!std::equal(intact.begin() + static_cast<std::ptrdiff_t>(start),
                        intact.begin() + static_cast<std::ptrdiff_t>(end),
                        result.begin() + static_cast<std::ptrdiff_t>(start + shift)))
            return where + " changed";
    }
    return {};
}

struct TFixtureMutant {
    std::string Kind; // "size +16", "cut 3/8", ...
    std::string Where;
    std::vector<std::uint8_t> Bytes;
};

void PutMutatedSize(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value, bool bigEndian) {
    for (int i = 0; i < 4; ++i) {
        const int shift = bigEndian ? 24 - 8 * i : 8 * i;
        bytes[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> shift);
    }
}

// The damage kinds, each at every chunk header of the intact reading, and cuts at seven points.
std::vector<TFixtureMutant> MutantsOfFixture(const std::vector<std::uint8_t>& intact,
                                             const TChunkList& chunks, bool bigEndian) {
    std::vector<TFixtureMutant> mutants;
    const std::pair<const char*, std::int64_t> sizeDamages[] = {{"size +1", 1},   {"size -1", -1},
                                                                {"size +2", 2},   {"size -2", -2},
                                                                {"size +16", 16}, {"size -16", -16}};
    for (const TRiffChunk& chunk : chunks) {
        if (chunk.Offset + 8 > intact.size())
            continue;
        const std::string where = "chunk at " + std::to_string(chunk.Offset);
        for (const std::uint64_t byte : {std::uint64_t{0}, std::uint64_t{3}}) {
            TFixtureMutant& mutant =
                mutants.emplace_back(TFixtureMutant{"id byte " + std::to_string(byte), where, intact});
            mutant.Bytes[chunk.Offset + byte] = 0x01;
        }
        for (const std::uint32_t size : {0U, 0xFFFFFFFFU}) {
            TFixtureMutant& mutant =
                mutants.emplace_back(TFixtureMutant{size == 0 ? "size 0" : "size 0xFFFFFFFF", where, intact});
            PutMutatedSize(mutant.Bytes, chunk.Offset + 4, size, bigEndian);
        }
        for (const auto& [kind, delta] : sizeDamages) {
            TFixtureMutant& mutant = mutants.emplace_back(TFixtureMutant{kind, where, intact});
            PutMutatedSize(mutant.Bytes, chunk.Offset + 4,
                           static_cast<std::uint32_t>(chunk.Size + static_cast<std::uint32_t>(delta)),
                           bigEndian);
        }
        TFixtureMutant& zeroed = mutants.emplace_back(TFixtureMutant{"zeroed header", where, intact});
        std::fill_n(zeroed.Bytes.begin() + static_cast<std::ptrdiff_t>(chunk.Offset), 8, 0);
        if (chunk.Offset > 0)
            mutants.push_back(
                {"cut in a header",
                 where,
                 {intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(chunk.Offset + 4)}});
    }
    for (std::size_t eighth = 1; eighth < 8; ++eighth)
        mutants.push_back(
            {"cut " + std::to_string(eighth) + "/8",
             "",
             {intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(intact.size() * eighth / 8)}});
    return mutants;
}

struct TMutationCounts {
    std::size_t Mutants = 0;
    std::size_t Mended = 0;
    std::size_t Changes = 0;
    std::size_t PayloadChanged = 0;
};

class MutationPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(ShippedDataPath("RiffDef.ini"), FDir.File("RiffDef.ini"));
        std::filesystem::copy_file(ShippedDataPath("KnownChunks.ini"), FDir.File("KnownChunks.ini"));
    }

    void Scan(TChunkDocument& document, const std::string& path, bool lenient) const {
        document.SetScanOptions({FBigEndian, FPadding, lenient});
        document.Scan(path);
    }

    // The changes the check advises for the document: each planned from its scan and written to a file
    // of its own; every one that was written is held against the intact samples.
    void CheckAdvisedChanges(TChunkDocument& document, std::uint64_t damagedSize,
                             const TFixtureMutant& mutant, const std::string& stage = {}) {
        std::vector<TStructurePlan> plans;
        const TChunkList& chunks = document.Chunks();
        const std::uint64_t fileSize = document.ChunkReader->ScannedSize();
        for (std::size_t index = 0; index < chunks.size(); ++index) {
            if (LacksPadByte(document, index))
                plans.push_back(PlanAddPadByte(document, index));
            if (IsCutIndex(chunks[index], fileSize))
                plans.push_back(PlanDeleteChunk(document, index));
        }
        plans.push_back(PlanCutTrailingBytes(document));
        for (const TStructurePlan& plan : plans) {
            if (!plan.Edit)
                continue;
            const std::string out = FDir.File("changed.bin");
            std::filesystem::remove(out);
            if (WriteStructureEdit(document, *plan.Edit, out, {}).Outcome != TSpliceOutcome::Written)
                continue;
            ++FCounts.Changes;
            const TStructureEdit& edit = *plan.Edit;
            Judge(mutant, stage + edit.Title,
                  MutationPayloadFault(FIntact, FSpans, damagedSize, ReadAllBytes(out),
                                       {edit.RemovedAt, edit.RemovedEnd, edit.InsertedLength}));
        }
    }

    // Whether the result holds the samples; a failure where it does not.
    bool Judge(const TFixtureMutant& mutant, const std::string& what, const std::string& fault) {
        if (fault.empty())
            return true;
        ++FCounts.PayloadChanged;
        ADD_FAILURE() << FFixture << ", " << mutant.Kind << " (" << mutant.Where << "), " << what << ": "
                      << fault;
        return false;
    }

    void RunFixture(const std::string& path) {
        FFixture = std::filesystem::path(path).filename().string();
        FIntact = ReadAllBytes(path);
        if (FIntact.size() < 12)
            return;
        const std::string head(FIntact.begin(), FIntact.begin() + 4);
        FBigEndian = head == "FORM" || head == "MThd";
        FPadding = head != "MThd";
        // A file its writer streamed holds placeholder sizes: the lenient reading finds its samples.
        TChunkDocument intact(FDir.Path() + "/");
        Scan(intact, path, true);
        const bool streamed = std::any_of(intact.Chunks().begin(), intact.Chunks().end(),
                                          [](const TRiffChunk& c) { return IsSizeMarked(c); });
        if (!streamed)
            Scan(intact, path, false);
        FSpans = MutationSampleSpans(intact.Chunks(), FIntact.size());
        for (const TFixtureMutant& mutant : MutantsOfFixture(FIntact, intact.Chunks(), FBigEndian)) {
            ++FCounts.Mutants;
            const std::string damaged = FDir.Write("damaged.bin", mutant.Bytes);
            TChunkDocument document(FDir.Path() + "/");
            Scan(document, damaged, true);
            CheckAdvisedChanges(document, mutant.Bytes.size(), mutant);
            const TMendPlan plan = PlanSizeMends(*document.ChunkReader);
            if (plan.Mends.empty())
                continue;
            ++FCounts.Mended;
            std::vector<std::uint8_t> mended = mutant.Bytes;
            for (const TSizeMend& mend : plan.Mends) {
                const std::vector<std::uint8_t> now = EncodeSizeMend(mend, FBigEndian);
                std::copy(now.begin(), now.end(),
                          mended.begin() + static_cast<std::ptrdiff_t>(mend.FieldOffset));
            }
            if (!Judge(mutant, "Mend Sizes",
                       MutationPayloadFault(FIntact, FSpans, mutant.Bytes.size(), mended, {})))
                continue;
            TChunkDocument after(FDir.Path() + "/");
            Scan(after, FDir.Write("mended.bin", mended), true);
            CheckAdvisedChanges(after, mutant.Bytes.size(), mutant, "after Mend Sizes, ");
        }
    }

    TTempDir FDir;
    std::string FFixture;
    std::vector<std::uint8_t> FIntact;
    std::vector<TMutationSpan> FSpans;
    bool FBigEndian = false;
    bool FPadding = true;
    TMutationCounts FCounts;
};

TEST_F(MutationPassTest, NoMendOrAdvisedChangeAltersSamples) {
    std::vector<std::string> fixtures;
    const std::filesystem::path data(FixtureDir());
    for (const std::filesystem::path& dir : {data, (data / ".." / ".." / "samples").lexically_normal()})
        if (std::filesystem::is_directory(dir))
            for (const auto& entry : std::filesystem::directory_iterator(dir))
                if (entry.is_regular_file())
                    fixtures.push_back(entry.path().string());
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_GE(fixtures.size(), 16U);
    for (const std::string& fixture : fixtures)
        RunFixture(fixture);
    std::cout << "mutation pass: " << fixtures.size() << " files, " << FCounts.Mutants << " mutants, "
              << FCounts.Mended << " mended, " << FCounts.Changes << " advised changes written, "
              << FCounts.PayloadChanged << " with samples changed\n";
    EXPECT_GT(FCounts.Mended, FCounts.Mutants / 4);
    EXPECT_GT(FCounts.Changes, 0U);
}

// The judge itself: a mend over samples, a cut through them and a byte put between them are faults; a
// change around them, which moves them, is none.
TEST(MutationPayloadFault, FindsSamplesChangedCutOrSplit) {
    const std::vector<std::uint8_t> intact = {'h', 'd', 'r', 1, 2, 3, 4, 't'};
    const std::vector<TMutationSpan> spans = {{3, 7}};
    EXPECT_EQ(MutationPayloadFault(intact, spans, 8, intact, {}), "");
    EXPECT_EQ(MutationPayloadFault(intact, spans, 8, {'h', 'd', 'r', 1, 9, 3, 4, 't'}, {}),
              "the samples at 3..7 changed");
    EXPECT_EQ(MutationPayloadFault(intact, spans, 8, {'h', 'd', 'r', 1, 2}, {5, 8, 0}),
              "the samples at 3..7 lose bytes to the removal of 5..8");
    EXPECT_EQ(MutationPayloadFault(intact, spans, 8, {'h', 'd', 'r', 1, 0, 2, 3, 4, 't'}, {4, 4, 1}),
              "the samples at 3..7 are split by bytes put at 4");
    EXPECT_EQ(MutationPayloadFault(intact, spans, 8, {'d', 'r', 1, 2, 3, 4, 't'}, {0, 1, 0}), "");
    EXPECT_EQ(MutationPayloadFault(intact, spans, 8, {'h', 'd', 'r', 1, 2, 3, 4, 0, 't'}, {7, 7, 1}), "");
    // A file cut inside the samples keeps the part before the cut.
    EXPECT_EQ(MutationPayloadFault(intact, spans, 5, {'h', 'd', 'r', 1, 2}, {}), "");
}

} // namespace
