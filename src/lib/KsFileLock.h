// A lock that keeps the other writers of a file out while one replaces it: shared by every writer of
// the settings file, in this process and in others.
#pragma once

#include <string>
#include <sys/types.h>

// Keeps the other writers of a file out, in this process and in others, for as long as it lives. The
// lock is on a file beside it, since each write replaces the file itself by a rename: a lock on the old
// inode would not stop a writer that opened the new one. flock() rather than fcntl() locks, which
// belong to the whole process, so would not keep out another thread, and are dropped when any
// descriptor of the file in the process is closed.
class TWriteLock {
public:
    // Waits for the lock on "<Target>.lock", creating it with Mode when missing: the file's own mode, so
    // that whoever may not read the file may not hold up its writers either.
    TWriteLock(const std::string& target, mode_t mode);
    ~TWriteLock();
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

    [[nodiscard]] bool Held() const { return FFd >= 0; }

private:
    int FFd = -1;
};
