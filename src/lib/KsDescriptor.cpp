/*
 * Keeps a temporary file's name noted as pending for as long as the file is to be removed, and
 * moves whole blocks to and from a descriptor at given offsets.
 */
#include "KsDescriptor.h"

#include "KsInterruptedWrites.h"

#include <cerrno>

TTemporary::TTemporary(std::string name) : FName(std::move(name)) {
    NotePendingTemporary(FName);
}

TTemporary::~TTemporary() {
    if (FKept)
        return;
    // Removed first and forgotten after: a signal between the two still finds the name noted.
    unlink(FName.c_str());
    ForgetPendingTemporary(FName);
}

void TTemporary::Keep() {
    FKept = true;
    ForgetPendingTemporary(FName);
}

int WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        // The system may take fewer bytes than asked, so the loop goes on with the rest.
        const ssize_t put = pwrite(fd, bytes, count, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return put < 0 ? errno : EIO;
        bytes += put;
        count -= static_cast<std::size_t>(put);
        offset += put;
    }
    return 0;
}

int ReadAllAt(int fd, std::uint8_t* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        const ssize_t got = pread(fd, bytes, count, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got < 0 ? errno : EIO;
        bytes += got;
        count -= static_cast<std::size_t>(got);
        offset += got;
    }
    return 0;
}
