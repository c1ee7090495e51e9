// A long scan or rebuild reports its progress and stops on the user's word, leaving the chunks found so
// far on show as a failed scan does; without a progress, or without a stop, nothing changes.
#include "FormFixture.h"

namespace {

// Stops the work the Stop-th time it is asked, only then (0: never), and records what it was told.
class StoppingProgress : public IProgress {
public:
    explicit StoppingProgress(int stop) : FStop(stop) {}
    void Begin(const std::string& caption, std::uint64_t total) override {
        Captions.push_back(caption);
        Totals.push_back(total);
        ++Open;
    }
    bool Step(std::uint64_t done) override {
        Steps.push_back(done);
        return static_cast<int>(Steps.size()) != FStop;
    }
    void End() override { --Open; }

    std::vector<std::string> Captions;
    std::vector<std::uint64_t> Totals;
    std::vector<std::uint64_t> Steps;
    int Open = 0;

private:
    int FStop;
};

constexpr std::size_t CHUNKS = 3 * SCAN_PROGRESS_CHUNKS + 5;

std::vector<std::uint8_t> ManyChunks() {
    TChunkBuilder builder;
    builder.Begin("RIFF", "WAVE");
    for (std::size_t i = 1; i < CHUNKS; ++i)
        builder.Chunk("abcd", {});
    return builder.End().Bytes();
}

class ScanProgressTest : public FormFixture {
protected:
    std::size_t ChunkNodes() const { return FTree.Count(FTree.GetNodeFromIndex(1)) + 1; }
};

TEST_F(ScanProgressTest, TheScanAndTheRebuildReportAndStopWhereTheUserSays) {
    struct TCase {
        const char* Name;
        int Stop;
        std::size_t Listed;
    };
    // The scan is asked after every SCAN_PROGRESS_CHUNKS chunks (3 times), then the rebuild (3 times and
    // once at its end).
    for (const TCase& c :
         {TCase{"never", 0, CHUNKS}, TCase{"in the scan", 2, 2 * SCAN_PROGRESS_CHUNKS},
          TCase{"in the rebuild", 4, SCAN_PROGRESS_CHUNKS}, TCase{"at the rebuild's end", 7, CHUNKS}}) {
        SCOPED_TRACE(c.Name);
        StoppingProgress progress(c.Stop);
        Form().SetProgress(&progress);
        FMessages.clear();
        const std::string path = Open(ManyChunks(), "many.wav");
        EXPECT_EQ(progress.Open, 0) << "every piece of work ends";
        EXPECT_EQ(Form().Document().Chunks().size(), c.Listed);
        EXPECT_EQ(ChunkNodes(), c.Listed);
        EXPECT_EQ(FStatus.Text(PANEL_COUNT), ChunkCountText(c.Listed));
        if (c.Stop == 0) {
            EXPECT_TRUE(FMessages.empty());
            EXPECT_EQ(progress.Captions,
                      (std::vector<std::string>{"Scanning", "Building the tree", "Showing the tree"}));
            EXPECT_EQ(progress.Totals, (std::vector<std::uint64_t>{ManyChunks().size(), CHUNKS, 0}));
            ASSERT_EQ(progress.Steps.size(), 7u);
            EXPECT_EQ(progress.Steps[0], 12 + 8 * (SCAN_PROGRESS_CHUNKS - 2)) << "the offset reached";
            EXPECT_EQ(progress.Steps[3], SCAN_PROGRESS_CHUNKS) << "the chunks built";
            EXPECT_EQ(progress.Steps[6], CHUNKS) << "the building told to its end";
        } else {
            ASSERT_EQ(FMessages.size(), 1u);
            EXPECT_EQ(FMessages[0].Caption, "Scan Cancelled");
            EXPECT_EQ(FMessages[0].Flags, MB_ICONINFORMATION);
            EXPECT_EQ(FMessages[0].Text, "The scan of this file was cancelled:\r\n\"" + path +
                                             "\"\r\n\r\nThe tree shows the " + std::to_string(c.Listed) +
                                             " chunks found before it stopped. Reanalyse File (F5) scans "
                                             "it again.");
        }
    }
    // Without a progress the work runs to its end unasked.
    Form().SetProgress(nullptr);
    Open(ManyChunks(), "many.wav");
    EXPECT_EQ(ChunkNodes(), CHUNKS);
}

} // namespace
