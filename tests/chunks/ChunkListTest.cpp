// The packed chunk record and the list that keeps aside the sizes a record has no room for.
#include "ChunkBuilder.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

TRiffChunk RecordAt(std::uint64_t offset, std::uint32_t size) {
    TRiffChunk chunk{};
    chunk.Offset = offset;
    chunk.Size = size;
    chunk.SetWalkSize(size);
    return chunk;
}

// The walk size shares a word with the flags: neither may spill into the other, at the largest size too.
TEST(ChunkRecord, WalkSizeAndFlagsKeepTheirOwnBits) {
    const std::uint64_t sizes[] = {0, 1, 0xFFFFFFFF, std::uint64_t{1} << 32, TRiffChunk::LARGEST_WALK_SIZE};
    const TSizeSource sources[] = {TSizeSource::Header,    TSizeSource::Ds64,      TSizeSource::Placeholder,
                                   TSizeSource::Truncated, TSizeSource::NextChunk, TSizeSource::Children};
    for (const std::uint64_t size : sizes)
        for (const TSizeSource source : sources)
            for (const bool on : {false, true}) {
                TRiffChunk chunk{};
                chunk.SetIsContainer(on);
                chunk.SetIsValid(!on);
                chunk.SetSkip(on);
                chunk.SetUnpadded(!on);
                chunk.SetSizeSource(source);
                chunk.SetWalkSize(size);
                const std::string where = std::to_string(size) + " " + std::string(SizeSourceName(source));
                EXPECT_EQ(chunk.WalkSize(), size) << where;
                EXPECT_EQ(chunk.IsContainer(), on) << where;
                EXPECT_EQ(chunk.IsValid(), !on) << where;
                EXPECT_EQ(chunk.Skip(), on) << where;
                EXPECT_EQ(chunk.Unpadded(), !on) << where;
                EXPECT_EQ(chunk.SizeSource(), source) << where;
                // Flags set after the size leave it, and the other flags, as they are.
                chunk.SetSizeSource(TSizeSource::Children);
                chunk.SetIsContainer(!on);
                EXPECT_EQ(chunk.WalkSize(), size) << where;
                EXPECT_EQ(chunk.IsContainer(), !on) << where;
                EXPECT_EQ(chunk.IsValid(), !on) << where;
                EXPECT_EQ(chunk.Skip(), on) << where;
                EXPECT_EQ(chunk.Unpadded(), !on) << where;
                EXPECT_EQ(chunk.SizeSource(), TSizeSource::Children) << where;
            }
}

TEST(ChunkRecord, AWalkSizePastTheLargestIsRefusedNotCut) {
    TRiffChunk chunk = RecordAt(0, 10);
    for (const std::uint64_t size : {TRiffChunk::LARGEST_WALK_SIZE + 1, std::uint64_t{1} << 63, UINT64_MAX}) {
        EXPECT_THROW(chunk.SetWalkSize(size), std::length_error) << size;
        EXPECT_EQ(chunk.WalkSize(), 10u) << size;
    }
}

TEST(ChunkList, KeepsAsideTheSizesARecordHasNoRoomFor) {
    TChunkList chunks;
    chunks.push_back(RecordAt(0, 0xFFFFFFFF), 0x123456789AB);
    chunks.push_back(RecordAt(12, 28));
    chunks.push_back(RecordAt(48, 0xFFFFFFFF), 0);
    chunks.push_back(RecordAt(64, 0xFFFFFFFF), 0xFFFFFFFF);
    const std::uint64_t expected[] = {0x123456789AB, 28, 0, 0xFFFFFFFF};
    ASSERT_EQ(chunks.size(), 4u);
    for (std::size_t i = 0; i < chunks.size(); ++i)
        EXPECT_EQ(chunks.LongSize(chunks[i]), expected[i]) << i;
    // A copy of a record, or of the list, finds the same size.
    const TRiffChunk copy = chunks[0];
    EXPECT_EQ(chunks.LongSize(copy), 0x123456789AB);
    const TChunkList copied = chunks;
    for (std::size_t i = 0; i < copied.size(); ++i)
        EXPECT_EQ(copied.LongSize(copied[i]), expected[i]) << i;
    // A record added again by its Size alone means its Size, whatever it meant in another list.
    TChunkList other;
    other.push_back(copy);
    EXPECT_EQ(other.LongSize(other[0]), 0xFFFFFFFFu);
}

