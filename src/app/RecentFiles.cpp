/*
 * Keeps a list of paths without repeats, newest at the front, and carries it to and from numbered
 * keys of an INI section. Load and Save agree on those keys through RecentFileKey, and
 * RecentFileCaption turns the same zero-based index into a menu line. Add stores the string
 * exactly as given, so two spellings of one file count as one entry only if both went through
 * RememberedPath first.
 */
#include "RecentFiles.h"

#include "KsIni.h"

#include <algorithm>
#include <filesystem>

void TRecentFiles::Add(const std::string& path) {
    if (path.empty() || path.find_first_of("\r\n") != std::string::npos)
        return;
    // Erasing before the insert keeps a listed path from counting twice against the limit: with 8
    // entries, adding the fifth again leaves 8 and drops none.
    Remove(path);
    FPaths.insert(FPaths.begin(), path);
    if (FPaths.size() > RECENT_FILES_LIMIT)
        FPaths.resize(RECENT_FILES_LIMIT);
}

void TRecentFiles::Remove(const std::string& path) {
    std::erase(FPaths, path);
}

void TRecentFiles::Load(const std::string& settingsFile) {
    const TKsIni ini(settingsFile);
    std::vector<std::string> stored;
    for (std::size_t i = 0; i < RECENT_FILES_LIMIT; ++i) {
        std::string path = ini.ReadString(RECENT_FILES_SECTION, RecentFileKey(i), "");
        // A hand-edited file may have gaps or repeats; the list keeps its order without them.
        if (!path.empty() && std::find(stored.begin(), stored.end(), path) == stored.end())
            stored.push_back(std::move(path));
    }
    FPaths = std::move(stored);
}

void TRecentFiles::Save(TKsIni& ini) const {
    for (std::size_t i = 0; i < FPaths.size(); ++i)
        ini.WriteString(RECENT_FILES_SECTION, RecentFileKey(i), FPaths[i]);
    // Only keys that hold a path are emptied, so that a run that never opened a file adds no section.
    for (std::size_t i = FPaths.size(); i < RECENT_FILES_LIMIT; ++i)
        if (!ini.ReadString(RECENT_FILES_SECTION, RecentFileKey(i), "").empty())
            ini.WriteString(RECENT_FILES_SECTION, RecentFileKey(i), "");
}

std::string RecentFileKey(std::size_t index) {
    return "File" + std::to_string(index + 1);
}

std::string RecentFileCaption(std::size_t index, const std::string& path) {
    std::string caption = "&";
    caption += std::to_string(index + 1);
    caption += ' ';
    for (const char c : path) {
        if (c == '&')
            caption += '&';
        caption += c;
    }
    return caption;
}

std::string RememberedPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error || path.empty())
        return path;
    std::filesystem::path result = absolute.root_path();
    // A trailing separator shows up as an empty last step, so "/a/./b//c/" becomes "/a/b/c".
    for (const std::filesystem::path& step : absolute.relative_path())
        if (!step.empty() && step != ".")
            result /= step;
    return result.string();
}
