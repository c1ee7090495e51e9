/*
 * Copies one form out of a larger file, has the copy scanned and writes a version with mended
 * sizes to a target. ExtractForm drives it: CopyFormBeside puts the form's bytes into an unnamed
 * file in the target's folder, and detection, scan and mended write then read that file through
 * its /proc/self/fd path. The TFormCopy that owns the descriptor therefore has to live until the
 * mended copy is written. Failures come back as text in Error, a refused copy through its refusal
 * kind and error number.
 */
#include "FormExtraction.h"

#include "ChunkDocument.h"
#include "KsFileReplace.h"
#include "KsFormat.h"
#include "MendWrites.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

namespace {

// O_NONBLOCK keeps the open of a FIFO without a writer from hanging, and O_NOCTTY keeps a terminal
// from becoming the controlling one.
int OpenForReading(const std::string& fileName) {
    int handle;
    do
        handle = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    return handle;
}

// Copies in blocks of at most 1 MiB. Reads by explicit offset, so the source's file position is
// neither used nor moved; the writes go on from the target's position.
bool CopyRange(int from, std::uint64_t offset, std::uint64_t count, int to) {
    std::vector<char> block(std::size_t{1} << 20);
    std::uint64_t done = 0;
    while (done < count) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), count - done));
        const ssize_t got = pread(from, block.data(), wanted, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // The source ending before count bytes is a failure too, not a shorter copy.
        if (got <= 0)
            return false;
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = write(to, block.data() + written, static_cast<std::size_t>(got - written));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0)
                return false;
            written += put;
        }
        done += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The error number arrives by value, taken before the reset below can close the unnamed file and
// change errno.
TFormCopy CopyRefused(TFormCopy copy, TFormCopyRefusal refusal, int error = 0) {
    copy.Bytes.reset();
    copy.Refusal = refusal;
    copy.Error = error;
    return copy;
}

std::string QuotedFileName(const std::string& fileName) {
    return "'" + fileName + "'";
}

} // namespace

// The path holds in this process and while Bytes keeps the descriptor open; without one it is
// empty.
std::string TFormCopy::Path() const {
    return Bytes ? "/proc/self/fd/" + std::to_string(Bytes->Get()) : std::string();
}

TFormCopy CopyFormBeside(const std::string& fileName, std::uint64_t offset,
                         const TProfileSnapshot& definitions, const std::string& target) {
    TFormCopy copy;
    copy.Offset = offset;
    const int handle = OpenForReading(fileName);
    if (handle < 0)
        return CopyRefused(std::move(copy), TFormCopyRefusal::Unreadable, errno);
    const TDescriptor file(handle);
    copy.Form = FormToExtract(handle, definitions, offset);
    if (!copy.Form)
        return CopyRefused(std::move(copy), TFormCopyRefusal::NoForm);
    int copyHandle;
    do
        copyHandle = open(FolderOf(target).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    while (copyHandle < 0 && errno == EINTR);
    if (copyHandle < 0)
        return CopyRefused(std::move(copy), TFormCopyRefusal::NoFolder, errno);
    copy.Bytes = std::make_unique<TDescriptor>(copyHandle);
    // The 8 bytes are the form's ID and size field ahead of its chunks: with a ChunksSize of 36,
    // 44 bytes are copied.
    if (!CopyRange(handle, copy.Form->Offset, 8 + copy.Form->ChunksSize, copyHandle))
        return CopyRefused(std::move(copy), TFormCopyRefusal::CopyFailed, errno);
    return copy;
}

std::string FormCopyRefusalText(const TFormCopy& copy, const std::string& shownName,
                                const std::string& shownTarget) {
    switch (copy.Refusal) {
    case TFormCopyRefusal::None:
        return {};
    case TFormCopyRefusal::Unreadable:
        return "cannot open " + shownName + " for reading";
    case TFormCopyRefusal::NoForm:
        return Format("no form of [Forms] whose chunks chain starts at 0x%.8x of ", {copy.Offset}) +
               shownName;
    case TFormCopyRefusal::NoFolder:
        return "cannot copy the form beside " + shownTarget + ": " + std::strerror(copy.Error);
    case TFormCopyRefusal::CopyFailed:
        return "cannot copy the form of " + shownName + ": " + std::strerror(copy.Error);
    }
    return {};
}

TFormExtraction ExtractForm(const std::string& fileName, std::uint64_t offset,
                            const std::string& definitionsDir, const std::string& target) {
    TFormExtraction extraction;
    TChunkDocument document(definitionsDir);
    document.ChunkReader->RefreshDefinitions();
    // The definitions are taken after the refresh above, and the copy stays alive to the end
    // because its path is used down to the mended write.
    const TFormCopy copy = CopyFormBeside(fileName, offset, *document.ChunkReader->Definitions(), target);
    if (!copy.Bytes) {
        extraction.Error = FormCopyRefusalText(copy, QuotedFileName(fileName), QuotedFileName(target));
        return extraction;
    }
    const std::optional<TFileForm> form = document.DetectForm(copy.Path());
    if (!form) {
        extraction.Error = "the form's copy starts with no form listed in [Forms] of RiffDef.ini";
        return extraction;
    }
    try {
        // The byte order and padding found in the copy have to be set before the scan that reads
        // sizes by them.
        document.SetScanOptions({form->BigEndian, form->OddPadding, true});
        document.Scan(copy.Path());
    } catch (const std::exception& error) {
        extraction.Error = std::string("the form's copy could not be read: ") + error.what();
        return extraction;
    }
    // The mends are planned from what the scan listed, so the plan comes after it. Plan stays
    // filled in even when the write below sets Error.
    extraction.Plan = PlanSizeMends(*document.ChunkReader);
    const TMendedCopy mended =
        WriteMendedCopyOf(copy.Path(), extraction.Plan.Mends, document.ChunkReader->FBigEndian, target);
    if (mended.Copy.Outcome != TCopyOutcome::Written)
        extraction.Error = QuotedFileName(target) + " was not written: " + CopyFailureText(mended.Copy);
    else if (!mended.HoldsMends)
        extraction.Error = QuotedFileName(target) + " does not hold the new sizes after the write";
    return extraction;
}