// A ds64 size stands only for a Size of 0xFFFFFFFF: another Size that would mean more is refused, and
// nothing is added.
TEST(ChunkList, OnlyAPlaceholderSizeMeansAnother) {
    TChunkList chunks;
    for (const std::uint32_t size : {0u, 28u, 0xFFFFFFFEu})
        EXPECT_THROW(chunks.push_back(RecordAt(0, size), std::uint64_t{size} + 1), std::invalid_argument)
            << size;
    EXPECT_TRUE(chunks.empty());
}

// Taking records off leaves the sizes of the others where they were, and takes their own with them: a
// record added later at the same offset means what it says.
TEST(ChunkList, RecordsTakenOffTakeTheirSizesWithThem) {
    TChunkList chunks;
    chunks.push_back(RecordAt(0, 0xFFFFFFFF), 100);
    chunks.push_back(RecordAt(12, 4));
    chunks.push_back(RecordAt(24, 0xFFFFFFFF), 200);
    chunks.push_back(RecordAt(36, 0xFFFFFFFF), 300);
    chunks.resize(3);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks.LongSize(chunks[0]), 100u);
    EXPECT_EQ(chunks.LongSize(chunks[2]), 200u);
    chunks.push_back(RecordAt(36, 0xFFFFFFFF));
    EXPECT_EQ(chunks.LongSize(chunks[3]), 0xFFFFFFFFu);
    chunks.pop_back();
    chunks.pop_back();
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks.LongSize(chunks[0]), 100u);
    EXPECT_EQ(chunks.LongSize(chunks[1]), 4u);
    chunks.push_back(RecordAt(24, 0xFFFFFFFF));
    EXPECT_EQ(chunks.LongSize(chunks[2]), 0xFFFFFFFFu);
    chunks.push_back(RecordAt(36, 0xFFFFFFFF), 250);
    EXPECT_EQ(chunks.LongSize(chunks[3]), 250u);
    chunks.clear();
    EXPECT_TRUE(chunks.empty());
    chunks.push_back(RecordAt(0, 0xFFFFFFFF));
    EXPECT_EQ(chunks.LongSize(chunks[0]), 0xFFFFFFFFu);
}

// The sizes of an RF64 past 4 GiB (a sparse file): the form's and the data's ds64 sizes and the bytes
// read come through whole.
TEST(ChunkList, Ds64SizesPast4GiBComeThroughWhole) {
    TChunkBuilder b;
    const std::uint64_t fileSize = (std::uint64_t{5} << 30) + 57;
    const std::uint64_t dataSize = fileSize - 56;
    b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'});
    b.Ds64(fileSize - 8, dataSize).Header("data", 0xFFFFFFFF);
    TTempDir dir;
    const std::string path = dir.Write("big.wav", b.Bytes());
    std::filesystem::resize_file(path, fileSize);
    for (const bool lenient : {true, false}) {
        TRiffChunkReader reader(path, dir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        reader.FLenientSizes = lenient;
        reader.FExactSizes = !lenient;
        reader.ScanFile(0);
        const TChunkList& chunks = reader.FChunks;
        ASSERT_EQ(chunks.size(), 3u) << lenient;
        EXPECT_EQ(chunks.LongSize(chunks[0]), fileSize - 8) << lenient;
        EXPECT_EQ(chunks[0].WalkSize(), fileSize - 8) << lenient;
        EXPECT_EQ(chunks.LongSize(chunks[2]), dataSize) << lenient;
        EXPECT_EQ(chunks[2].WalkSize(), dataSize) << lenient;
        EXPECT_EQ(chunks[2].Size, 0xFFFFFFFFu) << lenient;
        EXPECT_EQ(chunks[2].SizeSource(), TSizeSource::Ds64) << lenient;
    }
}

} // namespace
