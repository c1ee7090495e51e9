// The settings that survive a restart in "config.ini": the tree's font, the options, the hex pane's
// width, and the main window's size, position and state.
#pragma once

#include "Interfaces.h"
#include "KsIni.h"
#include "WindowServices.h"

#include <string>

inline constexpr char SETTINGS_FILE_NAME[] = "config.ini";

// Where the settings live: beside the executable when that directory holds the data files and may be
// written (a build tree or a portable copy), else in the user's configuration directory (an installed
// program). Directories end with a separator.
[[nodiscard]] std::string SettingsFileIn(const std::string& executableDir, bool executableDirUsable,
                                         const std::string& userConfigDir);
// True when Dir holds the program's data files and the program may create files in it.
[[nodiscard]] bool IsPortableDir(const std::string& dir);

// Reads the settings into the window and the menu checks; missing or unreadable values give the
// defaults, and nothing is reported.
void LoadSettings(const std::string& fileName, IMainWindow& window, IMenu& menu);
// Writes the settings as the window and the menu hold them into Ini (whose folder is made when missing);
// a file that cannot be written is left as it was, and nothing is reported.
void SaveSettings(TKsIni& ini, const IMainWindow& window, const IMenu& menu);
