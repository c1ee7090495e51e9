#include "KsFile.h"

#include "KsBytes.h"
#include "KsPath.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t READ_AHEAD = 64 * 1024;

std::uint64_t SizeOfHandle(int handle) {
    struct stat info {};
    if (fstat(handle, &info) != 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

void ApplyPatches(const TBinaryFile& f, std::uint64_t position, std::uint8_t* bytes, std::size_t count) {
    if (!f.FPatches)
        return;
    for (const TBytePatch& patch : *f.FPatches) {
        const std::uint64_t from = std::max(position, patch.Offset);
        const std::uint64_t to = std::min(position + count, patch.Offset + patch.Bytes.size());
        if (from < to)
            std::memcpy(bytes + (from - position), patch.Bytes.data() + (from - patch.Offset), to - from);
    }
}

// Fills the read-ahead window so that it starts at Position. False when nothing could be read.
bool FillBuffer(TBinaryFile& f, std::uint64_t position) {
    if (!f.FBuffer)
        f.FBuffer = std::make_unique<std::uint8_t[]>(READ_AHEAD);
    f.FBufferStart = position;
    f.FBufferLength = 0;
    for (;;) {
        const ssize_t got = pread(f.FHandle, f.FBuffer.get(), READ_AHEAD, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        f.FBufferLength = static_cast<std::size_t>(got);
        ApplyPatches(f, position, f.FBuffer.get(), f.FBufferLength);
        return true;
    }
}

void DropBuffer(TBinaryFile& f) {
    f.FBufferLength = 0;
}

void AdvanceWithinFile(TBinaryFile& f, std::uint64_t by) {
    const std::uint64_t target = f.FPosition + by;
    // Bytes the read-ahead window holds exist: the common case needs no question to the system.
    if (f.FBufferLength != 0 && target >= f.FBufferStart && target <= f.FBufferStart + f.FBufferLength) {
        f.FPosition = std::max(f.FPosition, target);
        return;
    }
    const std::uint64_t size = BinaryFileSize(f);
    f.FPosition = std::max(f.FPosition, std::min(target, size));
}

} // namespace

TBinaryFile::~TBinaryFile() {
    CloseBinaryFile(*this);
}

bool OpenBinaryFile(const std::string& fileName, TBinaryFile& f, std::uint8_t mode) {
    if (!IsRegularFile(fileName))
        return false;
    const int access = mode & 3;
    const int flags = access == 0 ? O_RDONLY : access == 1 ? O_WRONLY : O_RDWR;
    // Non-blocking so that a FIFO named by mistake cannot hang the program in open().
    int handle;
    do
        handle = open(fileName.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return false;
    CloseBinaryFile(f);
    f.FHandle = handle;
    f.FFileName = fileName;
    f.FCanRead = access != 1;
    f.FCanWrite = access != 0;
    f.FPosition = 0;
    DropBuffer(f);
    return true;
}

void SeekBinaryFile(TBinaryFile& f, std::uint64_t position) {
    f.FPosition = position;
}

std::uint64_t BinaryFileSize(TBinaryFile& f) {
    return f.FHandle < 0 ? 0 : SizeOfHandle(f.FHandle);
}

std::uint64_t NextDataAt(const TBinaryFile& f, std::uint64_t at, std::uint64_t end) {
    if (f.FHandle < 0 || at >= end)
        return std::min(at, end);
    std::uint64_t data = at;
    const off_t found = lseek(f.FHandle, static_cast<off_t>(at), SEEK_DATA);
    if (found >= 0)
        data = std::min(end, static_cast<std::uint64_t>(found));
    else if (errno == ENXIO)
        data = end;
    if (f.FPatches)
        for (const TBytePatch& patch : *f.FPatches)
            if (!patch.Bytes.empty() && patch.Offset + patch.Bytes.size() > at && patch.Offset < data)
                data = std::max(at, patch.Offset);
    return data;
}

std::uint32_t ReadBlockUnbuffered(TBinaryFile& f, std::uint32_t count, void* buffer) {
    if (f.FHandle < 0 || !f.FCanRead)
        return 0;
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const std::uint64_t pos = f.FPosition;
        const bool inWindow = pos >= f.FBufferStart && pos < f.FBufferStart + f.FBufferLength;
        if (!inWindow) {
            // A large read skips the window: copying it through would only cost time.
            if (count - done >= READ_AHEAD) {
                const ssize_t got = pread(f.FHandle, out + done, count - done, static_cast<off_t>(pos));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                ApplyPatches(f, pos, out + done, static_cast<std::size_t>(got));
                done += static_cast<std::uint32_t>(got);
                f.FPosition += static_cast<std::uint64_t>(got);
                continue;
            }
            if (!FillBuffer(f, pos))
                break;
        }
        const std::size_t offsetInWindow = static_cast<std::size_t>(pos - f.FBufferStart);
        const std::size_t take = std::min<std::size_t>(count - done, f.FBufferLength - offsetInWindow);
        std::memcpy(out + done, f.FBuffer.get() + offsetInWindow, take);
        done += static_cast<std::uint32_t>(take);
        f.FPosition += take;
    }
    return done;
}

std::uint32_t WriteBlock(TBinaryFile& f, std::uint32_t count, const void* buffer) {
    if (f.FHandle < 0 || !f.FCanWrite)
        return 0;
    const std::uint64_t size = BinaryFileSize(f);
    if (f.FPosition >= size)
        return 0;
    const auto allowed = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, size - f.FPosition));
    const auto* in = static_cast<const std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < allowed) {
        const ssize_t put = pwrite(f.FHandle, in + done, allowed - done, static_cast<off_t>(f.FPosition));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            break;
        done += static_cast<std::uint32_t>(put);
        f.FPosition += static_cast<std::uint64_t>(put);
    }
    DropBuffer(f);
    return done;
}

