/*
 * Turns operands into a flat list of entries, each with an empty Error or the reason it cannot be
 * checked. ListBatchFiles passes the operands in turn to one TFolderWalk, which appends to the
 * caller's vector; AddFolder calls itself for sub-folders when the walk is recursive. One FVisited
 * set serves all operands, so a folder met under two of them is listed at the first. A path that
 * cannot be read becomes an entry and does not stop the walk.
 */
#include "BatchFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <utility>

namespace {

std::string CannotOpen(int error) {
    return std::string("cannot open: ") + std::strerror(error);
}

class TFolderWalk {
public:
    TFolderWalk(bool recursive, std::vector<TBatchEntry>& entries)
        : FRecursive(recursive), FEntries(entries) {}

    void AddOperand(const std::string& operand) {
        struct stat info {};
        if (stat(operand.c_str(), &info) != 0)
            FEntries.push_back({operand, true, CannotOpen(errno)});
        else if (S_ISDIR(info.st_mode))
            AddFolder(operand, info);
        else
            FEntries.push_back({operand, true, S_ISREG(info.st_mode) ? std::string() : NOT_REGULAR});
    }

private:
    static constexpr char NOT_REGULAR[] = "not a regular file";

    struct TNamed {
        std::string Name;
        struct stat Info;
        int StatError; // 0 when Info holds what the entry leads to
    };

    void AddFolder(const std::string& path, const struct stat& info) {
        // The folder is marked before its entries are read, so a link back to a folder above ends
        // here instead of recursing without end.
        if (!FVisited.insert({info.st_dev, info.st_ino}).second)
            return;
        std::vector<TNamed> named;
        if (const std::optional<std::string> error = ReadFolder(path, named)) {
            FEntries.push_back({path, false, *error});
            return;
        }
        // Names compare as unsigned bytes, so "B.wav" comes before "a.wav".
        std::sort(named.begin(), named.end(),
                  [](const TNamed& a, const TNamed& b) { return a.Name < b.Name; });
        // The path is not empty here, since stat has succeeded on it; "/" stays as it is and
        // "music" becomes "music/".
        const std::string prefix = path.back() == '/' ? path : path + '/';
        for (const TNamed& entry : named) {
            const std::string entryPath = prefix + entry.Name;
            if (entry.StatError != 0)
                FEntries.push_back({entryPath, false, CannotOpen(entry.StatError)});
            else if (S_ISDIR(entry.Info.st_mode)) {
                if (FRecursive)
                    AddFolder(entryPath, entry.Info);
            } else
                FEntries.push_back(
                    {entryPath, false, S_ISREG(entry.Info.st_mode) ? std::string() : NOT_REGULAR});
        }
    }

    // The folder's entries with what they lead to, the folder closed again before any is descended into,
    // so that a deep tree does not hold a descriptor per level.
    static std::optional<std::string> ReadFolder(const std::string& path, std::vector<TNamed>& named) {
        DIR* folder = opendir(path.c_str());
        if (folder == nullptr)
            return std::string("cannot list the folder: ") + std::strerror(errno);
        const int handle = dirfd(folder);
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it must be zero before each call.
        errno = 0;
        while (const dirent* entry = readdir(folder)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            TNamed found{entry->d_name, {}, 0};
            // With flags 0 links are followed, so a link to a folder counts as a folder and a
            // dangling one sets StatError.
            if (fstatat(handle, entry->d_name, &found.Info, 0) != 0)
                found.StatError = errno;
            named.push_back(std::move(found));
            errno = 0;
        }
        // Saved first, as closedir may change errno.
        const int readError = errno;
        closedir(folder);
        if (readError != 0)
            return std::string("cannot list the folder: ") + std::strerror(readError);
        return std::nullopt;
    }

    bool FRecursive;
    std::vector<TBatchEntry>& FEntries;
    std::set<std::pair<dev_t, ino_t>> FVisited;
};

} // namespace

std::vector<TBatchEntry> ListBatchFiles(const std::vector<std::string>& operands, bool recursive) {
    std::vector<TBatchEntry> entries;
    TFolderWalk walk(recursive, entries);
    for (const std::string& operand : operands)
        walk.AddOperand(operand);
    return entries;
}
