#include "Settings.h"

#include "CommandTable.h"
#include "KsIni.h"
#include "KsInterruptedWrites.h"
#include "KsPath.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

constexpr char SECTION_GENERAL[] = "General";
constexpr char SECTION_SCAN_OPTIONS[] = "ScanOptions";
constexpr char SECTION_WINDOW[] = "Window";
constexpr char DEFAULT_TREE_FONT[] = "\"Courier New\" 10";
constexpr int DEFAULT_WIDTH = 960;
constexpr int DEFAULT_HEIGHT = 680;
// As wide as a row of the hex pane needs in the tree's font, which the window knows.
constexpr int HEX_PANE_FITS_ITS_ROWS = 0;

// The menu checks kept in the settings file, in the order a save writes them; a key not there leaves
// the check as a first run starts (CommandRow's Checked).
struct TCheckSetting {
    const char* Section;
    const char* Key;
    TMenuItem Item;
};
constexpr TCheckSetting CHECK_SETTINGS[] = {
    {SECTION_GENERAL, "AnalyseChunkData", TMenuItem::AnalyseChunkData1},
    {SECTION_GENERAL, "HexPane", TMenuItem::HexPane1},
    {SECTION_SCAN_OPTIONS, "BigEndian", TMenuItem::BigEndian1},
    {SECTION_SCAN_OPTIONS, "OddChunkPadding", TMenuItem::OddChunkPadding1},
    {SECTION_SCAN_OPTIONS, "LenientSizes", TMenuItem::LenientSizes1},
    {SECTION_SCAN_OPTIONS, "DetectByteOrder", TMenuItem::DetectByteOrder1},
};

// How far above a screen's top a frame may start and keep enough of its title bar to be taken.
constexpr int TITLE_BAR_SLACK = 10;

// The frame's top edge, where the title bar is, lies on the screen: the user can take the window there.
bool TitleBarOn(const TWindowBounds& bounds, const TWindowBounds& screen) {
    return bounds.Top >= screen.Top - TITLE_BAR_SLACK && bounds.Top < screen.Top + screen.Height &&
           bounds.Left < screen.Left + screen.Width && screen.Left < bounds.Left + bounds.Width;
}

// A frame wider or taller than the screen's area (stored on a larger screen, or at a smaller scale)
// would reach past it with its edges out of reach: it is shrunk to the area and placed on it.
TWindowBounds FittedTo(TWindowBounds bounds, const TWindowBounds& screen) {
    if (bounds.Width > screen.Width) {
        bounds.Width = screen.Width;
        bounds.Left = screen.Left;
    }
    if (bounds.Height > screen.Height) {
        bounds.Height = screen.Height;
        bounds.Top = screen.Top;
    }
    return bounds;
}

// A window stored on a monitor that is gone, or with its title bar above a screen's top, would open
// where nobody can see it or take it: it comes back to the middle of the primary screen, its title bar
// on it. Either way it is fitted to the screen it opens on.
TWindowBounds OnAScreen(TWindowBounds bounds, const std::vector<TWindowBounds>& screens) {
    if (screens.empty())
        return bounds;
    for (const TWindowBounds& screen : screens)
        if (TitleBarOn(bounds, screen))
            return FittedTo(bounds, screen);
    const TWindowBounds& primary = screens.front();
    bounds.Left = std::max(primary.Left, primary.Left + (primary.Width - bounds.Width) / 2);
    bounds.Top = std::max(primary.Top, primary.Top + (primary.Height - bounds.Height) / 2);
    return FittedTo(bounds, primary);
}

} // namespace

std::string SettingsFileIn(const std::string& executableDir, const std::string& dataDir,
                           const std::string& userConfigDir) {
    std::error_code error;
    const bool dataBeside = !executableDir.empty() && !dataDir.empty() &&
                            std::filesystem::equivalent(executableDir, dataDir, error) &&
                            IsRegularFile(executableDir + "RiffDef.ini");
    const bool beside = dataBeside && access(executableDir.c_str(), W_OK) == 0;
    return (beside ? executableDir : userConfigDir) + SETTINGS_FILE_NAME;
}

void LoadSettings(const std::string& fileName, IMainWindow& window, IMenu& menu) {
    RemoveInterruptedWrites(fileName);
    const TKsIni ini(fileName);
    window.SetTreeFont(ini.ReadString(SECTION_GENERAL, "TreeViewFont", DEFAULT_TREE_FONT));
    for (const TCheckSetting& check : CHECK_SETTINGS)
        menu.SetChecked(check.Item, ini.ReadBool(check.Section, check.Key, CommandRow(check.Item).Checked));
    const int hexWidth = ini.ReadInteger(SECTION_GENERAL, "HexSplit", HEX_PANE_FITS_ITS_ROWS);
    window.SetHexPaneWidth(hexWidth > 0 ? hexWidth : HEX_PANE_FITS_ITS_ROWS);

    const std::vector<TWindowBounds> screens = window.Screens();
    const TWindowBounds primary = screens.empty() ? TWindowBounds{} : screens.front();
    TWindowBounds bounds;
    bounds.Width = ini.ReadInteger(SECTION_WINDOW, "Width", DEFAULT_WIDTH);
    bounds.Height = ini.ReadInteger(SECTION_WINDOW, "Height", DEFAULT_HEIGHT);
    bounds.Left = ini.ReadInteger(SECTION_WINDOW, "Left", primary.Left + (primary.Width - bounds.Width) / 2);
    bounds.Top = ini.ReadInteger(SECTION_WINDOW, "Top", primary.Top + (primary.Height - bounds.Height) / 2);
    window.SetNormalBounds(OnAScreen(bounds, screens));

    const int state = ini.ReadInteger(SECTION_WINDOW, "State", WINDOW_NORMAL);
    window.SetWindowState(state == WINDOW_MINIMISED || state == WINDOW_MAXIMISED ? state : WINDOW_NORMAL);
}

void SaveSettings(TKsIni& ini, const IMainWindow& window, const IMenu& menu) {
    // The user's configuration directory may not exist before the first save.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(ini.FileName()).parent_path(), ignored);
    ini.WriteString(SECTION_GENERAL, "TreeViewFont", window.TreeFont());
    for (const TCheckSetting& check : CHECK_SETTINGS)
        ini.WriteBool(check.Section, check.Key, menu.Checked(check.Item));
    // After the checks, it still lands in General beside them: a key missing from its section is added
    // at that section's end.
    ini.WriteInteger(SECTION_GENERAL, "HexSplit", window.HexPaneWidth());
    const int state = window.WindowState();
    ini.WriteInteger(SECTION_WINDOW, "State", state);
    // While minimised or maximised the bounds on show are not the ones to come back to.
    if (state != WINDOW_NORMAL)
        return;
    const TWindowBounds bounds = window.NormalBounds();
    ini.WriteInteger(SECTION_WINDOW, "Width", bounds.Width);
    ini.WriteInteger(SECTION_WINDOW, "Height", bounds.Height);
    ini.WriteInteger(SECTION_WINDOW, "Left", bounds.Left);
    ini.WriteInteger(SECTION_WINDOW, "Top", bounds.Top);
}
