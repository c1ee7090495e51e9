#include "KsFileSplice.h"

#include "KsDescriptor.h"
#include "KsFileReplace.h"
#include "KsFormat.h"
#include "KsNewFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <system_error>
#include <unistd.h>

namespace {

// Progress is told, and a cancel heard, at least this often.
constexpr std::uint64_t PROGRESS_STEP = std::uint64_t{16} << 20;

struct TOpenFile {
    std::unique_ptr<TDescriptor> Fd;
    struct stat Info {};
};

TSpliceResult SpliceFailure(TSpliceOutcome outcome, int error = 0) {
    TSpliceResult result;
    result.Outcome = outcome;
    result.Error = error;
    return result;
}

bool SameTimes(const struct stat& a, const struct stat& b) {
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Opens a regular file for reading; non-blocking so that a FIFO named by mistake cannot hang open().
std::optional<TOpenFile> OpenSource(const std::string& path, int& error) {
    auto fd = std::make_unique<TDescriptor>(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd->Get() < 0) {
        error = errno;
        return std::nullopt;
    }
    TOpenFile file{std::move(fd), {}};
    if (fstat(file.Fd->Get(), &file.Info) != 0 || !S_ISREG(file.Info.st_mode)) {
        error = S_ISDIR(file.Info.st_mode) ? EISDIR : (errno != 0 ? errno : EINVAL);
        return std::nullopt;
    }
    return file;
}

// The copy of one range, hole by hole: the holes of a sparse source stay holes in the new file (it was
// sized first, so they read as zeros), and the kernel copies the data where it can.
class TRangeCopier {
public:
    TRangeCopier(int out, std::uint64_t total, const TSpliceOptions& options)
        : FOut(out), FTotal(total), FOptions(options) {}

    // The error number, ECANCELED for a cancel, or 0.
    int Copy(int in, std::uint64_t from, std::uint64_t length, std::uint64_t to) {
        const std::uint64_t end = from + length;
        while (from < end) {
            const off_t data = lseek(in, static_cast<off_t>(from), SEEK_DATA);
            if (data < 0 && errno == ENXIO)
                return Advance(end - from); // a hole up to the end of the file
            const std::uint64_t dataStart = data < 0 ? from : static_cast<std::uint64_t>(data);
            if (dataStart >= end)
                return Advance(end - from);
            const off_t hole = data < 0 ? -1 : lseek(in, data, SEEK_HOLE);
            const std::uint64_t dataEnd = hole < 0 ? end : std::min(end, static_cast<std::uint64_t>(hole));
            if (const int error = Advance(dataStart - from))
                return error;
            if (const int error = CopyData(in, dataStart, dataEnd - dataStart, to + (dataStart - from)))
                return error;
            to += dataEnd - from;
            from = dataEnd;
        }
        return 0;
    }

    int Write(const std::vector<std::uint8_t>& bytes, std::uint64_t to) {
        if (const int error = WriteAllAt(FOut, bytes.data(), bytes.size(), static_cast<off_t>(to)))
            return error;
        return Advance(bytes.size());
    }

    // Counts bytes that need no write (zeros, holes) as done.
    int Advance(std::uint64_t count) {
        FDone += count;
        if (FDone < FNextReport && FDone < FTotal)
            return 0;
        FNextReport = FDone + PROGRESS_STEP;
        return FOptions.Progress && !FOptions.Progress(FDone, FTotal) ? ECANCELED : 0;
    }

private:
    int CopyData(int in, std::uint64_t from, std::uint64_t length, std::uint64_t to) {
        while (length > 0) {
            auto inOffset = static_cast<off_t>(from);
            auto outOffset = static_cast<off_t>(to);
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(length, PROGRESS_STEP));
            ssize_t copied = FByRange ? copy_file_range(in, &inOffset, FOut, &outOffset, step, 0) : -1;
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied <= 0) {
                // Another file system, an old kernel, or a range copy that stopped early: through a buffer.
                FByRange = false;
                copied = static_cast<ssize_t>(std::min(step, COPY_BLOCK));
                FBuffer.resize(COPY_BLOCK);
                if (const int error = ReadAllAt(in, FBuffer.data(), static_cast<std::size_t>(copied),
                                                static_cast<off_t>(from)))
                    return error;
                if (const int error = WriteAllAt(FOut, FBuffer.data(), static_cast<std::size_t>(copied),
                                                 static_cast<off_t>(to)))
                    return error;
            }
            from += static_cast<std::uint64_t>(copied);
            to += static_cast<std::uint64_t>(copied);
            length -= static_cast<std::uint64_t>(copied);
            if (const int error = Advance(static_cast<std::uint64_t>(copied)))
                return error;
        }
        return 0;
    }

