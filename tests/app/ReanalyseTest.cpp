#include "CommandsFixture.h"

#include <functional>

namespace {

class ReanalyseTest : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        // Fields come only from the nodes a test adds by hand.
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
        FPath = Open(SmallWave());
    }
    std::string FPath;
};

// SmallWave's nodes: 0 the root, 1 RIFF at 0, 2 "fmt " at 12, 3 "data" at 36.
TEST_F(ReanalyseTest, SelectsTheFirstNodeAtTheRememberedOffset) {
    struct Case {
        const char* Name;
        std::function<void()> Prepare;
        std::int64_t Selected;
    };
    const Case cases[] = {
        {"the root", [this] { SelectIndex(0); }, 0},
        {"nothing", [this] { FTree.Select(NO_NODE); }, 0},
        {"a chunk", [this] { SelectIndex(3); }, 3},
        {"the first chunk, at offset 0", [this] { SelectIndex(1); }, 1},
        {"a field where a chunk starts",
         [this] {
             AddField(2, 36);
             SelectIndex(3);
         },
         3},
        {"a field where no chunk starts",
         [this] {
             AddField(2, 20);
             SelectIndex(3);
         },
         0},
        {"a chunk the file no longer has",
         [this] {
             SelectIndex(3);
             FDir.Write("input.wav", TChunkBuilder()
                                         .Begin("RIFF", "WAVE")
                                         .Chunk("fmt ", std::vector<std::uint8_t>(40))
                                         .End()
                                         .Bytes());
         },
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        FDir.Write("input.wav", SmallWave());
        Form().OpenRiffFile(FPath);
        c.Prepare();
        Commands().ReanalyseFile();
        EXPECT_EQ(SelectedIndex(), c.Selected);
        EXPECT_EQ(Form().CurrentFileName, FPath);
    }
}

TEST_F(ReanalyseTest, BeforeAnyFileScansTheEmptyPath) {
    TTreeStore tree;
    TStatusTexts status;
    TFormChunkwell form(tree, status, FMenu, FDir.Path() + "/");
    TFormCommands commands(form, tree, status, FMenu, Services());
    commands.ReanalyseFile();
    EXPECT_EQ(status.Text(PANEL_PATH), "");
    EXPECT_EQ(status.Text(PANEL_COUNT), "Chunks: 0");
    ASSERT_EQ(tree.ItemsCount(), 1u);
    EXPECT_EQ(tree.Text(0).substr(0, 3), "[] ");
}

} // namespace
