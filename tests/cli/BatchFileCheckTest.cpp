// A batch's files between their listing and their check: one that is removed or replaced meanwhile is
// reported and the batch goes on; a folder's file is judged by its first bytes, a named one always read.
#include "BatchFileCheck.h"
#include "BatchFiles.h"
#include "TempDir.h"
#include "TestData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

class BatchFileCheck : public ::testing::Test {
protected:
    void SetUp() override {
        FReader.RefreshDefinitions();
        std::filesystem::copy_file(FixturePath("sox-pcm16-mono-8k.wav"), FDir.File("a.wav"));
        std::filesystem::copy_file(FixturePath("ffmpeg-truncated-stereo-8k.wav"), FDir.File("b.wav"));
        FDir.WriteText("c.txt", "plain notes\n");
    }
    TFileCheck Check(const TBatchEntry& entry) { return CheckBatchFile(FReader, entry, FScan); }

    TTempDir FDir;
    TRiffChunkReader FReader{"", CHUNKWELL_DATA_DIR "/RiffDef.ini"};
    const TToolScan FScan{{false, true, true}, true, false};
};

TEST_F(BatchFileCheck, AFileRemovedAfterTheListingIsReportedAndTheNextIsChecked) {
    const std::vector<TBatchEntry> entries = ListBatchFiles({FDir.Path()}, false);
    ASSERT_EQ(entries.size(), 3u);
    std::filesystem::remove(FDir.File("a.wav"));

    const TFileCheck removed = Check(entries[0]);
    EXPECT_EQ(removed.Verdict, TFileVerdict::Unreadable);
    EXPECT_EQ(removed.Error, "cannot open: No such file or directory");
    const TFileCheck next = Check(entries[1]);
    EXPECT_EQ(next.Verdict, TFileVerdict::Problems);
    EXPECT_EQ(next.Report.Problems.size(), 2u);
}

TEST_F(BatchFileCheck, AFifoPutInAFilesPlaceIsNotWaitedFor) {
    const std::vector<TBatchEntry> entries = ListBatchFiles({FDir.Path()}, false);
    ASSERT_EQ(entries.size(), 3u);
    std::filesystem::remove(FDir.File("a.wav"));
    ASSERT_EQ(mkfifo(FDir.File("a.wav").c_str(), 0600), 0);

    const TFileCheck check = Check(entries[0]);
    EXPECT_EQ(check.Verdict, TFileVerdict::Unreadable);
    EXPECT_EQ(check.Error, "not a regular file");
}

TEST_F(BatchFileCheck, OnlyAFolderFileIsPassedOverForItsFirstBytes) {
    const std::string text = FDir.File("c.txt");
    EXPECT_EQ(Check({text, false, {}}).Verdict, TFileVerdict::NotChunkFile);
    EXPECT_EQ(Check({text, true, {}}).Verdict, TFileVerdict::Problems);
    EXPECT_EQ(Check({FDir.File("a.wav"), false, {}}).Verdict, TFileVerdict::Clean);
}

// A form's byte order comes from its first bytes, as in a single check: a big-endian AIFF read
// little-endian would report its sizes as running past the file.
TEST_F(BatchFileCheck, TheFormChoosesTheByteOrder) {
    std::filesystem::copy_file(FixturePath("sox-stereo-8k.aiff"), FDir.File("d.aiff"));
    EXPECT_EQ(Check({FDir.File("d.aiff"), false, {}}).Verdict, TFileVerdict::Clean);
    const TToolScan littleEndian{{false, true, true}, false, false};
    EXPECT_EQ(CheckBatchFile(FReader, {FDir.File("d.aiff"), false, {}}, littleEndian).Verdict,
              TFileVerdict::Problems);
}

} // namespace
