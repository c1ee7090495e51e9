#include "FormExtractTool.h"

#include "ChunkDocument.h"
#include "EditScan.h"
#include "FormSearch.h"
#include "KsDescriptor.h"
#include "KsFormat.h"
#include "MendTool.h"
#include "ToolSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

int OpenForReading(const std::string& fileName) {
    int handle;
    do
        handle = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    while (handle < 0 && errno == EINTR);
    return handle;
}

// The folder OUT goes to, where the form's bytes wait for the mended copy without a name of their own.
std::string FolderOf(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

bool CopyRange(int from, std::uint64_t offset, std::uint64_t count, int to) {
    std::vector<char> block(std::size_t{1} << 20);
    std::uint64_t done = 0;
    while (done < count) {
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), count - done));
        const ssize_t got = pread(from, block.data(), wanted, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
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

} // namespace

int RunExtractForm(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    const int handle = OpenForReading(options.FileName);
    if (handle < 0) {
        err << EDIT_MESSAGE_PREFIX << "cannot open " << shownName << " for reading\n";
        return 1;
    }
    const TDescriptor file(handle);
    TChunkDocument document(options.DefinitionsDir);
    document.ChunkReader->RefreshDefinitions();
    const std::optional<TFoundForm> form =
        FormToExtract(handle, *document.ChunkReader->Definitions(), options.Offset);
    if (!form) {
        err << EDIT_MESSAGE_PREFIX
            << Format("no form of [Forms] whose chunks chain starts at 0x%.8x of ", {options.Offset})
            << shownName << ": nothing written\n";
        return 1;
    }
    int copyHandle;
    do
        copyHandle = open(FolderOf(options.ActionFileName).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    while (copyHandle < 0 && errno == EINTR);
    if (copyHandle < 0) {
        err << EDIT_MESSAGE_PREFIX << "cannot copy the form beside '" << OneLine(options.ActionFileName)
            << "': " << std::strerror(errno) << ": nothing written\n";
        return 1;
    }
    const TDescriptor copy(copyHandle);
    if (!CopyRange(handle, form->Offset, 8 + form->ChunksSize, copyHandle)) {
        err << EDIT_MESSAGE_PREFIX << "cannot copy the form of " << shownName << ": " << std::strerror(errno)
            << ": nothing written\n";
        return 1;
    }
    TEditOptions mend = options;
    mend.MendSizes = true;
    mend.Action = TStructureAction::None;
    mend.FileName = "/proc/self/fd/" + std::to_string(copyHandle);
    mend.OutputFileName = options.ActionFileName;
    return RunMendSizes(mend, out, err);
}
