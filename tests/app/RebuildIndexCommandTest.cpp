// Main / Rebuild AVI Index and the Problems panel's mend of an AVI whose index is cut or missing: the
// plan is shown for confirmation, the new version written through the safe save, and undo takes it back.
#include "StructureFixture.h"

#include <algorithm>

namespace {

using TIndexBytes = std::vector<std::uint8_t>;

// The intact AVI of ffmpeg, cut in the middle of its idx1 as a copy stopped short leaves it.
TIndexBytes CutInsideIndex(TIndexBytes bytes) {
    const std::string tag = "idx1";
    const auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
    const auto size = static_cast<std::ptrdiff_t>(
        LittleEndian32At(bytes, static_cast<std::size_t>(at - bytes.begin()) + 4));
    bytes.erase(at + 8 + size / 2, bytes.end());
    return bytes;
}

class RebuildIndexCommand : public StructureFixture {
protected:
    std::optional<std::size_t> ProblemRowOf(const std::string& id) const {
        const auto row = std::find_if(FProblemsPanel.Rows.begin(), FProblemsPanel.Rows.end(),
                                      [&id](const TReportRow& r) { return r.Columns.at(1) == id; });
        return row == FProblemsPanel.Rows.end()
                   ? std::nullopt
                   : std::optional<std::size_t>(row - FProblemsPanel.Rows.begin());
    }
};

TEST_F(RebuildIndexCommand, TheProblemsPanelRebuildsACutIndexAndUndoTakesItBack) {
    const TIndexBytes intact = TestDataFile("ffmpeg-mjpeg-pcm.avi");
    const TIndexBytes cut = OpenCopy("ffmpeg-mjpeg-pcm.avi", CutInsideIndex, "edit.avi");
    const auto row = ProblemRowOf("idx1");
    ASSERT_TRUE(row);
    ASSERT_EQ(EditingCommands().ProblemMend(*row), TMenuItem::RebuildAviIndex1);

    EditingCommands().MendProblem(*row);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Rebuild AVI Index");
    EXPECT_EQ(FMessages[0].Flags & MB_OKCANCEL, MB_OKCANCEL);
    EXPECT_NE(FMessages[0].Text.find("Rebuild AVI Index:\r\n\r\nidx1: "), std::string::npos)
        << FMessages[0].Text;
    EXPECT_NE(FMessages[0].Text.find("flags kept from the old index"), std::string::npos)
        << FMessages[0].Text;
    // The entries the cut left are the intact file's, and the rebuild lists the rest as ffmpeg did.
    EXPECT_TRUE(FileBytes() == intact);
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
    EXPECT_EQ(UndoCaption(), "&Undo Rebuild AVI Index");
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());

    EditingCommands().UndoWrite_Click();
    EXPECT_TRUE(FileBytes() == cut);
    EditingCommands().RedoWrite_Click();
    EXPECT_TRUE(FileBytes() == intact);
}

// Without an index the form's line offers the rebuild, which gives the AVI back its index.
TEST_F(RebuildIndexCommand, AnAviWithoutAnIndexIsOfferedTheRebuild) {
    const TIndexBytes intact = TestDataFile("ffmpeg-mjpeg-pcm.avi");
    OpenCopy(
        "ffmpeg-mjpeg-pcm.avi",
        [](TIndexBytes bytes) {
            const std::string tag = "idx1";
            const auto at = static_cast<std::size_t>(
                std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end()) - bytes.begin());
            return WithSize(Erased(bytes, at, bytes.size()), 4, static_cast<std::uint32_t>(at - 8));
        },
        "edit.avi");
    ASSERT_FALSE(FProblemsPanel.Rows.empty());
    EXPECT_EQ(FProblemsPanel.Rows[0].Columns.at(1), "RIFF");
    EXPECT_NE(FProblemsPanel.Rows[0].Columns.at(2).find("has no idx1"), std::string::npos);
    ASSERT_EQ(EditingCommands().ProblemMend(0), TMenuItem::RebuildAviIndex1);
    EditingCommands().MendProblem(0);
    EXPECT_TRUE(FileBytes() == intact);
}

TEST_F(RebuildIndexCommand, TheMenuItemTellsARefusalAndAnIndexThatIsRight) {
    struct TMenuCase {
        const char* Fixture;
        const char* FileName;
        unsigned Icon;
        const char* Says;
    };
    const TMenuCase cases[] = {
        {"sox-pcm16-mono-8k.wav", "edit.wav", MB_ICONWARNING,
         "Not an AVI: the file does not start with a RIFF form of type 'AVI '. Nothing was written."},
        {"ffmpeg-mjpeg-pcm.avi", "edit.avi", MB_ICONINFORMATION,
         "The index and the frame counts of this AVI are right. Nothing was written."},
    };
    for (const TMenuCase& c : cases) {
        const TIndexBytes original = OpenCopy(c.Fixture, {}, c.FileName);
        EditingCommands().RebuildAviIndex_Click();
        ASSERT_EQ(FMessages.size(), 1u) << c.Fixture;
        EXPECT_EQ(FMessages[0].Caption, "Rebuild AVI Index");
        EXPECT_EQ(FMessages[0].Flags, c.Icon) << c.Fixture;
        EXPECT_EQ(FMessages[0].Text, c.Says);
        EXPECT_TRUE(FileBytes() == original) << c.Fixture;
        EXPECT_FALSE(CanUndo());
    }
}

} // namespace
