// The settings in config.ini: what a first run writes, how each stored value reads back, the window
// bounds kept while maximised, options surviving a restart, where the file lives, and how a save treats
// what it finds beside the file: links, locks and leftovers.
#include "Settings.h"
#include "CommandsFixture.h"
#include "KsPath.h"
#include "RenameCounter.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::set<std::string> EntriesIn(const std::string& directory) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.insert(entry.path().filename().string());
    return names;
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class SettingsTest : public CommandsFixture {
protected:
    // A run of the program: created with the settings file as it is, closed again.
    void Restart(const std::function<void(TFormCommands&)>& meanwhile = {}) {
        FMenu = TMenuState();
        FWindow.Bounds = {};
        FWindow.State = WINDOW_NORMAL;
        FWindow.Font.clear();
        FWindow.HexWidth = -1;
        TTreeStore tree;
        TStatusTexts status;
        TFormChunkwell form(tree, status, FMenu, FDir.Path() + "/");
        TFormCommands commands(form, tree, status, FMenu, Services());
        commands.FormCreate({"chunkwell"});
        FOddPaddingInScanner = form.ChunkReader->FOddPadding;
        if (meanwhile)
            meanwhile(commands);
        EXPECT_TRUE(commands.FormCloseQuery());
        MainWindowHandle = 0;
    }
    std::string SettingsText() const { return ReadAllText(FDir.File("config.ini")); }

    bool FOddPaddingInScanner = false;
};

TEST_F(SettingsTest, AFirstRunWritesTheDefaults) {
    TRenameCounter renames(FDir.Path());
    Restart();
    // Every key with one replacement of the file, not one per key.
    EXPECT_EQ(renames.Count(), 1);
    EXPECT_EQ(EntriesIn(FDir.Path()), (std::set<std::string>{"RiffDef.ini", "config.ini"}))
        << "no lock file or temporary file is left beside config.ini";
    EXPECT_EQ(FWindow.Font, "\"Courier New\" 10");
    EXPECT_EQ(FWindow.Bounds, (TWindowBounds{480, 200, 960, 680}));
    EXPECT_EQ(SettingsText(), "[General]\n"
                              "TreeViewFont=\"Courier New\" 10\n"
                              "AnalyseChunkData=1\n"
                              "HexPane=1\n"
                              "HexSplit=0\n"
                              "\n"
                              "[ScanOptions]\n"
                              "BigEndian=0\n"
                              "OddChunkPadding=1\n"
                              "LenientSizes=1\n"
                              "DetectByteOrder=1\n"
                              "\n"
                              "[Window]\n"
                              "State=0\n"
                              "Width=960\n"
                              "Height=680\n"
                              "Left=480\n"
                              "Top=200\n");
    // A second run reads what the first wrote and writes the same again.
    const std::string first = SettingsText();
    Restart();
    EXPECT_EQ(SettingsText(), first);
}

struct TLoadCase {
    const char* Name;
    const char* File;
    std::vector<TWindowBounds> Screens;
    const char* Font;
    bool Analyse;
    bool BigEndian;
    bool OddPadding;
    TWindowBounds Bounds;
    int State;
};

const std::vector<TWindowBounds> FULL_HD{{0, 0, 1920, 1080}};

