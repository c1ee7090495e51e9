#include "KsInterruptedWrites.h"

#include "KsFileLock.h"
#include "KsFileReplace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// The paths beside Target whose names could be those of temporary files of its writes.
std::vector<std::string> TemporaryPathsBeside(const std::string& target) {
    std::vector<std::string> paths;
    const std::string folder = FolderOf(target);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return paths;
    while (const dirent* entry = readdir(dir))
        if (IsTemporaryBeside(entry->d_name, target))
            paths.push_back(folder + "/" + entry->d_name);
    closedir(dir);
    return paths;
}

} // namespace

std::size_t RemoveInterruptedWrites(const std::string& target) {
    const std::vector<std::string> paths = TemporaryPathsBeside(target);
    // Most starts find none, and then leave not even a lock file behind for a moment.
    if (paths.empty())
        return 0;
    const TWriteLock lock(target, std::chrono::milliseconds(0));
    if (!lock.Held())
        return 0;
    std::size_t removed = 0;
    for (const std::string& path : paths) {
        // lstat, so that a link is taken for what it is; unlink removes a name, never what a link leads to.
        struct stat info {};
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == geteuid() &&
            unlink(path.c_str()) == 0)
            ++removed;
    }
    return removed;
}
