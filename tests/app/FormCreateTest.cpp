#include "CommandsFixture.h"
#include "KsProfile.h"

#include <filesystem>

namespace {

constexpr char MISSING_DEFINITIONS[] = "The file \"RiffDef.ini\" was not found in the program directory.\r\n"
                                       "Chunk analysing will not function properly.";

class FormCreateTest : public CommandsFixture {
protected:
    void LogMessages() {
        SetMsgBoxHandler([this](const TMessage& message) {
            FMessages.push_back(message);
            FLog.push_back("message " + message.Caption);
            return IDOK;
        });
    }
};

TEST_F(FormCreateTest, StoresTheHandleNamesTheWindowThenWarnsBeforeOpening) {
    std::filesystem::remove(FDir.File("RiffDef.ini"));
    const std::string path = FDir.Write("tone.wav", SmallWave());
    LogMessages();
    MainWindowHandle = 0;

    Commands().FormCreate({"chunkwell", path});

    const std::vector<std::string> expected{"handle",
                                            "caption Kestrune Chunkwell 13.02.02",
                                            "title Kestrune Chunkwell 13.02.02",
                                            "tree font \"Courier New\" 10",
                                            "bounds",
                                            "state 0",
                                            "title font",
                                            "accept drops",
                                            "message File Error",
                                            "caption tone.wav - Kestrune Chunkwell 13.02.02"};
    EXPECT_EQ(FLog, expected);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Text, MISSING_DEFINITIONS);
    EXPECT_EQ(FMessages[0].Flags, MB_ICONERROR);
    EXPECT_EQ(MainWindowHandle, FakeWindow::HANDLE);
    // The file opens after the warning, even without definitions.
    EXPECT_EQ(Form().CurrentFileName, path);
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: 1"); // with no containers known, RIFF is one chunk
    MainWindowHandle = 0;
}

TEST_F(FormCreateTest, WarnsOnlyWhenTheDefinitionsAreNoRegularFile) {
    struct Case {
        const char* Name;
        void (*Prepare)(const TTempDir&);
        bool Warned;
    };
    const Case cases[] = {
        {"present", [](const TTempDir&) {}, false},
        {"absent", [](const TTempDir& dir) { std::filesystem::remove(dir.File("RiffDef.ini")); }, true},
        {"a directory",
         [](const TTempDir& dir) {
             std::filesystem::remove(dir.File("RiffDef.ini"));
             std::filesystem::create_directory(dir.File("RiffDef.ini"));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        dir.WriteText("RiffDef.ini", TEST_DEFINITIONS);
        c.Prepare(dir);
        FMessages.clear();
        TTreeStore tree;
        TFormChunkwell form(tree, FStatus, FMenu, dir.Path() + "/");
        TFormCommands commands(form, tree, FStatus, FMenu, Services());
        commands.FormCreate({"chunkwell"});
        EXPECT_EQ(FMessages.size(), c.Warned ? 1u : 0u);
    }
    MainWindowHandle = 0;
}

TEST_F(FormCreateTest, OpensOnlyTheFirstArgument) {
    const std::string first = FDir.Write("first.wav", SmallWave());
    const std::string second = FDir.Write("second.wav", SmallWave());
    struct Case {
        std::vector<std::string> Arguments;
        std::string Opened;
        std::size_t Nodes;
    };
    const Case cases[] = {
        {{}, "", 0},
        {{"chunkwell"}, "", 0},
        {{"chunkwell", first}, first, 4},
        {{"chunkwell", first, second}, first, 4},
    };
    for (const Case& c : cases) {
        TTreeStore tree;
        TStatusTexts status;
        TFormChunkwell form(tree, status, FMenu, FDir.Path() + "/");
        TFormCommands commands(form, tree, status, FMenu, Services());
        commands.FormCreate(c.Arguments);
        EXPECT_EQ(form.CurrentFileName, c.Opened) << c.Arguments.size() << " arguments";
        EXPECT_EQ(status.Text(PANEL_PATH), c.Opened);
        EXPECT_EQ(tree.ItemsCount(), c.Nodes);
    }
    MainWindowHandle = 0;
}

TEST_F(FormCreateTest, WarnsOnceOfADefinitionFileTooLargeToRead) {
    const std::string path = FDir.Write("tone.wav", SmallWave());
    FDir.WriteText("KnownChunks.ini", "");
    for (const char* name : {"RiffDef.ini", "KnownChunks.ini"}) {
        SCOPED_TRACE(name);
        FMessages.clear();
        std::filesystem::resize_file(FDir.File(name), ProfileSizeLimit + 1);
        Form().OpenRiffFile(path);
        Form().OpenRiffFile(path);
        ASSERT_EQ(FMessages.size(), 1u);
        EXPECT_EQ(FMessages[0].Text,
                  std::string("The file \"") + name +
                      "\" is larger than 16 MiB and was not read.\r\nNone of its entries are used.");
        EXPECT_EQ(FMessages[0].Caption, "File Error");
        // Back to a usable size, and too large again: warned again.
        std::filesystem::resize_file(FDir.File(name), 0);
        Form().OpenRiffFile(path);
        std::filesystem::resize_file(FDir.File(name), ProfileSizeLimit + 1);
        Form().OpenRiffFile(path);
        EXPECT_EQ(FMessages.size(), 2u);
        std::filesystem::resize_file(FDir.File(name), 0);
        Form().OpenRiffFile(path);
    }
}

TEST_F(FormCreateTest, CopiesTheScanOptionsAsTheSettingsSetThem) {
    Form();
    FDir.WriteText("config.ini", "[ScanOptions]\nBigEndian=1\nOddChunkPadding=0\n");
    Commands().FormCreate({"chunkwell"});
    EXPECT_TRUE(Form().ChunkReader->FBigEndian);
    EXPECT_FALSE(Form().ChunkReader->FOddPadding);
    MainWindowHandle = 0;
}

TEST_F(FormCreateTest, ClosingAlwaysSucceeds) {
    EXPECT_TRUE(Commands().FormCloseQuery());
    Commands().Close_Click();
    EXPECT_EQ(FLog, std::vector<std::string>{"close"});
}

} // namespace
