// Writing mended sizes: only the size fields change, each only where the file still holds the size the
// scan read, and the records the writes leave take them back.
#include "MendWrites.h"
#include "ChunkBuilder.h"
#include "LibRiffChunks.h"
#include "RecordSteps.h"
#include "SizeMending.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Lists the outermost ID of each case below as a container.
constexpr char DEFINITIONS[] = "[Containers]\nRIFF=RIFF Form\nRF64=RF64 Form\nFORM=IFF Form\n";

// Bytes with Replacement put at Offset.
std::vector<std::uint8_t> With(std::vector<std::uint8_t> bytes, std::size_t offset,
                               const std::vector<std::uint8_t>& replacement) {
    // Overwrites in place and changes no length, so the replacement must fit between the offset
    // and the end. The bytes come in by value, which leaves the caller's vector as it was.
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// A damaged file and the size fields a mend should write into it.
struct TWriteCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool BigEndian;
    // In the order the mends are proposed, because the tests compare the two lists index by index.
    // The offsets are those of the size fields, not of the chunks.
    std::vector<std::pair<std::size_t, std::vector<std::uint8_t>>> Written; // offset and new bytes
};

// GoogleTest finds this by its name and prints the case with it; otherwise a failure would show
// the struct's raw bytes.
void PrintTo(const TWriteCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<TWriteCase> Cases() {
    std::vector<TWriteCase> cases;
    {
        TChunkBuilder b;
        b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 964).Raw(Zeros(20));
        // The file ends at 64, so RIFF holds 64 - 8 = 56. The data chunk at 36 has its size field
        // at 40 and its bytes from 44 on: 64 - 44 = 20.
        cases.push_back({"WaveCutShort", b.Bytes(), false, {{4, {56, 0, 0, 0}}, {40, {20, 0, 0, 0}}}});
    }
    {
        TChunkBuilder b(true);
        b.Header("FORM", 0).Raw({'A', 'I', 'F', 'F'}).Chunk("COMM", Zeros(18));
        b.Header("SSND", 0).Raw(Zeros(8)).Raw({1, 2, 3, 4, 5, 6});
        // Sizes left at 0, in big-endian order. SSND stands at 38 with 8 + 6 = 14 bytes of data
        // from 46 on, so the file ends at 60 and FORM holds 52.
        cases.push_back({"StreamedAiff", b.Bytes(), true, {{4, {0, 0, 0, 52}}, {42, {0, 0, 0, 14}}}});
    }
    {
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Header("ds64", 28).Raw(Zeros(28));
        b.Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        // Both 32-bit sizes keep 0xFFFFFFFF; the mend goes into the 64-bit fields of ds64, whose
        // data starts at 20: the RIFF size there (90 - 8 = 82) and the data size at 28.
        cases.push_back({"StreamedRf64",
                         b.Bytes(),
                         false,
                         {{20, {82, 0, 0, 0, 0, 0, 0, 0}}, {28, {10, 0, 0, 0, 0, 0, 0, 0}}}});
    }
    return cases;
}

class MendWritesTest : public ::testing::Test {
protected:
    // Writes the bytes to FPath, scans them and returns the mends. Each call replaces FReader, and
    // the writes that follow must go through this same reader, which knows the sizes as scanned.
    std::vector<TSizeMend> Propose(const std::vector<std::uint8_t>& bytes, bool bigEndian) {
        FPath = FDir.Write("mended.bin", bytes);
        FReader = std::make_unique<TRiffChunkReader>(FPath, FDir.WriteText("RiffDef.ini", DEFINITIONS));
        FReader->FBigEndian = bigEndian;
        FReader->FOddPadding = true;
        // Set before the scan, which reads the options; the cases hold sizes that run past the
        // file or are 0.
        FReader->FLenientSizes = true;
        FReader->ScanFile(0);
        return ProposeSizeMends(*FReader);
    }

    TTempDir FDir;
    std::string FPath;
    std::unique_ptr<TRiffChunkReader> FReader; // the scan the mends were proposed from
};

class MendWritesCases : public MendWritesTest, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(MendWritesCases, ChangeOnlyTheSizeFieldsAndLeaveRecordsThatUndoThem) {
    const TWriteCase& c = GetParam();
    const std::vector<TSizeMend> mends = Propose(c.Bytes, c.BigEndian);
    ASSERT_EQ(mends.size(), c.Written.size());

