#include "KsFileLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

TWriteLock::TWriteLock(const std::string& target, mode_t mode) {
    const std::string name = target + ".lock";
    FFd = open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    // A lock file left by another user; a descriptor only for reading serves flock() as well.
    if (FFd < 0 && errno == EACCES)
        FFd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (FFd < 0)
        return;
    while (flock(FFd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            close(FFd);
            FFd = -1;
            return;
        }
    }
}

TWriteLock::~TWriteLock() {
    if (FFd >= 0)
        close(FFd);
}
