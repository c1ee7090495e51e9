// Owners of what a file replacement opens and makes, so that every way out of it closes the descriptor
// and removes the temporary file it did not rename into place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// A descriptor closed when it goes out of scope.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : FFd(fd) {}
    ~TDescriptor() {
        if (FFd >= 0)
            close(FFd);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    [[nodiscard]] int Get() const { return FFd; }
    // Owns Fd from now on; the one held before is closed.
    void Reset(int fd) {
        if (FFd >= 0)
            close(FFd);
        FFd = fd;
    }
    // Gives the descriptor up to a new owner.
    [[nodiscard]] int Release() { return std::exchange(FFd, -1); }

private:
    int FFd;
};

// The temporary file, removed unless it was renamed into place; noted meanwhile for the signal handlers of
// KsInterruptedWrites.h.
class TTemporary {
public:
    explicit TTemporary(std::string name);
    ~TTemporary();
    TTemporary(const TTemporary&) = delete;
    TTemporary& operator=(const TTemporary&) = delete;
    [[nodiscard]] const std::string& Name() const { return FName; }
    void Keep();

private:
    std::string FName;
    bool FKept = false;
};

// The buffer a copy goes through where the kernel cannot copy the range itself.
inline constexpr std::size_t COPY_BLOCK = 1 << 20;

// Writes all of Count bytes at Offset; the error number, or 0 (EIO for a write that made no progress).
[[nodiscard]] int WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t count, off_t offset);
// Reads Count bytes at Offset; the error number, or 0. Ending before them reads as EIO.
[[nodiscard]] int ReadAllAt(int fd, std::uint8_t* bytes, std::size_t count, off_t offset);