    const std::vector<TMendWrite> writes = WriteSizeMends(*FReader, mends);
    // The expected file is the damaged one with nothing but the listed fields replaced, so a stray
    // write anywhere else fails the comparison.
    std::vector<std::uint8_t> expected = c.Bytes;
    for (const auto& [offset, bytes] : c.Written)
        expected = With(expected, offset, bytes);
    EXPECT_EQ(ReadAllBytes(FPath), expected);

    ASSERT_EQ(writes.size(), mends.size());
    for (std::size_t i = 0; i < writes.size(); ++i) {
        const TWriteRecord& record = writes[i].Record;
        EXPECT_EQ(writes[i].Result, TReplaceResult::Replaced);
        EXPECT_EQ(record.Place.Kind, TWriteKind::Header);
        EXPECT_EQ(record.Place.Offset, c.Written[i].first);
        EXPECT_EQ(record.Place.ChunkOffset, mends[i].ChunkOffset);
        EXPECT_EQ(record.After, c.Written[i].second);
        // Before must equal what the damaged file held at that place, over as many bytes as the
        // record took: 4 for a plain size, 8 for one in ds64.
        const auto at = static_cast<std::ptrdiff_t>(record.Place.Offset);
        EXPECT_EQ(record.Before,
                  std::vector<std::uint8_t>(c.Bytes.begin() + at,
                                            c.Bytes.begin() + at +
                                                static_cast<std::ptrdiff_t>(record.Before.size())));
    }

    // Undo takes the last write back first.
    for (auto write = writes.rbegin(); write != writes.rend(); ++write)
        EXPECT_EQ(
            FReader->WriteChange({write->Record.Place.Offset, write->Record.After, write->Record.Before}),
            TReplaceResult::Replaced);
    EXPECT_EQ(ReadAllBytes(FPath), c.Bytes);
}

// The mend's one record: undone, every size is back byte for byte; redone, every size is mended again.
TEST_P(MendWritesCases, OneRecordUndoesAndRedoesTheWholeMend) {
    const TWriteCase& c = GetParam();
    const std::vector<TSizeMend> mends = Propose(c.Bytes, c.BigEndian);
    // Built from the case rather than read from the file, so the redo below is held against bytes
    // worked out independently.
    const std::vector<std::uint8_t> mended = [&] {
        std::vector<std::uint8_t> bytes = c.Bytes;
        for (const auto& [offset, written] : c.Written)
            bytes = With(bytes, offset, written);
        return bytes;
    }();
    // Joins the writes into one record with a part for each size; its place takes the chunk of the
    // first mend.
    const std::optional<TWriteRecord> record = MendRecord(WriteSizeMends(*FReader, mends));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Place.Subject, "Mend Sizes (2 sizes)");
    EXPECT_EQ(record->Place.Kind, TWriteKind::Header);
    EXPECT_EQ(record->Place.ChunkOffset, mends.front().ChunkOffset);
    ASSERT_EQ(record->Parts.size(), c.Written.size());
    // True undoes and false redoes. The second round shows that the record can still be stepped
    // after a full undo and redo.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(StepRecord(*FReader, *record, true).Result, TReplaceResult::Replaced);
        EXPECT_EQ(ReadAllBytes(FPath), c.Bytes);
        EXPECT_EQ(StepRecord(*FReader, *record, false).Result, TReplaceResult::Replaced);
        EXPECT_EQ(ReadAllBytes(FPath), mended);
    }
}

// The case name becomes part of the test name, so it must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Files, MendWritesCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MendWritesTest, StopAtASizeChangedSinceTheScan) {
    const std::vector<std::uint8_t> original = Cases().front().Bytes;
    const std::vector<TSizeMend> mends = Propose(original, false);
    // The RIFF size at 4 comes first and the data size at 40 second, so the refusal below comes
    // after a write that has already gone through.
    ASSERT_EQ(mends.size(), 2u);
    // Another program writes the data size meanwhile.
    const std::vector<std::uint8_t> changed = With(original, 40, {1, 2, 3, 4});
    FDir.Write("mended.bin", changed);

    const std::vector<TMendWrite> writes = WriteSizeMends(*FReader, mends);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].Result, TReplaceResult::Replaced);
    // The scan read 964 at 40, but the file now holds 1, 2, 3, 4. The refused write is still
    // returned, with its place, as the last entry.
    EXPECT_EQ(writes[1].Result, TReplaceResult::Differs);
    EXPECT_EQ(writes[1].Record.Place.Offset, 40u);
    EXPECT_EQ(ReadAllBytes(FPath), With(changed, 4, {56, 0, 0, 0})) << "the RIFF size alone written";
}