std::uint32_t ReadValue(TBinaryFile& f, std::uint8_t len, bool bigEndian) {
    const std::uint8_t inValue = std::min<std::uint8_t>(len, 4);
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    const std::uint32_t got = ReadBlock(f, inValue, bytes);
    if (len > 4 && got == inValue)
        AdvanceWithinFile(f, len - 4u);
    // A wider field holds its first four bytes, least significant first, whatever the byte order.
    return static_cast<std::uint32_t>(DecodeUnsigned(bytes, inValue, bigEndian && len <= 4));
}

std::uint32_t EncodeValue(std::uint8_t len, std::uint32_t value, bool bigEndian, std::uint8_t (&bytes)[4]) {
    const std::uint8_t inValue = std::min<std::uint8_t>(len, 4);
    std::fill(bytes, bytes + 4, std::uint8_t{0});
    EncodeUnsigned(value, inValue, bigEndian && len <= 4, bytes);
    return inValue;
}

std::uint32_t WriteValue(TBinaryFile& f, std::uint8_t len, std::uint32_t value, bool bigEndian) {
    std::uint8_t bytes[4];
    const std::uint32_t inValue = EncodeValue(len, value, bigEndian, bytes);
    const std::uint32_t written = WriteBlock(f, inValue, bytes);
    if (len > 4 && written == inValue)
        AdvanceWithinFile(f, len - 4u);
    return written;
}

void CloseBinaryFile(TBinaryFile& f) {
    if (f.FHandle >= 0)
        close(f.FHandle);
    f.FHandle = -1;
    f.FCanRead = f.FCanWrite = false;
    f.FPosition = 0;
    DropBuffer(f);
}

bool FlushAndCloseBinaryFile(TBinaryFile& f) {
    if (f.FHandle < 0)
        return false;
    int synced;
    do
        synced = fsync(f.FHandle);
    while (synced != 0 && errno == EINTR);
    const int handle = f.FHandle;
    f.FHandle = -1;
    CloseBinaryFile(f);
    // A close interrupted by a signal has still released the handle on Linux: it is not retried.
    return close(handle) == 0 && synced == 0;
}

std::optional<std::vector<std::uint8_t>> ReadBytesAt(const std::string& fileName, std::uint64_t offset,
                                                     std::uint32_t count) {
    TBinaryFile file;
    if (!OpenBinaryFile(fileName, file, FILE_MODE_READ))
        return std::nullopt;
    std::vector<std::uint8_t> bytes(count);
    SeekBinaryFile(file, offset);
    if (ReadBlock(file, count, bytes.data()) != count)
        return std::nullopt;
    return bytes;
}

TFileIdentity IdentityOf(const struct stat& info) {
    return TFileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                         static_cast<std::uint64_t>(info.st_size)};
}

TFileTimes TimesOf(const struct stat& info) {
    return TFileTimes{
        static_cast<std::int64_t>(info.st_mtim.tv_sec), static_cast<std::int64_t>(info.st_mtim.tv_nsec),
        static_cast<std::int64_t>(info.st_ctim.tv_sec), static_cast<std::int64_t>(info.st_ctim.tv_nsec)};
}

std::optional<TFileTimes> FileTimesOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return TimesOf(info);
}

std::optional<TFileIdentity> BinaryFileIdentity(const TBinaryFile& f) {
    struct stat info {};
    if (f.FHandle < 0 || fstat(f.FHandle, &info) != 0)
        return std::nullopt;
    return IdentityOf(info);
}

TReplaceResult ReplaceBytesAt(const std::string& fileName, const TFileIdentity& identity,
                              const TByteReplacement& change) {
    TBinaryFile file;
    const auto count = static_cast<std::uint32_t>(change.Expected.size());
    if (change.Replacement.size() != change.Expected.size() ||
        !OpenBinaryFile(fileName, file, FILE_MODE_READ_WRITE))
        return TReplaceResult::Failed;
    if (BinaryFileIdentity(file) != identity)
        return TReplaceResult::OtherFile;
    std::vector<std::uint8_t> held(count);
    SeekBinaryFile(file, change.Offset);
    if (ReadBlock(file, count, held.data()) != count)
        return TReplaceResult::Failed;
    if (held != change.Expected)
        return TReplaceResult::Differs;
    SeekBinaryFile(file, change.Offset);
    if (WriteBlock(file, count, change.Replacement.data()) != count) {
        CloseBinaryFile(file);
        return TReplaceResult::Failed;
    }
    return FlushAndCloseBinaryFile(file) ? TReplaceResult::Replaced : TReplaceResult::Unconfirmed;
}
