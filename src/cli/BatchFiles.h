// The files a batch check reads: its FILE operands, and the files of its FOLDER operands, in an order that
// depends only on the names (operands as given, a folder's entries sorted by their bytes, a sub-folder's
// files at its name's place), so that the output is the same from run to run.
#pragma once

#include <string>
#include <vector>

struct TBatchEntry {
    // The operand, or the folder's path, '/' and the entry's name.
    std::string Path;
    // Named on the command line: checked whatever its first four bytes are.
    bool Named = false;
    // Why it cannot be checked, as the listing found it ("not a regular file", "cannot open: ..."); empty
    // for a regular file, which the check opens.
    std::string Error;
};

// Recursive: the files of sub-folders too. A folder reached a second time (by a symbolic link, or named
// twice) is not read again: folders are known by device and inode. Entries that are neither folders nor
// regular files (a FIFO, a device, a dangling link) are listed with their Error, never opened.
[[nodiscard]] std::vector<TBatchEntry> ListBatchFiles(const std::vector<std::string>& operands,
                                                      bool recursive);
