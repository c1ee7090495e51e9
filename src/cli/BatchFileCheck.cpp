#include "BatchFileCheck.h"

#include "ErrorReport.h"
#include "FileForms.h"
#include "KsDescriptor.h"
#include "ToolSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <optional>

namespace {

TFileCheck Unreadable(std::string error) {
    return {TFileVerdict::Unreadable, std::move(error), {}};
}

std::string Failed(const char* what, int error) {
    return std::string(what) + ": " + std::strerror(error);
}

// The first bytes up to Count, fewer for a shorter file; nothing when the read fails (errno says why).
std::optional<std::string> ReadStart(int handle, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const ssize_t read = pread(handle, bytes.data() + got, count - got, static_cast<off_t>(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    bytes.resize(got);
    return bytes;
}

TFileCheck ScanAndCheck(TRiffChunkReader& reader, const TBatchEntry& entry, const TToolScan& scan) {
    int handle;
    // Non-blocking: a FIFO put in place of the file after it was listed must not hang the batch.
    do
        handle = open(entry.Path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    if (handle < 0)
        return Unreadable(Failed("cannot open", errno));
    const TDescriptor file(handle);
    struct stat info {};
    if (fstat(handle, &info) != 0)
        return Unreadable(Failed("cannot read", errno));
    if (!S_ISREG(info.st_mode))
        return Unreadable("not a regular file");
    const std::optional<std::string> start = ReadStart(handle, 4);
    if (!start)
        return Unreadable(Failed("cannot read", errno));
    const std::optional<TFileForm> form =
        start->size() == 4 ? FindFileForm(*reader.Definitions(), *start) : std::nullopt;
    if (!form && !entry.Named)
        return {TFileVerdict::NotChunkFile, {}, {}};

    TScanOptions options = scan.Options;
    if (scan.DetectByteOrder && form) {
        options.BigEndian = form->BigEndian;
        options.OddPadding = form->OddPadding;
    }
    reader.FBigEndian = options.BigEndian;
    reader.FOddPadding = options.OddPadding;
    reader.FLenientSizes = options.LenientSizes;
    // The scan and the check open the file by the name of this descriptor: they read the file opened
    // here, also when its path has been removed or given to another file since.
    reader.FFileName = "/proc/self/fd/" + std::to_string(handle);
    reader.ScanFile(0);
    if (!reader.ScannedFile())
        return Unreadable("cannot open it for the scan");
    TFileCheck check{TFileVerdict::Clean, {}, CheckFile(reader)};
    if (!check.Report.Problems.empty())
        check.Verdict = TFileVerdict::Problems;
    return check;
}

} // namespace

TFileCheck CheckBatchFile(TRiffChunkReader& reader, const TBatchEntry& entry, const TToolScan& scan) {
    if (!entry.Error.empty())
        return Unreadable(entry.Error);
    try {
        return ScanAndCheck(reader, entry, scan);
    } catch (const std::exception& error) {
        // The mend plan's proof scans again: a failure there, as in the first scan, ends this file's
        // check, not the batch.
        return Unreadable("the scan failed: " + OneLine(ScanFailureText(error, reader.FChunks.size())));
    }
}
