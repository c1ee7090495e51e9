// The settings in config.ini: what a first run writes, how each stored value reads back, the window
// bounds kept while maximised, options surviving a restart, and where the file lives.
#include "Settings.h"
#include "CommandsFixture.h"
#include "KsPath.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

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
    Restart();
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
        TLoadCase{"wider_than_the_screen",
                  "[Window]\nWidth=2000\n",
                  {{0, 0, 1280, 1024}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {-360, 172, 2000, 680},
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
        // Larger than the screen: its title bar stays on it, at the screen's top.
        TLoadCase{"taller_than_the_screen",
                  "[Window]\nWidth=900\nHeight=800\nLeft=0\nTop=-60\n",
                  {{0, 0, 1280, 720}},
                  "\"Courier New\" 10",
                  true,
                  false,
                  true,
                  {190, 0, 900, 800},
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
    EXPECT_TRUE(commands.FormCloseQuery());
    EXPECT_EQ(ReadAllText(FDir.File("blocker")), "x");
    EXPECT_TRUE(FMessages.empty());
    MainWindowHandle = 0;
}

TEST_F(SettingsTest, AboutShowsTheProgramsBox) {
    Commands().About_Click();
    ASSERT_EQ(FAboutBox.Shown.size(), 1u);
    EXPECT_EQ(FAboutBox.Shown[0].first, 0x0D0202u);
    EXPECT_EQ(FAboutBox.Shown[0].second, "Chunkwell");
}

TEST(SettingsLocation, BesideAPortableProgramElseInTheUsersConfiguration) {
    EXPECT_EQ(SettingsFileIn("/opt/cw/", true, "/home/u/.config/Chunkwell/"), "/opt/cw/config.ini");
    EXPECT_EQ(SettingsFileIn("/usr/bin/", false, "/home/u/.config/Chunkwell/"),
              "/home/u/.config/Chunkwell/config.ini");

    TTempDir dir;
    const std::string path = dir.Path() + "/";
    EXPECT_FALSE(IsPortableDir(path)); // no data files: an installed program's bin directory
    dir.WriteText("RiffDef.ini", "");
    chmod(dir.Path().c_str(), 0555);
    const bool writable = access(dir.Path().c_str(), W_OK) == 0; // root writes anyway
    EXPECT_EQ(IsPortableDir(path), writable);
    chmod(dir.Path().c_str(), 0755);
    EXPECT_TRUE(IsPortableDir(path));
    EXPECT_FALSE(IsPortableDir(""));
}

} // namespace