    int FOut;
    std::uint64_t FTotal;
    const TSpliceOptions& FOptions;
    std::uint64_t FDone = 0;
    std::uint64_t FNextReport = 0;
    bool FByRange = true;
    std::vector<std::uint8_t> FBuffer;
};

// The bytes the new file needs on disk: a copied range of a sparse source takes no more than the blocks
// its source has.
std::uint64_t RoomNeeded(const TSplicePlan& plan, const std::vector<const struct stat*>& sources) {
    std::vector<std::uint64_t> copied(sources.size(), 0);
    std::uint64_t need = 0;
    for (const TSplicePiece& piece : plan.Pieces)
        if (piece.Kind == TSplicePiece::TKind::Copy)
            copied[piece.Source] += piece.Length;
        else if (piece.Kind == TSplicePiece::TKind::Bytes)
            need += piece.Bytes.size();
    for (std::size_t i = 0; i < sources.size(); ++i)
        need += std::min(copied[i], static_cast<std::uint64_t>(sources[i]->st_blocks) * 512);
    return need;
}

int CheckRoom(const std::string& folder, std::uint64_t need) {
    struct statvfs room {};
    if (statvfs(folder.c_str(), &room) != 0)
        return 0; // unknown: the writes will tell
    const std::uint64_t available = static_cast<std::uint64_t>(room.f_bavail) * room.f_frsize;
    return available < need ? ENOSPC : 0;
}

int CheckChecks(int fd, const TSplicePlan& plan, std::uint64_t& where) {
    for (const TByteReplacement& check : plan.Checks) {
        std::vector<std::uint8_t> held(check.Expected.size());
        const int error = ReadAllAt(fd, held.data(), held.size(), static_cast<off_t>(check.Offset));
        if (error != 0 || held != check.Expected) {
            where = check.Offset;
            return error == EIO || error == 0 ? -1 : error;
        }
    }
    return 0;
}

// Writes the pieces into Out, sized first; the error number or 0.
int WritePieces(int out, const std::vector<int>& sources, const TSplicePlan& plan,
                const TSpliceOptions& options) {
    const std::uint64_t total = plan.NewSize();
    if (ftruncate(out, static_cast<off_t>(total)) != 0)
        return errno;
    TRangeCopier copier(out, total, options);
    std::uint64_t at = 0;
    for (const TSplicePiece& piece : plan.Pieces) {
        int error = 0;
        switch (piece.Kind) {
        case TSplicePiece::TKind::Copy:
            error = copier.Copy(sources[piece.Source], piece.Offset, piece.Length, at);
            break;
        case TSplicePiece::TKind::Bytes:
            error = copier.Write(piece.Bytes, at);
            break;
        case TSplicePiece::TKind::Zeros:
            error = copier.Advance(piece.Length);
            break;
        }
        if (error != 0)
            return error;
        at += piece.Size();
    }
    return 0;
}

// A copied range must lie inside its source as it is now.
bool RangesFit(const TSplicePlan& plan, const std::vector<const struct stat*>& sources) {
    return std::all_of(plan.Pieces.begin(), plan.Pieces.end(), [&](const TSplicePiece& piece) {
        if (piece.Kind != TSplicePiece::TKind::Copy)
            return true;
        if (piece.Source >= sources.size())
            return false;
        const auto size = static_cast<std::uint64_t>(sources[piece.Source]->st_size);
        return piece.Offset <= size && piece.Length <= size - piece.Offset;
    });
}

// What every new version goes through: made beside Destination (unnamed where it can be), written,
// checked against changes made meanwhile, synced and renamed over Destination.
struct TNewVersion {
    std::string Destination;
    const struct stat* Replaced = nullptr; // the file Destination names now, or null for none
    int ReplacedFd = -1;                   // that file, open, whose extended attributes the new one takes
    std::vector<int> Sources;
    std::vector<const struct stat*> SourceInfo;
};

