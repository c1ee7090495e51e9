// A new version of a file made of pieces: ranges copied from the file itself or from another file, new
// bytes, and runs of zero bytes, written beside the file it replaces and renamed over it, so that the
// name never shows a half-written file. The pieces name the bytes; nothing holds a whole file in memory.
// Reports by its result and never throws.
#pragma once

#include "KsFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One piece of the new file, in file order.
struct TSplicePiece {
    enum class TKind : std::uint8_t { Copy, Bytes, Zeros };
    TKind Kind = TKind::Bytes;
    std::size_t Source = 0;          // Copy: the index in the splice's sources (0 is the file replaced)
    std::uint64_t Offset = 0;        // Copy: where the range starts in its source
    std::uint64_t Length = 0;        // Copy and Zeros: the byte count
    std::vector<std::uint8_t> Bytes; // Bytes: the new bytes

    [[nodiscard]] std::uint64_t Size() const { return Kind == TKind::Bytes ? Bytes.size() : Length; }
};

// The new file's bytes, and what the sources must hold for the plan to be the one it was made from.
struct TSplicePlan {
    std::vector<TSplicePiece> Pieces;
    // Bytes of source 0 that must read as Expected when the copy starts (the headers whose sizes the
    // plan changes); a file changed there since it was read is not copied.
    std::vector<TByteReplacement> Checks;

    [[nodiscard]] std::uint64_t NewSize() const;
    void Copy(std::size_t source, std::uint64_t offset, std::uint64_t length);
    void Add(std::vector<std::uint8_t> bytes);
    void AddZeros(std::uint64_t length);
};

// An open file version kept after its name was given to another: the previous version of a replaced file,
// readable until it is let go, though no name leads to it any more.
class TKeptVersion {
public:
    TKeptVersion(int fd, const TFileIdentity& identity, const TFileTimes& times)
        : FFd(fd), FIdentity(identity), FTimes(times) {}
    ~TKeptVersion();
    TKeptVersion(const TKeptVersion&) = delete;
    TKeptVersion& operator=(const TKeptVersion&) = delete;
    [[nodiscard]] int Descriptor() const { return FFd; }
    [[nodiscard]] const TFileIdentity& Identity() const { return FIdentity; }
    // The version's times when it was kept: for the version now under the name, those its write left.
    [[nodiscard]] const TFileTimes& Times() const { return FTimes; }

private:
    int FFd;
    TFileIdentity FIdentity;
    TFileTimes FTimes;
};

enum class TSpliceOutcome {
    Written,          // the target holds the new version
    SourceUnreadable, // a source is missing, not a regular file, or cannot be read
    OtherFile,        // the file replaced is not the one the plan was made from (another file, size or times)
    Differs,          // the file does not hold a check's Expected bytes
    ChangedMeanwhile, // another program changed the file while it was copied
    // Another program changed a source (its size or times) after the copy, while the new version was
    // synced and read back: checked as the last step before the rename.
    ChangedWhileWritten,
    NotWritable, // the user may not write the file replaced, so may not replace it either
    OtherOwner,  // the file belongs to another user, whom the new version could not keep as its owner
    // An extended attribute (an ACL among them) of the file replaced could not be put on the new version
    AttributesLost,
    TargetNotRegular, // the target exists and is not a regular file (a device, a FIFO, a socket)
    HardLinks, // the file has other names (hard links) that a replacement would leave on the old version
    FolderNotWritable, // no new file can be made in the target's folder
    NoRoom,            // the target's file system has not the room for the new version
    Cancelled,         // the progress callback asked to stop
    NotAsPlanned,      // the new version did not read back as its plan says
    WriteFailed,       // the new version could not be written, synced or renamed into place
};

struct TSpliceResult {
    TSpliceOutcome Outcome = TSpliceOutcome::WriteFailed;
    int Error = 0;            // the system's error number behind the outcome, or 0
    std::uint64_t Offset = 0; // Differs: where the check failed
    // AttributesLost: the attribute's name; TargetNotRegular: what the target is ("a FIFO")
    std::string Detail;
    std::shared_ptr<TKeptVersion> Previous; // Written with KeepPrevious: the version replaced
    std::shared_ptr<TKeptVersion> Current;  // Written with KeepPrevious: the version now under the name
};

struct TSpliceOptions {
    // The file the plan was made from, as its scan saw it; a replacement is refused for any other.
    std::optional<TFileIdentity> Expected;
    // The times the file replaced must have (those the program's own last write left): a file rewritten
    // in place at its size since is not replaced (OtherFile).
    std::optional<TFileTimes> ExpectedTimes;
    // Keep the replaced version and the new one open (TSpliceResult::Previous and Current), for undo.
    bool KeepPrevious = false;
    // Told the bytes written so far and the whole count, now and then; false cancels.
    std::function<bool(std::uint64_t done, std::uint64_t total)> Progress;
    // Reads the new version back by a path of its own (TNewFile::ReadPath) once it is synced, before it
    // takes the destination's name; false leaves everything as it was (NotAsPlanned).
    std::function<bool(const std::string& path)> Prove;
};

// Writes Plan's bytes over Sources[0] (the file replaced; a symbolic link is followed to its target, whose
// permission bits, owner, group and extended attributes the new version keeps). Refused for a file the
// user may not write, or whose owner or attributes the new version could not keep. Every source is
// checked once more as the last step before the rename: a change by another program while the new
// version was synced and read back leaves the file as that program left it. Any outcome but Written
// leaves the file as it was and no temporary file behind.
[[nodiscard]] TSpliceResult ReplaceBySplice(const std::vector<std::string>& sources, const TSplicePlan& plan,
                                            const TSpliceOptions& options);
// The same, the sources being open versions (the kept versions of an undo), replacing the file at Target.
[[nodiscard]] TSpliceResult ReplaceByKeptVersion(const TKeptVersion& version, const std::string& target,
                                                 const TSpliceOptions& options);
// Writes Plan's bytes to a new file Target (replaced whole if it is a regular file or a link to one; a
// folder, a device, a FIFO or a socket is refused) with the permission bits of Sources[0], which stays
// as it is: a chunk's data saved apart, or a changed copy.
[[nodiscard]] TSpliceResult WriteSplicedCopy(const std::vector<std::string>& sources, const TSplicePlan& plan,
                                             const std::string& target, const TSpliceOptions& options);

// Why the file was not written, to follow "... was not written: "; empty for Written.
[[nodiscard]] std::string SpliceFailureText(const TSpliceResult& result);
