// Messages that say why: Add Pad Byte refused by the bytes after the form names them and what to do, a
// cancelled scan's problems say it was cancelled and offer no cut of the part not scanned, and a field's
// problem leads to the field.
#include "StructureFixture.h"

#include <set>

namespace {

using TReasonBytes = std::vector<std::uint8_t>;

// Stops the scan the second time it is asked.
class TReasonsStoppingProgress : public IProgress {
public:
    void Begin(const std::string&, std::uint64_t) override {}
    bool Step(std::uint64_t) override { return ++FSteps != 2; }
    void End() override {}

private:
    int FSteps = 0;
};

// Empty chunks enough for the scan to be asked three times, and junk after the form.
TReasonBytes ManyChunksAndJunk() {
    TChunkBuilder builder;
    builder.Begin("RIFF", "WAVE");
    for (std::size_t i = 0; i < 3 * SCAN_PROGRESS_CHUNKS; ++i)
        builder.Chunk("abcd", {});
    TReasonBytes bytes = builder.End().Bytes();
    bytes.insert(bytes.end(), {'j', 'u', 'n', 'k', '!'});
    return bytes;
}

class MessageReasons : public StructureFixture {
protected:
    std::vector<std::string> ProblemTexts() const {
        std::vector<std::string> texts;
        for (const TReportRow& row : FProblemsPanel.Rows)
            texts.push_back(row.Columns.at(2));
        return texts;
    }
    bool OffersCut() {
        for (std::size_t row = 0; row < FProblemsPanel.Rows.size(); ++row)
            if (EditingCommands().ProblemMend(row) == TMenuItem::CutTrailingBytes1)
                return true;
        return false;
    }
};

// An odd chunk at the end of the form, its pad byte missing, and junk after the form that the pad byte
// would move: the new version reads the junk as another chunk. The refusal says so and what to do, and
// doing it works.
TEST_F(MessageReasons, AddPadByteNamesTheBytesAfterTheForm) {
    const TReasonBytes original = OpenCopy("sox-pcm16-mono-8k.wav", [](TReasonBytes bytes) {
        bytes = Inserted(bytes, bytes.size(), ChunkBytes("note", {'a', 'b', 'c'}));
        bytes = WithSize(bytes, 4, 836 + 11);
        return Inserted(bytes, bytes.size(), {'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k', '!', '!'});
    });
    SelectIndex(11);
    ASSERT_NE(SelectedLabel().find("[note]"), std::string::npos) << SelectedLabel();
    EditingCommands().AddPadByte_Click();
    ASSERT_EQ(FMessages.size(), 2u) << "the confirmation, then the refusal";
    const TMessage& refusal = FMessages[1];
    EXPECT_EQ(refusal.Caption, "Add Pad Byte");
    EXPECT_EQ(refusal.Flags, MB_ICONWARNING);
    EXPECT_NE(refusal.Text.find("The 10 bytes after the form (from offset 0x00000357)"), std::string::npos)
        << refusal.Text;
    EXPECT_NE(refusal.Text.find("cut them off first with Cut Trailing Bytes, then add it"), std::string::npos)
        << refusal.Text;
    EXPECT_EQ(FileBytes(), original);

    // The cut keeps the byte after the odd form, its pad byte as read; once the note has its own, that
    // byte is one more after the form, which moves by the pad byte without being read as a chunk.
    EditingCommands().CutTrailingBytes_Click();
    SelectIndex(11);
    EditingCommands().AddPadByte_Click();
    TReasonBytes padded(original.begin(), original.begin() + 855);
    padded = WithSize(padded, 4, 848);
    padded.insert(padded.end(), {0, 'j'});
    EXPECT_EQ(FileBytes(), padded);
}

// Cancelled, the scan lists what it found before; the problems stop there and say so, the part not
// scanned is no bytes to cut, and Cut Trailing Bytes waits for a whole scan.
TEST_F(MessageReasons, ACancelledScansProblemsSayItWasCancelled) {
    TReasonsStoppingProgress progress;
    Form().SetProgress(&progress);
    FPath = FDir.Write("many.wav", ManyChunksAndJunk());
    EditingCommands().FilesDropped({FPath});
    Form().SetProgress(nullptr);
    ASSERT_TRUE(Form().ScanCancelled());
    const std::vector<std::string> cancelled = ProblemTexts();
    ASSERT_FALSE(cancelled.empty());
    EXPECT_EQ(cancelled.back().find("the scan was cancelled at 0x"), 0u) << cancelled.back();
    for (const std::string& text : cancelled)
        EXPECT_EQ(text.find("form no chunk"), std::string::npos) << text;
    EXPECT_FALSE(OffersCut());
    EXPECT_FALSE(FMenu.Enabled(TMenuItem::CutTrailingBytes1));
    EditingCommands().ProblemActivated(FProblemsPanel.Rows.size() - 1);

    // The whole scan finds the junk, and offers to cut it.
    EditingCommands().ReanalyseFile_Click();
    EXPECT_FALSE(Form().ScanCancelled());
    const std::vector<std::string> whole = ProblemTexts();
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(whole.back().find("the scan was cancelled"), std::string::npos);
    EXPECT_TRUE(OffersCut());
    EXPECT_TRUE(FMenu.Enabled(TMenuItem::CutTrailingBytes1));
}

// A problem of a fmt field selects that field; a problem of a chunk, the chunk.
TEST_F(MessageReasons, AFieldsProblemSelectsTheField) {
    OpenFile(SmallWave());
    Edit(EDIT_NODE_CHANNELS, {{2, "7"}});
    // Byte Rate at 28 is node 6, Align Low at 32 node 7.
    const std::vector<std::string> texts = ProblemTexts();
    std::set<std::int64_t> selected;
    for (std::size_t row = 0; row < texts.size(); ++row) {
        const bool rate = texts[row].rfind("byte rate", 0) == 0;
        if (!rate && texts[row].rfind("block align", 0) != 0)
            continue;
        EditingCommands().ProblemActivated(row);
        EXPECT_EQ(SelectedIndex(), rate ? 6 : std::int64_t{EDIT_NODE_ALIGN_LOW}) << texts[row];
        selected.insert(SelectedIndex());
    }
    EXPECT_EQ(selected.size(), 2u);

    OpenFile(TChunkBuilder::CutShortWave());
    ASSERT_FALSE(FProblemsPanel.Rows.empty());
    EditingCommands().ProblemActivated(0);
    EXPECT_EQ(SelectedIndex(), EDIT_NODE_RIFF);
}

} // namespace
