// Recent Files: the list's order and limit, its round trip through config.ini with names of any bytes,
// what the ways of opening a file add to it, choosing an entry, the Open dialog's starting folder, and
// the window's caption naming the file on show.
#include "RecentFiles.h"
#include "CommandsFixture.h"
#include "KsPath.h"
#include "ProgramVersion.h"

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

// As the window saves on close: every key in one write of the file.
void SaveTo(const TRecentFiles& list, const std::string& file) {
    TKsIni ini(file, TIniWrites::OnFlush);
    list.Save(ini);
}

// A name whose bytes are not UTF-8 (Latin-1 "é", then a lone continuation byte).
const std::string NOT_UTF8_NAME = "caf\xe9\x80.wav";

// A scan that fails before it finds anything, as running out of memory would.
class FailingReader : public TRiffChunkReader {
public:
    using TRiffChunkReader::TRiffChunkReader;
    std::int32_t ScanFile(std::uint64_t) override { throw std::runtime_error("Out of memory"); }
};

std::vector<std::string> Numbered(int count) {
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i)
        paths.push_back("/music/" + std::to_string(i) + ".wav");
    return paths;
}

TEST(RecentFilesList, KeepsTheMostRecentFirstOnceEachUpToEight) {
    struct Case {
        const char* Name;
        std::vector<std::string> Added;
        std::vector<std::string> Expected;
    };
    const Case cases[] = {
        {"newest first", {"/a", "/b", "/c"}, {"/c", "/b", "/a"}},
        {"a repeat moves up", {"/a", "/b", "/c", "/a"}, {"/a", "/c", "/b"}},
        {"the first again changes nothing", {"/a", "/b", "/b"}, {"/b", "/a"}},
        {"eight are kept",
         Numbered(8),
         {"/music/8.wav", "/music/7.wav", "/music/6.wav", "/music/5.wav", "/music/4.wav", "/music/3.wav",
          "/music/2.wav", "/music/1.wav"}},
        {"the ninth drops the oldest",
         Numbered(9),
         {"/music/9.wav", "/music/8.wav", "/music/7.wav", "/music/6.wav", "/music/5.wav", "/music/4.wav",
          "/music/3.wav", "/music/2.wav"}},
        {"line breaks and empty paths are not kept", {"/a", "/line\nbreak", "/carriage\rreturn", ""}, {"/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecentFiles list;
        for (const std::string& path : c.Added)
            list.Add(path);
        EXPECT_EQ(list.Paths(), c.Expected);
    }
}

TEST(RecentFilesList, CaptionsNumberTheEntriesAndShowAmpersands) {
    EXPECT_EQ(RecentFileCaption(0, "/music/tone.wav"), "&1 /music/tone.wav");
    EXPECT_EQ(RecentFileCaption(7, "/R&B/a&&b.wav"), "&8 /R&&B/a&&&&b.wav");
}

TEST(RecentFilesList, RemembersPathsFromTheRootWithoutDotSteps) {
    TTempDir dir;
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(RememberedPath("tone.wav"), here + "/tone.wav");
    EXPECT_EQ(RememberedPath("./sub//tone.wav"), here + "/sub/tone.wav");
    // ".." is left alone: through a symbolic link it need not lead where dropping a step would.
    EXPECT_EQ(RememberedPath("link/../tone.wav"), here + "/link/../tone.wav");
    EXPECT_EQ(RememberedPath("/a/./b//" + NOT_UTF8_NAME), "/a/b/" + NOT_UTF8_NAME);
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST(RecentFilesList, RoundTripsThroughTheSettingsFileByteForByte) {
    TTempDir dir;
    const std::string file = dir.File("config.ini");
    const std::vector<std::string> paths = {"/music/" + NOT_UTF8_NAME, "/music/ leading and trailing ",
                                            "/music/\"quoted\"", "/music/a=b;c[d].wav"};
    TRecentFiles saved;
    for (auto path = paths.rbegin(); path != paths.rend(); ++path)
        saved.Add(*path);
    SaveTo(saved, file);
    EXPECT_EQ(ReadAllText(file), "[RecentFiles]\n"
                                 "File1=/music/" +
                                     NOT_UTF8_NAME +
                                     "\n"
                                     "File2=\"/music/ leading and trailing \"\n"
                                     "File3=/music/\"quoted\"\n"
                                     "File4=/music/a=b;c[d].wav\n");
    TRecentFiles loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded.Paths(), paths);
}

TEST(RecentFilesList, AShorterListEmptiesTheKeysItNoLongerUses) {
    TTempDir dir;
    const std::string file = dir.File("config.ini");
    TRecentFiles list;
    for (const char* path : {"/a", "/b", "/c"})
        list.Add(path);
    SaveTo(list, file);
    list.Remove("/b");
    list.Remove("/c");
    SaveTo(list, file);
    EXPECT_EQ(ReadAllText(file), "[RecentFiles]\nFile1=/a\nFile2=\nFile3=\n");
    TRecentFiles loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded.Paths(), std::vector<std::string>{"/a"});
}

TEST(RecentFilesList, AnEmptyListWritesNothingAndAnEditedOneReadsWithoutGapsOrRepeats) {
    TTempDir dir;
    const std::string file = dir.File("config.ini");
    SaveTo(TRecentFiles(), file);
    EXPECT_FALSE(std::filesystem::exists(file));
    dir.WriteText("config.ini", "[RecentFiles]\nFile1=/a\nFile3=/b\nFile4=/a\nFile9=/c\n");
    TRecentFiles loaded;
    loaded.Load(file);
    EXPECT_EQ(loaded.Paths(), (std::vector<std::string>{"/a", "/b"}));
}

class RecentFilesCommandsTest : public CommandsFixture {
protected:
    std::string OpenByDialog(const std::string& path) {
        FDialog.Answer = path;
        Commands().OpenFile_Click();
        return path;
    }
    // What Recent Files shows after a restart of the program.
    std::vector<std::string> ShownAfterRestart() {
        EXPECT_TRUE(Commands().FormCloseQuery());
        FRecentFilesMenu.Entries.clear();
        TTreeStore tree;
        TFormChunkwell form(tree, FStatus, FMenu, FDir.Path() + "/");
        TFormCommands commands(form, tree, FStatus, FMenu, Services());
        commands.FormCreate({"chunkwell"});
        MainWindowHandle = 0;
        return FRecentFilesMenu.Entries;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        for (const std::string& entry : FLog)
            if (entry.starts_with("caption "))
                captions.push_back(entry.substr(8));
        return captions;
    }
};

TEST_F(RecentFilesCommandsTest, EveryWayOfOpeningAddsTheFileAndARestartShowsTheList) {
    const std::string byDialog = FDir.Write("dialog.wav", SmallWave());
    const std::string byDrop = FDir.Write("drop.wav", SmallWave());
    const std::string byArgument = FDir.Write(NOT_UTF8_NAME, SmallWave());
    Commands().FormCreate({"chunkwell", byArgument});
    MainWindowHandle = 0;
    Commands().FilesDropped({byDrop, byDialog});
    OpenByDialog(byDialog);
    const std::vector<std::string> expected{byDialog, byDrop, byArgument};
    EXPECT_EQ(FRecentFilesMenu.Entries, expected);
    EXPECT_EQ(ShownAfterRestart(), expected);
}

TEST_F(RecentFilesCommandsTest, ARescanAddsNothingAFileThatFailsIsKeptAMissingOneIsNot) {
    const std::string tone = FDir.Write("tone.wav", SmallWave());
    const std::string broken = FDir.Write("broken.wav", SmallWave());
    Commands().FilesDropped({tone});
    const int shows = FRecentFilesMenu.Shows;
    Commands().ReanalyseFile();
    EXPECT_EQ(FRecentFilesMenu.Shows, shows);

    Form().ChunkReader = std::make_unique<FailingReader>("", FDir.File("RiffDef.ini"));
    Commands().FilesDropped({broken});
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "RIFF Scan Error");
    Commands().FilesDropped({FDir.File("missing.wav")});
    EXPECT_EQ(FRecentFilesMenu.Entries, (std::vector<std::string>{broken, tone}));
}