// A part changed by another program refuses the whole step, wherever the part stands: no size is
// written, and the step names the changed part.
TEST_F(MendWritesTest, AMendsRecordIsSteppedOverWholeOrNotAtAll) {
    const std::vector<std::uint8_t> original = Cases().front().Bytes;
    const std::vector<TSizeMend> mends = Propose(original, false);
    const std::optional<TWriteRecord> record = MendRecord(WriteSizeMends(*FReader, mends));
    ASSERT_TRUE(record);
    const std::vector<std::uint8_t> mended = ReadAllBytes(FPath);
    // Once the first part and once the second: whichever is stepped first, one of the rounds has
    // the changed part come last, where a step without a check beforehand would already have
    // written the other.
    for (const std::size_t changedAt : {std::size_t{4}, std::size_t{40}}) {
        SCOPED_TRACE(changedAt);
        // Starts from the mended bytes each time, so only one part differs. The byte changed is
        // the second of the size field, yet the step must report where the field starts.
        const std::vector<std::uint8_t> changed = With(mended, changedAt + 1, {7});
        FDir.Write("mended.bin", changed);
        // The new scan reads the changed size, so the refusal has to come from the bytes kept in
        // the record.
        FReader->ScanFile(0);
        const TRecordStep step = StepRecord(*FReader, *record, true);
        EXPECT_EQ(step.Result, TReplaceResult::Differs);
        EXPECT_EQ(step.Offset, changedAt);
        EXPECT_EQ(ReadAllBytes(FPath), changed);
    }
}

// One size written is its own record, as an edit of that size is; none written gives none.
TEST_F(MendWritesTest, OneSizeWrittenIsAnOrdinaryRecord) {
    const std::vector<std::uint8_t> original = Cases().front().Bytes;
    const std::vector<TSizeMend> mends = Propose(original, false);
    // With the data size changed, only the RIFF size gets written; MendRecord leaves the refused
    // write out.
    FDir.Write("mended.bin", With(original, 40, {1, 2, 3, 4}));
    const std::vector<TMendWrite> writes = WriteSizeMends(*FReader, mends);
    const std::optional<TWriteRecord> record = MendRecord(writes);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->Parts.empty());
    EXPECT_EQ(record->Place.Subject, "Size of RIFF");
    EXPECT_EQ(record->After, writes.front().Record.After);
    EXPECT_FALSE(MendRecord({}));
}

TEST_F(MendWritesTest, WriteNothingIntoAnotherFilePutUnderTheName) {
    const std::vector<std::uint8_t> original = Cases().front().Bytes;
    const std::vector<TSizeMend> mends = Propose(original, false);
    ASSERT_EQ(mends.size(), 2u);
    // The same bytes, in another file: a copy renamed over the scanned one.
    const std::string copy = FDir.Write("copy.bin", original);
    // The content is equal to what was scanned, so only the identity of the file can tell the two
    // apart; comparing bytes would let the write through.
    ASSERT_EQ(std::rename(copy.c_str(), FPath.c_str()), 0);

    const std::vector<TMendWrite> writes = WriteSizeMends(*FReader, mends);
    // Unlike a differing size, which is met at its own field, another file stops the pass at the
    // first mend.
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Result, TReplaceResult::OtherFile);
    EXPECT_EQ(ReadAllBytes(FPath), original);
}

TEST_F(MendWritesTest, StopAtAFileThatCannotBeWritten) {
    const std::vector<TSizeMend> mends = Propose(Cases().front().Bytes, false);
    // With the file gone, the first write already fails; the second of the two mends must leave no
    // entry.
    ASSERT_EQ(std::remove(FPath.c_str()), 0);

    const std::vector<TMendWrite> writes = WriteSizeMends(*FReader, mends);
    ASSERT_EQ(writes.size(), 1u) << "the mends after a failure are not tried";
    EXPECT_EQ(writes[0].Result, TReplaceResult::Failed);
}

} // namespace
