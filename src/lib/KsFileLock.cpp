#include "KsFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr std::chrono::milliseconds POLL{10};

// Whether the descriptor's file is still the one under the name: a holder removes the file before it
// lets go, so a waiter may get the lock on a file nobody else will look at again.
bool StillNamed(int fd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return fstat(fd, &held) == 0 && lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
}

// Why Name could not be opened or locked, from the errno of the call that failed.
std::string LockFailureText(const char* doing, const std::string& name, int error) {
    std::string text(doing);
    text.append(" ").append(name).append(": ").append(std::generic_category().message(error));
    return text;
}

} // namespace

TWriteLock::TWriteLock(const std::string& target, std::chrono::milliseconds wait) : FName(target + ".lock") {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        int fd = open(FName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        // A lock file of another user; a descriptor only for reading serves flock() as well.
        if (fd < 0 && errno == EACCES)
            fd = open(FName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            const int error = errno;
            FFailure =
                error == ELOOP ? FName + " is a symbolic link" : LockFailureText("cannot open", FName, error);
            return;
        }
        bool locked = false;
        int error = 0;
        while (!(locked = flock(fd, LOCK_EX | LOCK_NB) == 0)) {
            error = errno;
            if ((error != EWOULDBLOCK && error != EINTR) || std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(POLL);
        }
        if (locked && StillNamed(fd, FName)) {
            FFd = fd;
            return;
        }
        close(fd);
        if (!locked && error != EWOULDBLOCK && error != EINTR) {
            FFailure = LockFailureText("cannot lock", FName, error);
            return;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            FFailure = FName + " stayed locked by another writer for " + std::to_string(wait.count()) + " ms";
            return;
        }
    }
}

TWriteLock::~TWriteLock() {
    if (FFd < 0)
        return;
    // Removed while still held, so that no writer can take a lock on it that another writer, coming
    // later and creating the file anew, would not see.
    unlink(FName.c_str());
    close(FFd);
}
