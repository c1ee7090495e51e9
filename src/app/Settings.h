// The settings that survive a restart in "config.ini": the tree's font, the options, the hex pane's
// width, and the main window's size, position and state.
#pragma once

#include "Interfaces.h"
#include "KsIni.h"
#include "WindowServices.h"

#include <string>

inline constexpr char SETTINGS_FILE_NAME[] = "config.ini";

// Where the settings live: beside the executable when the data files (RiffDef.ini) are there too, in
// DataDir, and the program may create files there (a build tree or a portable copy); else in the user's
// configuration directory. An installed program, its data in PREFIX/share/chunkwell and its executable
// in PREFIX/bin, never writes into its data folder, even one it may write to. Directories end with a
// separator; an executable directory that could not be found ("") counts as an installed program's.
[[nodiscard]] std::string SettingsFileIn(const std::string& executableDir, const std::string& dataDir,
                                         const std::string& userConfigDir);

// Removes what an interrupted save left beside the file, then reads the settings into the window and
// the menu checks; missing or unreadable values give the defaults, and nothing is reported.
void LoadSettings(const std::string& fileName, IMainWindow& window, IMenu& menu);
// Writes the settings as the window and the menu hold them into Ini (whose folder is made when missing);
// a file that cannot be written is left as it was, and nothing is reported.
void SaveSettings(TKsIni& ini, const IMainWindow& window, const IMenu& menu);
