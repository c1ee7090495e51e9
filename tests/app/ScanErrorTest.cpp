#include "CommandsFixture.h"

#include <new>
#include <stdexcept>

namespace {

// A scan that lists the first Kept chunks of the file and then fails, as running out of memory would.
class FailingAfterScanReader : public TRiffChunkReader {
public:
    FailingAfterScanReader(std::string definitions, std::size_t kept, bool outOfMemory = false)
        : TRiffChunkReader("", std::move(definitions)), FKept(kept), FOutOfMemory(outOfMemory) {}
    std::int32_t ScanFile(std::uint64_t startOffset) override {
        TRiffChunkReader::ScanFile(startOffset);
        if (FChunks.size() > FKept)
            FChunks.resize(FKept);
        if (FOutOfMemory)
            throw std::bad_alloc();
        throw std::runtime_error("Out of memory");
    }

private:
    std::size_t FKept;
    bool FOutOfMemory;
};

class ScanErrorTest : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
        // A previous file with more chunks than the failing one lists.
        Open(TChunkBuilder()
                 .Begin("RIFF", "WAVE")
                 .Chunk("fmt ", std::vector<std::uint8_t>(16))
                 .Chunk("data", std::vector<std::uint8_t>(4))
                 .Chunk("LIST", std::vector<std::uint8_t>(4))
                 .Chunk("smpl", std::vector<std::uint8_t>(4))
                 .End()
                 .Bytes(),
             "previous.wav");
        FMessages.clear();
    }

    void FailNextScan(std::size_t kept) {
        Form().ChunkReader = std::make_unique<FailingAfterScanReader>(FDir.File("RiffDef.ini"), kept);
    }
};

TEST_F(ScanErrorTest, ReportsThePathAndTheErrorInQuotes) {
    FailNextScan(0);
    const std::string path = FDir.Write("broken.wav", SmallWave());
    EXPECT_FALSE(Form().OpenRiffFile(path));
    ASSERT_FALSE(FMessages.empty());
    EXPECT_EQ(FMessages[0].Text, "The following error occured during chunk scanning of this file:\r\n\"" +
                                     path + "\"\r\n\r\n\"Out of memory\"");
    EXPECT_EQ(FMessages[0].Caption, "RIFF Scan Error");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONERROR);
    EXPECT_EQ(FStatus.Text(PANEL_PATH), path);
    EXPECT_EQ(Form().CurrentFileName, path);
}

// Running out of memory is said in words, with how far the list got, not as "std::bad_alloc".
TEST_F(ScanErrorTest, OutOfMemoryIsSaidInWords) {
    Form().ChunkReader = std::make_unique<FailingAfterScanReader>(FDir.File("RiffDef.ini"), 2, true);
    const std::string path = FDir.Write("broken.wav", SmallWave());
    EXPECT_FALSE(Form().OpenRiffFile(path));
    ASSERT_FALSE(FMessages.empty());
    EXPECT_EQ(FMessages[0].Text, "The following error occured during chunk scanning of this file:\r\n\"" +
                                     path + "\"\r\n\r\n\"not enough memory to list more than 2 chunks\"");
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: 2");
}

TEST_F(ScanErrorTest, ShowsTheChunksScannedBeforeTheFailure) {
    for (std::size_t kept : {0u, 1u, 2u}) {
        SCOPED_TRACE(kept);
        FailNextScan(kept);
        const std::string path = FDir.Write("broken.wav", SmallWave());
        FMessages.clear();
        Form().OpenRiffFile(path);

        // The list cut short adds up to less than the file, but only the error is shown.
        ASSERT_EQ(FMessages.size(), 1u);
        EXPECT_EQ(FMessages[0].Caption, "RIFF Scan Error");
        ASSERT_EQ(FTree.ItemsCount(), kept + 1);
        EXPECT_EQ(FTree.Text(FTree.GetNodeFromIndex(0)).substr(0, path.size() + 1), "[" + path);
        EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: " + std::to_string(kept));
        // No node reaches past the list, and each chunk node shows its own record.
        for (std::uint32_t i = 1; i < FTree.ItemsCount(); ++i) {
            const TRiffChunk* chunk = Form().ChunkAt(i);
            ASSERT_NE(chunk, nullptr);
            EXPECT_EQ(chunk, &Form().Document().Chunks()[i - 1]);
        }
        EXPECT_EQ(Form().ChunkAt(kept + 1), nullptr);
        Open(SmallWave(), "previous.wav");
    }
}

TEST_F(ScanErrorTest, CommandsGoOnAfterAFailedScan) {
    FailNextScan(1);
    Form().OpenRiffFile(FDir.Write("broken.wav", SmallWave()));
    SelectIndex(1);
    Commands().CopyChunkOffset_Click();
    EXPECT_EQ(FClipboard.Texts, std::vector<std::string>{"0x00000000"});
    EXPECT_EQ(FStatus.Notes, std::vector<std::string>{"Copied 0x00000000"});

    // Reanalysing scans again (and fails again), keeping the selection by offset.
    Commands().ReanalyseFile();
    EXPECT_EQ(SelectedIndex(), 1);
}

} // namespace