TEST_F(RecentFilesCommandsTest, ARelativeNameIsRememberedFromTheRoot) {
    const std::string tone = FDir.Write("tone.wav", SmallWave());
    const std::string previous = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(FDir.Path().c_str()), 0);
    Commands().FormCreate({"chunkwell", "tone.wav"});
    MainWindowHandle = 0;
    ASSERT_EQ(chdir(previous.c_str()), 0);
    EXPECT_EQ(Form().CurrentFileName, "tone.wav");
    ASSERT_EQ(FRecentFilesMenu.Entries.size(), 1u);
    EXPECT_TRUE(std::filesystem::equivalent(FRecentFilesMenu.Entries[0], tone));
}

TEST_F(RecentFilesCommandsTest, ChoosingAnEntryOpensItAndMovesItUp) {
    const std::string first = FDir.Write("first.wav", SmallWave());
    const std::string second = FDir.Write("second.wav", SmallWave());
    Commands().FilesDropped({first});
    Commands().FilesDropped({second});
    Commands().RecentFile_Click(1);
    EXPECT_EQ(Form().CurrentFileName, first);
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: 3");
    EXPECT_EQ(FRecentFilesMenu.Entries, (std::vector<std::string>{first, second}));
    EXPECT_EQ(Captions().back(), "first.wav - " + ProgramCaption());
    // An index past the list does nothing.
    Commands().RecentFile_Click(2);
    EXPECT_EQ(FRecentFilesMenu.Entries.size(), 2u);
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(RecentFilesCommandsTest, AnEntryWhoseFileIsGoneIsRemovedWithAMessage) {
    const std::string kept = FDir.Write("kept.wav", SmallWave());
    const std::string gone = FDir.Write(NOT_UTF8_NAME, SmallWave());
    Commands().FilesDropped({gone});
    Commands().FilesDropped({kept});
    std::filesystem::remove(gone);
    Commands().RecentFile_Click(1);
    EXPECT_EQ(Form().CurrentFileName, kept);
    EXPECT_EQ(FRecentFilesMenu.Entries, std::vector<std::string>{kept});
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Recent Files");
    EXPECT_EQ(FMessages[0].Text, "\"" + gone + "\" no longer exists; it was removed from the list.");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONWARNING);
    EXPECT_EQ(ShownAfterRestart(), std::vector<std::string>{kept});
}

