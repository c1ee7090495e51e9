// A lock that keeps the other writers of a file out while one replaces it: shared by every writer of
// the settings file, in this process and in others.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

// Keeps the other writers of a file out, in this process and in others, for as long as it lives. The
// lock is on a file beside it, since each write replaces the file itself by a rename: a lock on the old
// inode would not stop a writer that opened the new one. flock() rather than fcntl() locks, which
// belong to the whole process, so would not keep out another thread, and are dropped when any
// descriptor of the file in the process is closed.
//
// The lock file lives only while a writer holds it: the holder removes it before letting go, and a
// writer that got the lock on a file no longer under the name tries again. A symbolic link under the
// name is never followed, so a link planted there cannot have a file created or truncated elsewhere.
class TWriteLock {
public:
    static constexpr std::chrono::milliseconds DEFAULT_WAIT{5000};

    // Waits at most Wait for the lock on "<Target>.lock", creating it readable and writable by the
    // owner only; not held when the wait ran out or the file cannot be had. A zero Wait tries once.
    explicit TWriteLock(const std::string& target, std::chrono::milliseconds wait = DEFAULT_WAIT);
    ~TWriteLock();
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

    [[nodiscard]] bool Held() const { return FFd >= 0; }
    // Why the lock is not held, in words for a message ("another writer held it for 5000 ms"); empty
    // while it is held.
    [[nodiscard]] const std::string& Failure() const { return FFailure; }

private:
    std::string FName;
    int FFd = -1;
    std::string FFailure;
};