class LoadSettingsTest : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(LoadSettingsTest, ReadsEachValueByItsRule) {
    const TLoadCase& c = GetParam();
    TTempDir dir;
    const std::string file = dir.WriteText("config.ini", c.File);
    std::vector<std::string> log;
    FakeWindow window(log);
    window.ScreenList = c.Screens;
    TMenuState menu;
    LoadSettings(file, window, menu);
    EXPECT_EQ(window.Font, c.Font);
    EXPECT_EQ(menu.Checked(TMenuItem::AnalyseChunkData1), c.Analyse);
    EXPECT_EQ(menu.Checked(TMenuItem::BigEndian1), c.BigEndian);
    EXPECT_EQ(menu.Checked(TMenuItem::OddChunkPadding1), c.OddPadding);
    EXPECT_EQ(window.Bounds, c.Bounds);
    EXPECT_EQ(window.State, c.State);
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadSettingsTest,
    ::testing::Values(
        TLoadCase{"empty", "", FULL_HD, "\"Courier New\" 10", true, false, true, {480, 200, 960, 680}, 0},
        TLoadCase{"garbage",
                  "\x01\x02[[[=\xFF\nWidth\n=\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        TLoadCase{"width_without_left",
                  "[Window]\nWidth=1001\n",
                  {{0, 0, 1280, 1024}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {139, 172, 1001, 680},
                  0},
        TLoadCase{"width_not_a_number",
                  "[Window]\nWidth=abc\nHeight=\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        // Wider than the screen's area: shrunk to it, on it.
        TLoadCase{"wider_than_the_screen",
                  "[Window]\nWidth=2000\n",
                  {{0, 0, 1280, 1024}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {0, 172, 1280, 680},
                  0},
        TLoadCase{"booleans",
                  "[General]\nAnalyseChunkData=TRUE\n[ScanOptions]\nBigEndian=yes\nOddChunkPadding=2\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  false,
                  {480, 200, 960, 680},
                  0},
        TLoadCase{"empty_booleans",
                  "[General]\nAnalyseChunkData=\n[ScanOptions]\nBigEndian=1\nOddChunkPadding=\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  false,
                  true,
                  false,
                  {480, 200, 960, 680},
                  0},
        TLoadCase{"empty_font",
                  "[General]\nTreeViewFont=\n",
                  FULL_HD,
                  "",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        TLoadCase{"font_all_in_quotes",
                  "[General]\nTreeViewFont=\"Courier New\"\n",
                  FULL_HD,
                  "Courier New",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        TLoadCase{"negative_left",
                  "[Window]\nLeft=-20\nTop=-5\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {-20, -5, 960, 680},
                  0},
        TLoadCase{"maximised",
                  "[Window]\nState=2\nWidth=800\nHeight=600\nLeft=10\nTop=20\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {10, 20, 800, 600},
                  2},
        TLoadCase{"minimised",
                  "[Window]\nState=1\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  1},
        TLoadCase{"unknown_state",
                  "[Window]\nState=7\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        TLoadCase{"negative_state",
                  "[Window]\nState=-1\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        // A window stored on a monitor that is gone comes back to the middle of the primary one.
        TLoadCase{"off_every_screen",
                  "[Window]\nLeft=5000\nTop=4000\n",
                  FULL_HD,
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {480, 200, 960, 680},
                  0},
        // The frame's top above the screen: its title bar could not be reached.
        TLoadCase{"title_bar_above_the_screen",
                  "[Window]\nLeft=160\nTop=-20\n",
                  {{0, 0, 1280, 720}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {160, 20, 960, 680},
                  0},
        // Taller than the screen: its title bar stays on it, at the screen's top, its bottom edge too.
        TLoadCase{"taller_than_the_screen",
                  "[Window]\nWidth=900\nHeight=800\nLeft=0\nTop=-60\n",
                  {{0, 0, 1280, 720}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {190, 0, 900, 720},
                  0},
        // A screen of 1600 x 1000 at a scale of 2 is 800 x 500 device-independent pixels: the first
        // size, and a frame stored at a scale of 1, take what there is.
        TLoadCase{"first_start_on_a_scaled_screen",
                  "",
                  {{0, 0, 800, 500}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {0, 0, 800, 500},
                  0},
        TLoadCase{"stored_on_a_larger_scale",
                  "[Window]\nWidth=1100\nHeight=700\nLeft=100\nTop=50\n",
                  {{0, 0, 800, 500}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {0, 0, 800, 500},
                  0},
        // Only the edge that does not fit moves; the area leaves out a panel at the screen's top.
        TLoadCase{"only_too_tall_below_a_panel",
                  "[Window]\nWidth=700\nHeight=700\nLeft=50\nTop=40\n",
                  {{0, 28, 800, 472}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {50, 28, 700, 472},
                  0},
        TLoadCase{"title_bar_on_the_screen_below_another",
                  "[Window]\nLeft=100\nTop=1090\n",
                  {{0, 0, 1920, 1080}, {0, 1080, 1920, 1080}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {100, 1090, 960, 680},
                  0},
        TLoadCase{"on_the_second_screen",
                  "[Window]\nLeft=2000\nTop=100\n",
                  {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {2000, 100, 960, 680},
                  0},
        TLoadCase{"off_a_primary_screen_right_of_another",
                  "[Window]\nLeft=-3000\n",
                  {{1280, 0, 1920, 1080}, {0, 0, 1280, 1024}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {1760, 200, 960, 680},
                  0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(SettingsTest, ClosingMaximisedKeepsTheNormalBounds) {
    FDir.WriteText("config.ini", "[Window]\nWidth=800\nHeight=600\nLeft=10\nTop=20\n");
    Restart([this](TFormCommands&) {
        FWindow.State = WINDOW_MAXIMISED;
        FWindow.Bounds = {0, 0, 1920, 1080};
    });
    const std::string saved = SettingsText();
    EXPECT_NE(saved.find("State=2\n"), std::string::npos);
    EXPECT_NE(saved.find("Width=800\nHeight=600\nLeft=10\nTop=20\n"), std::string::npos) << saved;
    Restart();
    EXPECT_EQ(FWindow.State, WINDOW_MAXIMISED);
    EXPECT_EQ(FWindow.Bounds, (TWindowBounds{10, 20, 800, 600}));
}

TEST_F(SettingsTest, ToggledOptionsSurviveARestart) {
    Restart([](TFormCommands& commands) {
        commands.ToggleCheck_Click(TMenuItem::OddChunkPadding1);
        commands.ToggleCheck_Click(TMenuItem::BigEndian1);
        commands.ToggleCheck_Click(TMenuItem::AnalyseChunkData1);
    });
    EXPECT_NE(SettingsText().find("AnalyseChunkData=0\n"), std::string::npos);
    EXPECT_NE(SettingsText().find("BigEndian=1\nOddChunkPadding=0\n"), std::string::npos);
    Restart();
    EXPECT_FALSE(FMenu.Checked(TMenuItem::OddChunkPadding1));
    EXPECT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
    EXPECT_FALSE(FMenu.Checked(TMenuItem::AnalyseChunkData1));
    EXPECT_FALSE(FOddPaddingInScanner);
}

TEST_F(SettingsTest, AHiddenHexPaneAndItsWidthSurviveARestart) {
    Restart([this](TFormCommands&) {
        EXPECT_TRUE(FMenu.Checked(TMenuItem::HexPane1));
        EXPECT_EQ(FWindow.HexWidth, 0);
        FMenu.SetChecked(TMenuItem::HexPane1, false);
        FWindow.HexWidth = 433;
    });
    EXPECT_NE(SettingsText().find("HexPane=0\nHexSplit=433\n"), std::string::npos) << SettingsText();
    Restart();
    EXPECT_FALSE(FMenu.Checked(TMenuItem::HexPane1));
    EXPECT_EQ(FWindow.HexWidth, 433);
    // A width that makes no sense gives the default: as wide as the rows need.
    FDir.WriteText("config.ini", "[General]\nHexSplit=-5\n");
    Restart([this](TFormCommands&) { EXPECT_EQ(FWindow.HexWidth, 0); });
}

TEST_F(SettingsTest, AMovedWindowAndAChosenFontAreSaved) {
    Restart([this](TFormCommands& commands) {
        FWindow.Bounds = {-40, 30, 700, 500};
        FFontDialog.Answer = "\"DejaVu Sans Mono\" 12 b";
        commands.TreeFont_Click();
    });
    EXPECT_EQ(FFontDialog.Offered, std::vector<std::string>{"\"Courier New\" 10"});
    Restart();
    EXPECT_EQ(FWindow.Bounds, (TWindowBounds{-40, 30, 700, 500}));
    EXPECT_EQ(FWindow.Font, "\"DejaVu Sans Mono\" 12 b");
}

TEST_F(SettingsTest, ACancelledFontDialogKeepsTheFont) {
    Restart([this](TFormCommands& commands) {
        FFontDialog.Answer.reset();
        commands.TreeFont_Click();
        EXPECT_EQ(FWindow.Font, "\"Courier New\" 10");
    });
    EXPECT_EQ(FFontDialog.Offered.size(), 1u);
}

TEST_F(SettingsTest, AFileThatCannotBeWrittenDoesNotStopTheClose) {
    // A regular file where the settings' directory should be: nothing can be created below it.
    FDir.WriteText("blocker", "x");
    TWindowServices services = Services();
    services.SettingsFile = FDir.File("blocker") + "/config.ini";
    TFormCommands commands(Form(), FTree, FStatus, FMenu, services);
    commands.FormCreate({"chunkwell"});
    testing::internal::CaptureStderr();
    EXPECT_TRUE(commands.FormCloseQuery());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadAllText(FDir.File("blocker")), "x");
    EXPECT_TRUE(FMessages.empty());
    // Silent in the window, but one line on standard error names the file and the reason.
    EXPECT_EQ(LineCount(said), 1u) << said;
    EXPECT_NE(said.find(services.SettingsFile + ": "), std::string::npos) << said;
    EXPECT_NE(said.find("Not a directory"), std::string::npos) << said;
    MainWindowHandle = 0;
}

TEST_F(SettingsTest, AboutShowsTheProgramsBox) {
    Commands().About_Click();
    ASSERT_EQ(FAboutBox.Shown.size(), 1u);
    EXPECT_EQ(FAboutBox.Shown[0].first, 0x0D0202u);
    EXPECT_EQ(FAboutBox.Shown[0].second, "Chunkwell");
}

// Writing the keys one by one, as a close once did, and all at once with one replacement of the file
// must leave the same text, whatever the file held before.
TEST(SettingsSave, AllKeysAtOnceWriteWhatKeyByKeyWrites) {
    struct TStartingFile {
        const char* Name;
        const char* Text; // nullptr: no file yet
    };
    const TStartingFile cases[] = {
        {"no file", nullptr},
        {"empty", ""},
        {"other sections and keys",
         "[Other]\nKey=kept\n[General]\nTreeViewFont=\"Arial\" 9\nOwn=mine\n[Window]\nTop=5\n"},
        {"comments and blank lines",
         "; written by hand\n\n[General]\n; the pane\nHexSplit = 12 \n\n; below\n[Window]\nState=2\n"},
        {"a section twice, CRLF", "[window]\r\nWidth=1\r\n[General]\r\n[WINDOW]\r\nLeft=3\r\n"},
        {"a longer list of recent files", "[RecentFiles]\nFile1=/a.wav\nFile2=/b.wav\nFile3=/c.wav\n"},
    };
    std::vector<std::string> log;
    FakeWindow window(log);
    window.Font = "\"DejaVu Sans\" 11 b";
    window.Bounds = {10, 20, 800, 600};
    window.HexWidth = 300;
    TMenuState menu;
    menu.SetChecked(TMenuItem::LenientSizes1, true);
    TRecentFiles recent;
    recent.Add("/music/one & two.wav");
    for (const TStartingFile& c : cases) {
        TTempDir keyByKey;
        TTempDir atOnce;
        if (c.Text) {
            keyByKey.WriteText("config.ini", c.Text);
            atOnce.WriteText("config.ini", c.Text);
        }
        TRenameCounter keyByKeyRenames(keyByKey.Path());
        {
            TKsIni ini(keyByKey.File("config.ini"), TIniWrites::AtOnce);
            SaveSettings(ini, window, menu);
            recent.Save(ini);
        }
        EXPECT_GT(keyByKeyRenames.Count(), 1) << c.Name << ": one replacement per key";
        TRenameCounter renames(atOnce.Path());
        {
            TKsIni ini(atOnce.File("config.ini"), TIniWrites::OnFlush);
            SaveSettings(ini, window, menu);
            recent.Save(ini);
            EXPECT_TRUE(ini.Flush()) << c.Name;
        }
        EXPECT_EQ(ReadAllText(atOnce.File("config.ini")), ReadAllText(keyByKey.File("config.ini"))) << c.Name;
        EXPECT_EQ(renames.Count(), 1) << c.Name;
    }
}

// In a folder others may write to, a link planted as config.ini or config.ini.lock must leave the file
// it names as it was: config.ini's reads as no settings and is replaced by a file of its own; the lock's
// keeps the settings from being saved.
TEST_F(SettingsTest, APlantedLinkIsNeverFollowed) {
    struct TPlantedCase {
        const char* Planted;
        bool Saved;
    };
    for (const TPlantedCase c : {TPlantedCase{"config.ini", true}, TPlantedCase{"config.ini.lock", false}}) {
        TTempDir elsewhere;
        const std::string victimText = "; another's file\n[Window]\nWidth=1234\n";
        const std::string victim = elsewhere.WriteText("victim.ini", victimText);
        std::filesystem::remove(FDir.File("config.ini"));
        ASSERT_EQ(symlink(victim.c_str(), FDir.File(c.Planted).c_str()), 0);
        testing::internal::CaptureStderr();
        Restart();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(FWindow.Bounds.Width, 960) << c.Planted << ": the settings were read through the link";
        EXPECT_EQ(ReadAllText(victim), victimText) << c.Planted;
        EXPECT_EQ(std::filesystem::is_regular_file(std::filesystem::symlink_status(FDir.File("config.ini"))),
                  c.Saved)
            << c.Planted;
        EXPECT_EQ(LineCount(said), c.Saved ? 0u : 1u) << c.Planted << ": " << said;
        if (c.Saved) {
            EXPECT_NE(SettingsText().find("Width=960\n"), std::string::npos) << c.Planted;
        }
        std::filesystem::remove(FDir.File(c.Planted));
    }
    EXPECT_TRUE(FMessages.empty());
}

// Another user's window holding the lock when this one closes: the close waits its bounded time, then
// leaves the settings as they were, silent in the window and with a line on standard error.
TEST_F(SettingsTest, ALockHeldElsewhereSkipsTheSaveWithoutHanging) {
    const std::string before = "[Window]\nWidth=800\n";
    FDir.WriteText("config.ini", before);
    const int held = open(FDir.File("config.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    testing::internal::CaptureStderr();
    Restart([this](TFormCommands&) { FWindow.Bounds.Width = 700; });
    const std::string said = testing::internal::GetCapturedStderr();
    close(held);
    EXPECT_EQ(SettingsText(), before);
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(LineCount(said), 1u) << said;
    EXPECT_NE(said.find(FDir.File("config.ini") + ": "), std::string::npos) << said;
    EXPECT_NE(said.find("locked by another writer"), std::string::npos) << said;
}

// A save cut short (a crash, a power cut) leaves its temporary file beside config.ini: the next start
// removes it, and nothing else.
TEST_F(SettingsTest, AStartRemovesTheFilesOfAnInterruptedSave) {
    const std::string victimText = "keep\n";
    const std::string victim = FDir.WriteText("victim", victimText);
    const std::vector<std::string> leftovers = {".config.ini.a1B2c3", ".config.ini.ZZZZZZ"};
    for (const std::string& name : leftovers)
        FDir.WriteText(name, "[Window]\nWidth=1\n");
    const std::vector<std::string> kept = {"config.ini.a1B2c3", ".config.ini.a1B2c", ".config.ini.a1B2c3d",
                                           ".config.ini.a1B-c3", ".RiffDef.ini.a1B2c3"};
    for (const std::string& name : kept)
        FDir.WriteText(name, "x");
    ASSERT_EQ(symlink(victim.c_str(), FDir.File(".config.ini.L1nk00").c_str()), 0);
    ASSERT_TRUE(std::filesystem::create_directory(FDir.File(".config.ini.D1r000")));
    // Another user's file under our name is not ours to remove; only root can make one here.
    const bool others = geteuid() == 0;
    if (others) {
        FDir.WriteText(".config.ini.0ther0", "x");
        ASSERT_EQ(chown(FDir.File(".config.ini.0ther0").c_str(), 4242, 4242), 0);
    }
    Restart();
    for (const std::string& name : leftovers)
        EXPECT_FALSE(std::filesystem::exists(FDir.File(name))) << name;
    for (const std::string& name : kept)
        EXPECT_EQ(ReadAllText(FDir.File(name)), "x") << name;
    EXPECT_TRUE(std::filesystem::is_symlink(FDir.File(".config.ini.L1nk00")));
    EXPECT_EQ(ReadAllText(victim), victimText);
    EXPECT_TRUE(std::filesystem::is_directory(FDir.File(".config.ini.D1r000")));
    if (others) {
        EXPECT_TRUE(std::filesystem::exists(FDir.File(".config.ini.0ther0")));
    }
    EXPECT_FALSE(std::filesystem::exists(FDir.File("config.ini.lock")));
}

// The temporary file of a save under way in another window, which holds the lock, is not a leftover.
TEST_F(SettingsTest, AStartLeavesTheFileOfASaveUnderWay) {
    const std::string temporary = FDir.WriteText(".config.ini.a1B2c3", "[Window]\nWidth=1\n");
    const int held = open(FDir.File("config.ini.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    LoadSettings(FDir.File("config.ini"), FWindow, FMenu);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    // That window's save ended without a rename of its own: the next start removes the file.
    std::filesystem::remove(FDir.File("config.ini.lock"));
    close(held);
    LoadSettings(FDir.File("config.ini"), FWindow, FMenu);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

// The folders a program runs from, made in a temporary directory: a build tree and a portable copy with
// their data files beside the executable, an installed program with them in a share folder it may write
// to, and a portable copy in a folder it may not write to.
struct TLocationCase {
    const char* Name;
    const char* ExecutableDir; // "" when it could not be found
    const char* DataDir;
    bool BesideWhereWritable; // else in the user's configuration directory
};

class SettingsLocationTest : public ::testing::TestWithParam<TLocationCase> {};

TEST_P(SettingsLocationTest, BesideTheExecutableOnlyWithItsDataFilesThere) {
    const TLocationCase& c = GetParam();
    TTempDir root;
    for (const char* folder : {"build/bin", "prefix/bin", "prefix/share/chunkwell", "read-only"})
        std::filesystem::create_directories(root.File(folder));
    for (const char* data :
         {"build/bin/RiffDef.ini", "prefix/share/chunkwell/RiffDef.ini", "read-only/RiffDef.ini"})
        root.WriteText(data, "");
    chmod(root.File("read-only").c_str(), 0555);
    const auto inRoot = [&](const char* dir) { return *dir ? root.File(dir) + "/" : std::string(); };
    const std::string executableDir = inRoot(c.ExecutableDir);
    // Root may write to a read-only folder, so there it counts as one that may be written.
    const bool writable = !executableDir.empty() && access(executableDir.c_str(), W_OK) == 0;
    const std::string userDir = "/home/u/.config/Chunkwell/";
    EXPECT_EQ(SettingsFileIn(executableDir, inRoot(c.DataDir), userDir),
              (c.BesideWhereWritable && writable ? executableDir : userDir) + "config.ini");
    chmod(root.File("read-only").c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SettingsLocationTest,
    ::testing::Values(TLocationCase{"build_tree", "build/bin", "build/bin", true},
                      TLocationCase{"same_folder_named_otherwise", "build/bin", "build/../build/bin/.", true},
                      TLocationCase{"installed_with_a_writable_share_folder", "prefix/bin",
                                    "prefix/bin/../share/chunkwell", false},
                      TLocationCase{"data_files_elsewhere_than_the_ones_beside", "build/bin",
                                    "prefix/share/chunkwell", false},
                      TLocationCase{"no_data_files_beside", "prefix/bin", "prefix/bin", false},
                      TLocationCase{"executable_not_found", "", "", false},
                      TLocationCase{"portable_in_a_read_only_folder", "read-only", "read-only", true}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
