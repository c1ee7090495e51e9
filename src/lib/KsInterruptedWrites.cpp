#include "KsInterruptedWrites.h"

#include "KsFileLock.h"
#include "KsFileReplace.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <vector>

namespace {

// Read by a signal handler: a fixed buffer, and a flag that is only set while the buffer holds a name.
char PendingPath[PATH_MAX];
std::atomic<bool> PathPending{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void RemovePendingAndStop(int signal) {
    if (PathPending.load())
        unlink(PendingPath);
    // Back to the default: the signal, blocked until the handler returns, then ends the program as it
    // would have without the handler.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(signal, &standard, nullptr);
    raise(signal);
}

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

void NotePendingTemporary(const std::string& path) {
    PathPending.store(false);
    if (path.size() >= sizeof(PendingPath))
        return;
    std::memcpy(PendingPath, path.c_str(), path.size() + 1);
    PathPending.store(true);
}

void ForgetPendingTemporary(const std::string& path) {
    if (PathPending.load() && path == PendingPath)
        PathPending.store(false);
}

void RemoveTemporaryOnSignals() {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = RemovePendingAndStop;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}