TEST_F(RecentFilesCommandsTest, TheOpenDialogStartsInTheFolderOfTheLastFile) {
    Commands().OpenFile_Click();
    EXPECT_EQ(FDialog.InitialDir, ""); // nothing opened yet: the dialog's own choice
    std::filesystem::create_directory(FDir.File("songs"));
    OpenByDialog(FDir.Write("songs/song.wav", SmallWave()));
    FDialog.Answer.reset();
    Commands().OpenFile_Click();
    EXPECT_EQ(FDialog.InitialDir, FDir.File("songs"));

    // Also after a restart, and back to the dialog's choice once the folder is gone.
    EXPECT_TRUE(Commands().FormCloseQuery());
    TTreeStore tree;
    TFormChunkwell form(tree, FStatus, FMenu, FDir.Path() + "/");
    TFormCommands restarted(form, tree, FStatus, FMenu, Services());
    restarted.FormCreate({"chunkwell"});
    MainWindowHandle = 0;
    FDialog.InitialDir.clear();
    restarted.OpenFile_Click();
    EXPECT_EQ(FDialog.InitialDir, FDir.File("songs"));
    std::filesystem::remove_all(FDir.File("songs"));
    restarted.OpenFile_Click();
    EXPECT_EQ(FDialog.InitialDir, "");
}

TEST_F(RecentFilesCommandsTest, TheCaptionNamesTheFileOnShowWithoutItsFolders) {
    Commands().FormCreate({"chunkwell"});
    MainWindowHandle = 0;
    Commands().FilesDropped({FDir.Write(NOT_UTF8_NAME, SmallWave())});
    Commands().FilesDropped({FDir.File("missing.wav")});
    EXPECT_EQ(Captions(),
              (std::vector<std::string>{ProgramCaption(), NOT_UTF8_NAME + " - " + ProgramCaption(),
                                        "missing.wav - " + ProgramCaption()}));
    EXPECT_EQ(FWindow.ApplicationTitle(), ProgramCaption());
}

} // namespace
