// Binary access to the inspected file. Every operation reports its outcome by its result and never
// throws; no outcome carries over into a later operation. Positions and sizes are 64-bit byte counts.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Open modes: the low two bits give the access (0 read, 1 write, 2 or 3 read and write). The sharing
// bits that other platforms use have no meaning here; other programs may always read and write.
inline constexpr std::uint8_t FILE_MODE_READ = 64;
inline constexpr std::uint8_t FILE_MODE_WRITE = 1;
inline constexpr std::uint8_t FILE_MODE_READ_WRITE = 2;

// Bytes that reads see in place of the file's own: a proposed change read back before it is written.
struct TBytePatch {
    std::uint64_t Offset = 0;
    std::vector<std::uint8_t> Bytes;
};
using TBytePatches = std::vector<TBytePatch>;

// One open file. Reads go through a read-ahead buffer, so a walk over many small records costs far
// fewer system calls than reads. Closed automatically when destroyed.
struct TBinaryFile {
    TBinaryFile() = default;
    ~TBinaryFile();
    TBinaryFile(const TBinaryFile&) = delete;
    TBinaryFile& operator=(const TBinaryFile&) = delete;

    int FHandle = -1;
    std::string FFileName;
    bool FCanRead = false;
    bool FCanWrite = false;
    std::uint64_t FPosition = 0;
    std::unique_ptr<std::uint8_t[]> FBuffer; // read-ahead window of the file's bytes
    std::uint64_t FBufferStart = 0;
    std::size_t FBufferLength = 0;
    // Seen by every read in place of the bytes they cover; writes ignore them. Kept by Open and Close.
    std::shared_ptr<const TBytePatches> FPatches;
};

// Opens an existing regular file; never creates or truncates. False when the path is missing, a
// directory, or refused by the system; the file variable is then left closed.
bool OpenBinaryFile(const std::string& fileName, TBinaryFile& f, std::uint8_t mode);
// The next read or write starts at Position; positions past the end are allowed.
void SeekBinaryFile(TBinaryFile& f, std::uint64_t position);
[[nodiscard]] std::uint64_t BinaryFileSize(TBinaryFile& f);
// The first position at or after At, before End, where a read may see a byte other than zero: the start
// of the file's next data rather than a hole (At itself when the system cannot tell), or of a patch.
// End when only holes lie between.
[[nodiscard]] std::uint64_t NextDataAt(const TBinaryFile& f, std::uint64_t at, std::uint64_t end);
// Reads up to Count bytes at the position and moves it on by the count read. Fewer at the end of the
// file; 0 when the system call fails.
std::uint32_t ReadBlockUnbuffered(TBinaryFile& f, std::uint32_t count, void* buffer);
inline std::uint32_t ReadBlock(TBinaryFile& f, std::uint32_t count, void* buffer) {
    // Small reads inside the read-ahead window are the scanner's hot path: no call, no system call.
    const std::uint64_t offset = f.FPosition - f.FBufferStart;
    if (count != 0 && f.FPosition >= f.FBufferStart && offset + count <= f.FBufferLength) {
        std::memcpy(buffer, f.FBuffer.get() + offset, count);
        f.FPosition += count;
        return count;
    }
    return ReadBlockUnbuffered(f, count, buffer);
}
// Writes up to Count bytes in place. Never changes the file's length: bytes that would land at or past
// the end of the file are not written, and the result counts only the bytes written.
std::uint32_t WriteBlock(TBinaryFile& f, std::uint32_t count, const void* buffer);
// Reads Len bytes as an unsigned number, least significant byte first, or most significant first when
// BigEndian is set. Bytes past the end of the file count as zero. With Len above 4 the value holds the
// first four bytes (least significant first) and the position still moves Len bytes on, as far as the
// file reaches.
std::uint32_t ReadValue(TBinaryFile& f, std::uint8_t len, bool bigEndian);
// Writes the low Len bytes of Value in the chosen byte order (the write rule of WriteBlock applies).
// With Len above 4 the four bytes of Value are written least significant first, the rest of the field
// is left as it is, and the position moves Len bytes on, as far as the file reaches.
std::uint32_t WriteValue(TBinaryFile& f, std::uint8_t len, std::uint32_t value, bool bigEndian);
// The bytes WriteValue writes for a field of Len bytes, in file order; returns how many (at most 4).
std::uint32_t EncodeValue(std::uint8_t len, std::uint32_t value, bool bigEndian, std::uint8_t (&bytes)[4]);
void CloseBinaryFile(TBinaryFile& f);
// Flushes the file's writes to its storage and closes it; false when either fails, so that a write is
// never reported done before the system has it. The file is closed either way.
[[nodiscard]] bool FlushAndCloseBinaryFile(TBinaryFile& f);

// Count bytes at Offset of FileName, the file opened and closed again; nothing when the file cannot be
// read or ends before them.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadBytesAt(const std::string& fileName,
                                                                   std::uint64_t offset, std::uint32_t count);

// What tells the scanned file from another under its name: a file renamed over it, or the path turned
// into a link to another file, has another device or inode; a file cut or grown has another size.
struct TFileIdentity {
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
    std::uint64_t Size = 0;
    bool operator==(const TFileIdentity&) const = default;
};
// The identity of a file as stat or fstat describes it.
[[nodiscard]] TFileIdentity IdentityOf(const struct stat& info);

// When a file's bytes and its inode were last changed, to the nanosecond: what tells a file rewritten in
// place at the same size from the file as it was.
struct TFileTimes {
    std::int64_t ModifiedSeconds = 0;
    std::int64_t ModifiedNanoseconds = 0;
    std::int64_t ChangedSeconds = 0;
    std::int64_t ChangedNanoseconds = 0;
    bool operator==(const TFileTimes&) const = default;
};
[[nodiscard]] TFileTimes TimesOf(const struct stat& info);
// The times of the file Path names (a link followed); nothing when it cannot be told.
[[nodiscard]] std::optional<TFileTimes> FileTimesOf(const std::string& path);
// The identity of the open file; nothing when the system cannot tell it.
[[nodiscard]] std::optional<TFileIdentity> BinaryFileIdentity(const TBinaryFile& f);

// A change of bytes in place: Replacement goes where the file holds Expected.
struct TByteReplacement {
    std::uint64_t Offset = 0;
    std::vector<std::uint8_t> Expected;
    std::vector<std::uint8_t> Replacement; // as long as Expected
};

enum class TReplaceResult {
    Replaced,  // the file held Expected, and now holds Replacement
    Differs,   // the file no longer holds Expected there; nothing was written
    OtherFile, // the name now leads to another file, or the file's size changed; nothing was written
    Failed,    // the file could not be read or written, or ends before the range
    // Replacement was written, but the system reported a failure as it flushed or closed the file: the
    // bytes may not have reached the disk.
    Unconfirmed,
};
// A change and what became of it.
struct TWriteOutcome {
    TByteReplacement Change;
    TReplaceResult Result = TReplaceResult::Failed;
};

// Writes Change into FileName, only while the name still leads to the file Identity describes and that
// file holds Change's Expected bytes. Checking and writing share one open of the file, and the write is
// flushed to storage before Replaced is reported (Unconfirmed when the flush or the close fails).
TReplaceResult ReplaceBytesAt(const std::string& fileName, const TFileIdentity& identity,
                              const TByteReplacement& change);