// A source changed while it was copied makes a new version of no version at all.
bool SourcesChanged(const TNewVersion& version) {
    for (std::size_t i = 0; i < version.Sources.size(); ++i) {
        struct stat now {};
        if (fstat(version.Sources[i], &now) != 0 || !SameTimes(now, *version.SourceInfo[i]))
            return true;
    }
    return false;
}

TSpliceOutcome ErrorOutcome(int error) {
    if (error == ECANCELED)
        return TSpliceOutcome::Cancelled;
    if (error == ENOSPC || error == EDQUOT || error == EFBIG)
        return TSpliceOutcome::NoRoom;
    return TSpliceOutcome::WriteFailed;
}

constexpr char ACCESS_ACL[] = "system.posix_acl_access";

// The names an attribute list holds, each ended by a zero byte.
std::vector<std::string> AttributeNames(const std::vector<char>& list) {
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        const std::string name(list.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return names;
}

// Puts From's extended attributes (its ACL among them) on To; the failure, or nothing. A file system
// that keeps no attributes has none to lose; an attribute read that cannot be written is reported, never
// dropped.
std::optional<TSpliceResult> CopyAttributes(int from, int to) {
    std::vector<char> list;
    for (;;) {
        const ssize_t size = flistxattr(from, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return std::nullopt;
        if (size < 0)
            return SpliceFailure(TSpliceOutcome::AttributesLost, errno);
        list.resize(static_cast<std::size_t>(size));
        const ssize_t got = size == 0 ? 0 : flistxattr(from, list.data(), list.size());
        if (got >= 0) {
            list.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) // ERANGE: an attribute added between the two calls
            return SpliceFailure(TSpliceOutcome::AttributesLost, errno);
    }
    const std::vector<std::string> names = AttributeNames(list);
    for (const std::string& name : names) {
        std::vector<char> value(
            static_cast<std::size_t>(std::max<ssize_t>(0, fgetxattr(from, name.c_str(), nullptr, 0))));
        const ssize_t got = fgetxattr(from, name.c_str(), value.data(), value.size());
        int error = got < 0 ? errno : 0;
        if (error == ENODATA)
            continue; // removed meanwhile
        if (error == 0 && fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0)
            error = errno;
        if (error != 0) {
            TSpliceResult result = SpliceFailure(TSpliceOutcome::AttributesLost, error);
            result.Detail = name;
            return result;
        }
    }
    // A new file takes the default ACL of its folder, which the file replaced may not have had.
    if (std::find(names.begin(), names.end(), ACCESS_ACL) == names.end())
        (void)fremovexattr(to, ACCESS_ACL);
    return std::nullopt;
}

// Gives the new file the owner, group, permission bits and attributes of the file it replaces; the
// failure, or nothing.
std::optional<TSpliceResult> TakeOverFile(int out, const TNewVersion& version) {
    const struct stat& replaced = *version.Replaced;
    // Owner and group first: a change of owner clears the set-ID bits that the mode then puts back.
    if (fchown(out, replaced.st_uid, replaced.st_gid) != 0)
        (void)fchown(out, static_cast<uid_t>(-1), replaced.st_gid);
    struct stat made {};
    if (fstat(out, &made) != 0)
        return SpliceFailure(TSpliceOutcome::WriteFailed, errno);
    // Only a privileged user may give a file away: for another's file the new version would be the user's.
    if (made.st_uid != replaced.st_uid)
        return SpliceFailure(TSpliceOutcome::OtherOwner);
    if (fchmod(out, replaced.st_mode & 07777) != 0)
        return SpliceFailure(TSpliceOutcome::WriteFailed, errno);
    return CopyAttributes(version.ReplacedFd, out);
}

// The last step before the rename: the name still leads to the file the plan was checked against, and
// neither that file nor another source has been written since the copy started.
std::optional<TSpliceResult> RefuseLateChanges(const TNewVersion& version) {
    if (const struct stat* replaced = version.Replaced) {
        struct stat named {};
        if (stat(version.Destination.c_str(), &named) != 0 || named.st_dev != replaced->st_dev ||
            named.st_ino != replaced->st_ino)
            return SpliceFailure(TSpliceOutcome::OtherFile);
        if (!SameTimes(named, *replaced))
            return SpliceFailure(TSpliceOutcome::ChangedWhileWritten);
    }
    if (SourcesChanged(version))
        return SpliceFailure(TSpliceOutcome::ChangedWhileWritten);
    return std::nullopt;
}

TSpliceResult WriteNewVersion(const TNewVersion& version, const TSplicePlan& plan,
                              const TSpliceOptions& options) {
    if (!RangesFit(plan, version.SourceInfo))
        return SpliceFailure(TSpliceOutcome::ChangedMeanwhile);
    const std::string folder = FolderOf(version.Destination);
    if (const int error = CheckRoom(folder, RoomNeeded(plan, version.SourceInfo)))
        return SpliceFailure(TSpliceOutcome::NoRoom, error);

    TNewFile out(version.Destination);
    if (const int error = out.Error())
        return SpliceFailure(error == EACCES || error == EPERM || error == EROFS
                                 ? TSpliceOutcome::FolderNotWritable
                                 : TSpliceOutcome::WriteFailed,
                             error);
    if (version.Replaced) {
        if (auto refused = TakeOverFile(out.Descriptor(), version))
            return *refused;
    } else if (fchmod(out.Descriptor(), version.SourceInfo[0]->st_mode & 0777) != 0) {
        // A new file is readable as the file it came from is, not only by its maker as it is made.
        return SpliceFailure(TSpliceOutcome::WriteFailed, errno);
    }
    if (const int error = WritePieces(out.Descriptor(), version.Sources, plan, options)) {
        // A source cut short while it is copied ends a read early: the change is the cause, not the disk.
        if (error != ECANCELED && SourcesChanged(version))
            return SpliceFailure(TSpliceOutcome::ChangedMeanwhile);
        return SpliceFailure(ErrorOutcome(error), error);
    }
    if (SourcesChanged(version))
        return SpliceFailure(TSpliceOutcome::ChangedMeanwhile);
    if (fsync(out.Descriptor()) != 0)
        return SpliceFailure(ErrorOutcome(errno), errno);
    if (options.Prove && !options.Prove(out.ReadPath()))
        return SpliceFailure(TSpliceOutcome::NotAsPlanned);
    if (auto refused = RefuseLateChanges(version))
        return *refused;
    if (const int error = out.Place())
        return SpliceFailure(TSpliceOutcome::WriteFailed, error);
    SyncFolder(folder);

    TSpliceResult result;
    result.Outcome = TSpliceOutcome::Written;
    if (options.KeepPrevious) {
        struct stat written {};
        fstat(out.Descriptor(), &written);
        result.Current = std::make_shared<TKeptVersion>(out.Release(), IdentityOf(written), TimesOf(written));
    }
    return result;
}

// Opens every source; the outcome of the first that cannot be read.
std::optional<TSpliceResult> OpenSources(const std::vector<std::string>& paths,
                                         std::vector<TOpenFile>& files) {
    for (const std::string& path : paths) {
        int error = 0;
        std::optional<TOpenFile> file = OpenSource(path, error);
        if (!file)
            return SpliceFailure(TSpliceOutcome::SourceUnreadable, error);
        files.push_back(std::move(*file));
    }
    if (files.empty())
        return SpliceFailure(TSpliceOutcome::SourceUnreadable, ENOENT);
    return std::nullopt;
}

TNewVersion VersionFrom(std::string destination, const std::vector<TOpenFile>& files) {
    TNewVersion version{std::move(destination), nullptr, -1, {}, {}};
    for (const TOpenFile& file : files) {
        version.Sources.push_back(file.Fd->Get());
        version.SourceInfo.push_back(&file.Info);
    }
    return version;
}

// Refuses a replacement of Replaced (open as Fd) that the plan or the name does not allow.
std::optional<TSpliceResult> RefuseReplacement(int fd, const struct stat& replaced,
                                               const std::string& destination, const TSplicePlan& plan,
                                               const TSpliceOptions& options) {
    if (options.Expected && IdentityOf(replaced) != *options.Expected)
        return SpliceFailure(TSpliceOutcome::OtherFile);
    if (options.ExpectedTimes && TimesOf(replaced) != *options.ExpectedTimes)
        return SpliceFailure(TSpliceOutcome::OtherFile);
    // As an edit in place is refused: by the user's effective IDs, as open() would judge a write.
    // A read-only file system is the folder's refusal, told as such when the new file cannot be made.
    if (faccessat(AT_FDCWD, destination.c_str(), W_OK, AT_EACCESS) != 0 && errno != EROFS)
        return SpliceFailure(TSpliceOutcome::NotWritable, errno);
    struct stat named {};
    if (stat(destination.c_str(), &named) != 0 || named.st_dev != replaced.st_dev ||
        named.st_ino != replaced.st_ino)
        return SpliceFailure(TSpliceOutcome::OtherFile);
    if (replaced.st_nlink > 1)
        return SpliceFailure(TSpliceOutcome::HardLinks);
    std::uint64_t where = 0;
    if (const int error = CheckChecks(fd, plan, where)) {
        TSpliceResult result = SpliceFailure(
            error < 0 ? TSpliceOutcome::Differs : TSpliceOutcome::SourceUnreadable, error < 0 ? 0 : error);
        result.Offset = where;
        return result;
    }
    return std::nullopt;
}

std::shared_ptr<TKeptVersion> Keep(const TOpenFile& file) {
    return std::make_shared<TKeptVersion>(dup(file.Fd->Get()), IdentityOf(file.Info), TimesOf(file.Info));
}

} // namespace

std::uint64_t TSplicePlan::NewSize() const {
    std::uint64_t size = 0;
    for (const TSplicePiece& piece : Pieces)
        size += piece.Size();
    return size;
}

void TSplicePlan::Copy(std::size_t source, std::uint64_t offset, std::uint64_t length) {
    if (length == 0)
        return;
    if (!Pieces.empty()) {
        TSplicePiece& last = Pieces.back();
        if (last.Kind == TSplicePiece::TKind::Copy && last.Source == source &&
            last.Offset + last.Length == offset) {
            last.Length += length;
            return;
        }
    }
    TSplicePiece piece;
    piece.Kind = TSplicePiece::TKind::Copy;
    piece.Source = source;
    piece.Offset = offset;
    piece.Length = length;
    Pieces.push_back(std::move(piece));
}

void TSplicePlan::Add(std::vector<std::uint8_t> bytes) {
    if (bytes.empty())
        return;
    if (!Pieces.empty() && Pieces.back().Kind == TSplicePiece::TKind::Bytes) {
        Pieces.back().Bytes.insert(Pieces.back().Bytes.end(), bytes.begin(), bytes.end());
        return;
    }
    TSplicePiece piece;
    piece.Bytes = std::move(bytes);
    Pieces.push_back(std::move(piece));
}

void TSplicePlan::AddZeros(std::uint64_t length) {
    if (length == 0)
        return;
    TSplicePiece piece;
    piece.Kind = TSplicePiece::TKind::Zeros;
    piece.Length = length;
    Pieces.push_back(std::move(piece));
}

TKeptVersion::~TKeptVersion() {
    if (FFd >= 0)
        close(FFd);
}

TSpliceResult ReplaceBySplice(const std::vector<std::string>& sources, const TSplicePlan& plan,
                              const TSpliceOptions& options) {
    std::vector<TOpenFile> files;
    if (auto refused = OpenSources(sources, files))
        return *refused;
    const std::string destination = ResolvedTarget(sources[0]);
    if (auto refused = RefuseReplacement(files[0].Fd->Get(), files[0].Info, destination, plan, options))
        return *refused;
    TNewVersion version = VersionFrom(destination, files);
    version.Replaced = &files[0].Info;
    version.ReplacedFd = files[0].Fd->Get();
    TSpliceResult result = WriteNewVersion(version, plan, options);
    if (result.Outcome == TSpliceOutcome::Written && options.KeepPrevious)
        result.Previous = Keep(files[0]);
    return result;
}

TSpliceResult ReplaceByKeptVersion(const TKeptVersion& kept, const std::string& target,
                                   const TSpliceOptions& options) {
    struct stat keptInfo {};
    if (fstat(kept.Descriptor(), &keptInfo) != 0)
        return SpliceFailure(TSpliceOutcome::SourceUnreadable, errno);
    const std::string destination = ResolvedTarget(target);
    int error = 0;
    std::optional<TOpenFile> current = OpenSource(destination, error);
    if (!current)
        return SpliceFailure(error == ENOENT ? TSpliceOutcome::OtherFile : TSpliceOutcome::SourceUnreadable,
                             error);
    TSplicePlan plan;
    plan.Copy(0, 0, static_cast<std::uint64_t>(keptInfo.st_size));
    if (auto refused = RefuseReplacement(current->Fd->Get(), current->Info, destination, plan, options))
        return *refused;
    TNewVersion version{destination, &current->Info, current->Fd->Get(), {kept.Descriptor()}, {&keptInfo}};
    TSpliceResult result = WriteNewVersion(version, plan, options);
    if (result.Outcome == TSpliceOutcome::Written && options.KeepPrevious)
        result.Previous = Keep(*current);
    return result;
}

TSpliceResult WriteSplicedCopy(const std::vector<std::string>& sources, const TSplicePlan& plan,
                               const std::string& target, const TSpliceOptions& options) {
    std::vector<TOpenFile> files;
    if (auto refused = OpenSources(sources, files))
        return *refused;
    if (options.Expected && IdentityOf(files[0].Info) != *options.Expected)
        return SpliceFailure(TSpliceOutcome::OtherFile);
    std::uint64_t where = 0;
    if (const int error = CheckChecks(files[0].Fd->Get(), plan, where)) {
        TSpliceResult result =
            SpliceFailure(error < 0 ? TSpliceOutcome::Differs : TSpliceOutcome::SourceUnreadable);
        result.Offset = where;
        return result;
    }
    if (target.empty())
        return SpliceFailure(TSpliceOutcome::WriteFailed, ENOENT);
    const std::string destination = ResolvedTarget(target);
    if (struct stat named{}; stat(destination.c_str(), &named) == 0) {
        if (S_ISDIR(named.st_mode))
            return SpliceFailure(TSpliceOutcome::WriteFailed, EISDIR);
        // A rename would put a regular file where the device, the FIFO or the socket was.
        if (!S_ISREG(named.st_mode)) {
            TSpliceResult result = SpliceFailure(TSpliceOutcome::TargetNotRegular);
            result.Detail = FileTypeText(named.st_mode);
            return result;
        }
        for (const TOpenFile& file : files)
            if (named.st_dev == file.Info.st_dev && named.st_ino == file.Info.st_ino)
                return SpliceFailure(TSpliceOutcome::WriteFailed, EEXIST);
    }
    TNewVersion version = VersionFrom(destination, files);
    return WriteNewVersion(version, plan, options);
}

std::string SpliceFailureText(const TSpliceResult& result) {
    const std::string reason = result.Error != 0 ? std::generic_category().message(result.Error) : "";
    const std::string because = reason.empty() ? "" : " (" + reason + ")";
    switch (result.Outcome) {
    case TSpliceOutcome::Written:
        return "";
    case TSpliceOutcome::SourceUnreadable:
        return "a file could not be read" + because;
    case TSpliceOutcome::OtherFile:
        return "the file is no longer the one that was scanned: another file was put under its name, or "
               "another program changed it";
    case TSpliceOutcome::Differs:
        return Format("the file has changed at offset 0x%.8x since it was scanned", {result.Offset});
    case TSpliceOutcome::ChangedMeanwhile:
        return "another program changed the file while it was copied";
    case TSpliceOutcome::ChangedWhileWritten:
        return "the file was changed by another program while the new version was written: nothing replaced";
    case TSpliceOutcome::NotWritable:
        return "the file could not be written" + because;
    case TSpliceOutcome::OtherOwner:
        return "the file belongs to another user, and the new version would belong to this one; save a copy "
               "instead";
    case TSpliceOutcome::AttributesLost:
        return (result.Detail.empty() ? std::string("the file's extended attributes")
                                      : "the file's extended attribute " + result.Detail) +
               " could not be kept on the new version" + because + "; save a copy instead";
    case TSpliceOutcome::TargetNotRegular:
        return "it is not a regular file (" + result.Detail + ")";
    case TSpliceOutcome::HardLinks:
        return "the file has other names (hard links), which would keep the old version; save a copy instead";
    case TSpliceOutcome::FolderNotWritable:
        return "no new file can be made in its folder" + because + "; save a copy elsewhere instead";
    case TSpliceOutcome::NoRoom:
        return "there is not room enough for the new version on its disk";
    case TSpliceOutcome::Cancelled:
        return "cancelled";
    case TSpliceOutcome::NotAsPlanned:
        return "the new version did not read back as planned, so it was not kept";
    case TSpliceOutcome::WriteFailed:
        break;
    }
    return "the new version could not be written" + because;
}
