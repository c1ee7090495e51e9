// The document on its own, as the tools use it: a scan, a pass over the fields, a write with its undo,
// and the fields of a chunk decoded again.
#include "ChunkDocument.h"
#include "ChunkBuilder.h"
#include "ExampleFiles.h"
#include "KsFile.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class ChunkDocumentTest : public ::testing::Test {
protected:
    void SetUp() override {
        FDir.WriteText("RiffDef.ini", TEST_DEFINITIONS);
        FDir.WriteText("KnownChunks.ini", "[fmt ]\n0=2\t0\tFormat\n1=2\t0\tChannels\n2=4\t0\tRate\n");
        FPath = FDir.Write("small.wav", SmallWave());
    }

    std::vector<std::uint8_t> FileBytes() const { return *ReadBytesAt(FPath, 0, 144); }

    // Scans the file, decodes its fields and writes Channels into the channel count at 22 as the editor
    // does, recording the write.
    TReplaceResult ScanAndWriteChannels(std::uint32_t channels) {
        FDocument.Scan(FPath);
        FDocument.DecodeAllFields(false);
        const TChunkInfo asRead = FDocument.ChunkInfos[FDocument.FieldsOf(1).First + 1];
        TChunkInfo edited = asRead;
        edited.Value = channels;
        const TWriteOutcome written = FDocument.WriteChunkInfo(asRead, edited, false);
        FDocument.RecordWrite({TWriteKind::Field, asRead.Offset, 12, 1}, written);
        return written.Result;
    }

    TTempDir FDir;
    std::string FPath;
    TChunkDocument FDocument{FDir.Path() + "/"};
};

TEST_F(ChunkDocumentTest, StartsWithTheOptionsOfAFirstRun) {
    const TScanOptions options = FDocument.ScanOptions();
    EXPECT_FALSE(options.BigEndian);
    EXPECT_TRUE(options.OddPadding);
    EXPECT_FALSE(options.LenientSizes);
}

TEST_F(ChunkDocumentTest, APassGivesEachChunkItsFields) {
    FDocument.Scan(FPath);
    FDocument.DecodeAllFields(false);
    ASSERT_EQ(FDocument.Chunks().size(), 3u);
    EXPECT_EQ(FDocument.FieldsOf(0).Count, 0u);
    const TFieldSpan format = FDocument.FieldsOf(1);
    ASSERT_EQ(format.Count, 3u);
    EXPECT_EQ(FDocument.ChunkInfos[format.First + 2].Offset, 24u);
    EXPECT_EQ(FDocument.ChunkInfos[format.First + 2].Value, 44100u);
    EXPECT_EQ(FDocument.FieldsOf(2).Count, 0u);
    // 12 for the RIFF header, 8 + 16 and 8 + 100: the file's size, so no notice.
    EXPECT_EQ(FDocument.TotalChunkSize(), 144u);
    EXPECT_TRUE(FDocument.SizeNotices(FDocument.Totals(), 144, {}).empty());
}

TEST_F(ChunkDocumentTest, AWriteIsUndoneAndRedoneOverTheBytesItLeft) {
    ASSERT_EQ(ScanAndWriteChannels(7), TReplaceResult::Replaced);
    EXPECT_EQ(FileBytes()[22], 7);

    const std::optional<THistoryStep> undone = FDocument.UndoWrite();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->Result, TReplaceResult::Replaced);
    EXPECT_EQ(undone->Place.Offset, 22u);
    EXPECT_EQ(FileBytes(), SmallWave());
    EXPECT_FALSE(FDocument.UndoWrite()) << "nothing left to undo";
    ASSERT_TRUE(FDocument.RedoWrite());
    EXPECT_EQ(FileBytes()[22], 7);

    // Another program puts its own byte there: undo refuses and keeps the step for later.
    TBinaryFile file;
    ASSERT_TRUE(OpenBinaryFile(FPath, file, FILE_MODE_READ_WRITE));
    SeekBinaryFile(file, 22);
    const std::uint8_t other = 9;
    ASSERT_EQ(WriteBlock(file, 1, &other), 1u);
    CloseBinaryFile(file);
    const std::optional<THistoryStep> refused = FDocument.UndoWrite();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Result, TReplaceResult::Differs);
    EXPECT_EQ(FileBytes()[22], 9);
    EXPECT_NE(FDocument.History().UndoRecord(), nullptr);
}

TEST_F(ChunkDocumentTest, TheHistoryStaysWithTheFileScanned) {
    ASSERT_EQ(ScanAndWriteChannels(3), TReplaceResult::Replaced);
    FDocument.Scan(FPath);
    EXPECT_NE(FDocument.History().UndoRecord(), nullptr) << "the same file, rescanned";
    FDocument.Scan(FDir.Write("other.wav", SmallWave()));
    EXPECT_EQ(FDocument.History().UndoRecord(), nullptr) << "another file";
}

TEST_F(ChunkDocumentTest, AChunkDecodedAgainGetsTheNewRecords) {
    FDocument.Scan(FPath);
    FDocument.DecodeAllFields(false);
    const TRiffChunk& format = FDocument.Chunks()[1];
    std::vector<std::size_t> told;
    EXPECT_TRUE(FDocument.DecodeChunkFields(format, true, [&](std::size_t i) { told.push_back(i); }));
    ASSERT_EQ(told, (std::vector<std::size_t>{3, 4, 5}));
    const TFieldSpan again = FDocument.FieldsOf(1);
    EXPECT_EQ(again.First, 3u);
    EXPECT_EQ(again.Count, 3u);
    EXPECT_EQ(FDocument.ChunkInfos[again.First + 1].Value, 0x0200u) << "read big-endian this time";
    // Gone from the disk: the chunk has no fields now, rather than those of the decoding before.
    std::filesystem::remove(FPath);
    EXPECT_FALSE(FDocument.DecodeChunkFields(format, false, {}));
    EXPECT_EQ(FDocument.FieldsOf(1).Count, 0u);
}

} // namespace
