#include "KsFileCopy.h"

#include "KsDescriptor.h"
#include "KsFileReplace.h"
#include "KsFormat.h"
#include "KsNewFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// copy_file_range takes a count per call; the kernel copies less where it must.
constexpr std::size_t RANGE_BLOCK = std::size_t{1} << 30;

// Copies In from its start to Out, up to the end of In. The kernel copies the range itself where it can
// (sharing the blocks on file systems that allow it); where it cannot (another file system, an old
// kernel, a file of /proc that reports no size) the bytes go through a buffer. A range copy that reports
// no bytes is not trusted to mean the end: the buffer's read says so.
TCopyResult CopyContents(int in, int out) {
    off_t inOffset = 0;
    off_t outOffset = 0;
    for (bool byRange = true; byRange;) {
        const ssize_t copied = copy_file_range(in, &inOffset, out, &outOffset, RANGE_BLOCK, 0);
        byRange = copied > 0 || (copied < 0 && errno == EINTR);
    }
    std::vector<std::uint8_t> buffer(COPY_BLOCK);
    for (;;) {
        const ssize_t got = pread(in, buffer.data(), buffer.size(), inOffset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {TCopyOutcome::SourceUnreadable, 0, errno, {}};
        if (got == 0)
            return {TCopyOutcome::Written, 0, 0, {}};
        if (const int error = WriteAllAt(out, buffer.data(), static_cast<std::size_t>(got), outOffset))
            return {TCopyOutcome::WriteFailed, 0, error, {}};
        inOffset += got;
        outOffset += got;
    }
}

// Makes the replacement in Fd where it holds Expected; false when it does not, or ends before it.
bool Replace(int fd, const TByteReplacement& replacement, int& error) {
    const std::size_t count = replacement.Expected.size();
    if (replacement.Replacement.size() != count)
        return false;
    std::vector<std::uint8_t> held(count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t got =
            pread(fd, held.data() + done, count - done, static_cast<off_t>(replacement.Offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    if (held != replacement.Expected)
        return false;
    error = WriteAllAt(fd, replacement.Replacement.data(), count, static_cast<off_t>(replacement.Offset));
    return error == 0;
}

TCopyResult CopyFailure(TCopyOutcome outcome, int error) {
    return {outcome, 0, error, {}};
}

} // namespace

TCopyResult WriteReplacedCopy(const std::string& source, const std::string& target,
                              const std::vector<TByteReplacement>& replacements) {
    // Non-blocking so that a FIFO named by mistake cannot hang the program in open().
    TDescriptor in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (in.Get() < 0)
        return CopyFailure(TCopyOutcome::SourceUnreadable, errno);
    struct stat sourceInfo {};
    if (fstat(in.Get(), &sourceInfo) != 0)
        return CopyFailure(TCopyOutcome::SourceUnreadable, errno);
    if (!S_ISREG(sourceInfo.st_mode))
        return CopyFailure(TCopyOutcome::SourceUnreadable, S_ISDIR(sourceInfo.st_mode) ? EISDIR : EINVAL);
    if (target.empty())
        return CopyFailure(TCopyOutcome::WriteFailed, ENOENT);

    const std::string destination = ResolvedTarget(target);
    if (struct stat targetInfo{}; stat(destination.c_str(), &targetInfo) == 0) {
        if (S_ISDIR(targetInfo.st_mode))
            return CopyFailure(TCopyOutcome::TargetDirectory, 0);
        if (targetInfo.st_dev == sourceInfo.st_dev && targetInfo.st_ino == sourceInfo.st_ino)
            return CopyFailure(TCopyOutcome::SameFile, 0);
        // A rename would put a regular file where the device, the FIFO or the socket was.
        if (!S_ISREG(targetInfo.st_mode))
            return {TCopyOutcome::TargetNotRegular, 0, 0, FileTypeText(targetInfo.st_mode)};
    }

    TNewFile out(destination);
    if (out.Error() != 0)
        return CopyFailure(TCopyOutcome::WriteFailed, out.Error());
    if (fchmod(out.Descriptor(), sourceInfo.st_mode & 0777) != 0)
        return CopyFailure(TCopyOutcome::WriteFailed, errno);
    if (const TCopyResult copied = CopyContents(in.Get(), out.Descriptor());
        copied.Outcome != TCopyOutcome::Written)
        return copied;
    for (const TByteReplacement& replacement : replacements) {
        int error = 0;
        if (!Replace(out.Descriptor(), replacement, error))
            return error != 0 ? CopyFailure(TCopyOutcome::WriteFailed, error)
                              : TCopyResult{TCopyOutcome::Differs, replacement.Offset, 0, {}};
    }
    // A synced file has reached the disk: what its close could report later is no news about its bytes.
    if (fsync(out.Descriptor()) != 0)
        return CopyFailure(TCopyOutcome::WriteFailed, errno);
    if (const int error = out.Place())
        return CopyFailure(TCopyOutcome::WriteFailed, error);
    SyncFolder(FolderOf(destination));
    return {TCopyOutcome::Written, 0, 0, {}};
}

std::string CopyFailureText(const TCopyResult& result) {
    const std::string reason = result.Error != 0 ? std::generic_category().message(result.Error) : "";
    switch (result.Outcome) {
    case TCopyOutcome::Written:
        return "";
    case TCopyOutcome::SameFile:
        return "it is the file itself";
    case TCopyOutcome::TargetDirectory:
        return "it is a folder";
    case TCopyOutcome::TargetNotRegular:
        return "it is not a regular file (" + result.TargetType + ")";
    case TCopyOutcome::SourceUnreadable:
        return "the file could not be read" + (reason.empty() ? "" : " (" + reason + ")");
    case TCopyOutcome::Differs:
        return Format("the file has changed at offset 0x%.8x since it was scanned", {result.Offset});
    case TCopyOutcome::WriteFailed:
        break;
    }
    return "the copy could not be written" + (reason.empty() ? "" : " (" + reason + ")");
}
