#include "KsRangeCompare.h"

#include "KsDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The distance from At to the next byte of data (not of a hole) at or after it; Limit when the hole
// reaches Limit or the file's end, or 0 when the system cannot tell holes apart.
std::uint64_t HoleAhead(int fd, std::uint64_t at, std::uint64_t limit) {
    const off_t data = lseek(fd, static_cast<off_t>(at), SEEK_DATA);
    if (data < 0)
        return errno == ENXIO ? limit : 0;
    return std::min(limit, static_cast<std::uint64_t>(data) - at);
}

} // namespace

bool SameBytes(const std::string& first, std::uint64_t firstAt, const std::string& second,
               std::uint64_t secondAt, std::uint64_t length) {
    const TDescriptor a(open(first.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    const TDescriptor b(open(second.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (a.Get() < 0 || b.Get() < 0)
        return false;
    struct stat aInfo {};
    struct stat bInfo {};
    if (fstat(a.Get(), &aInfo) != 0 || fstat(b.Get(), &bInfo) != 0 ||
        static_cast<std::uint64_t>(aInfo.st_size) < firstAt + length ||
        static_cast<std::uint64_t>(bInfo.st_size) < secondAt + length)
        return false;
    std::vector<std::uint8_t> aBytes(COPY_BLOCK);
    std::vector<std::uint8_t> bBytes(COPY_BLOCK);
    for (std::uint64_t done = 0; done < length;) {
        const std::uint64_t left = length - done;
        // Both read as zeros up to the nearer of their next data.
        const std::uint64_t zeros =
            std::min(HoleAhead(a.Get(), firstAt + done, left), HoleAhead(b.Get(), secondAt + done, left));
        if (zeros > 0) {
            done += zeros;
            continue;
        }
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(left, COPY_BLOCK));
        if (ReadAllAt(a.Get(), aBytes.data(), count, static_cast<off_t>(firstAt + done)) != 0 ||
            ReadAllAt(b.Get(), bBytes.data(), count, static_cast<off_t>(secondAt + done)) != 0 ||
            !std::equal(aBytes.begin(), aBytes.begin() + static_cast<std::ptrdiff_t>(count), bBytes.begin()))
            return false;
        done += count;
    }
    return true;
}
