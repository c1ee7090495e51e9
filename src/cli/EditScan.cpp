/*
 * Scans the file to be changed with the user's digit grouping, turning an unreadable file or an
 * exception into one message and false, and builds save options whose callback prints a
 * percentage.
 */
#include "EditScan.h"

#include "ErrorReport.h"
#include "KsFile.h"
#include "KsFormat.h"
#include "ToolSupport.h"

#include <exception>
#include <unistd.h>

bool ScanForChange(TChunkDocument& document, const std::string& fileName, const TToolScan& scan,
                   std::ostream& err) {
    if (!IsReadable(fileName)) {
        err << EDIT_MESSAGE_PREFIX << "cannot open " << Format("'%s'", {OneLine(fileName)})
            << " for reading\n";
        return false;
    }
    try {
        ScanAsTheWindowDoes(document, scan, fileName, TDigitGrouping::User());
    } catch (const std::exception& error) {
        err << EDIT_MESSAGE_PREFIX
            << "scan failed: " << OneLine(ScanFailureText(error, document.Chunks().size())) << '\n';
        return false;
    }
    return true;
}

TSpliceOptions CopyProgress(std::ostream& err) {
    TSpliceOptions options;
    // The callback holds Err by reference, so the stream must outlive the options.
    if (isatty(STDERR_FILENO))
        options.Progress = [&err](std::uint64_t done, std::uint64_t total) {
            // The carriage return redraws the same line. Division rounds down, so 1 of 3 shows
            // 33%, and a total of zero shows 100% instead of dividing by zero.
            err << '\r' << EDIT_MESSAGE_PREFIX << (total == 0 ? 100 : done * 100 / total) << "% written"
                << std::flush;
            if (done >= total)
                err << '\n';
            return true;
        };
    return options;
}
