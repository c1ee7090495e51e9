// The files opened last, most recent first, as the Main menu's Recent Files offers them and as
// "config.ini" keeps them between runs. Paths are bytes: a name that is not UTF-8 is kept as it is.
#pragma once

#include "KsIni.h"

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t RECENT_FILES_LIMIT = 8;
inline constexpr char RECENT_FILES_SECTION[] = "RecentFiles";

class TRecentFiles {
public:
    // Puts Path first. The same path further down moves up instead of showing twice; beyond the limit
    // the oldest drops off. An empty path, or one with a line break (which no INI line can hold), is
    // not remembered.
    void Add(const std::string& path);
    void Remove(const std::string& path);
    [[nodiscard]] const std::vector<std::string>& Paths() const { return FPaths; }

    // Replaces the list with the one in the settings file ("File1" the most recent); a missing file or
    // section gives an empty list.
    void Load(const std::string& settingsFile);
    // Writes the list as "File1" to "FileN" and empties the keys after it that still hold a path, so
    // that a list grown shorter reads back as it is. A file that cannot be written is left as it was.
    void Save(TKsIni& settings) const;

private:
    std::vector<std::string> FPaths;
};

// The key of the entry at Index (from 0).
[[nodiscard]] std::string RecentFileKey(std::size_t index);
// The menu text of the entry at Index (from 0): its number as the accelerator, then the path with every
// '&' doubled, so that a name with one shows it instead of taking it as an accelerator.
[[nodiscard]] std::string RecentFileCaption(std::size_t index, const std::string& path);
// Path made absolute against the current directory, its "." steps and doubled separators dropped, so
// that an entry opens the same file from wherever the program is started next. Nothing is resolved:
// symbolic links and ".." stay as the user named them.
[[nodiscard]] std::string RememberedPath(const std::string& path);
