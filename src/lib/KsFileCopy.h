// A copy of a file with some of its bytes replaced, written to a new name: the mended copy of a file that
// must itself stay as it is. The destination holds either what it held before or the whole copy, never a
// part of it: the copy is made in the destination's folder (unnamed where the file system allows it, else
// under a temporary name), synced, and renamed over the destination. Reports by its result and never
// throws.
#pragma once

#include "KsFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TCopyOutcome {
    Written,          // the destination holds the source's bytes with every replacement made
    SameFile,         // the destination is the source (by another name, a hard or a symbolic link)
    TargetDirectory,  // the destination is a directory
    TargetNotRegular, // the destination is a device, a FIFO or a socket (or a link to one)
    SourceUnreadable, // the source is missing, not a regular file, or cannot be read
    Differs,          // the copy does not hold a replacement's Expected bytes, or ends before them
    WriteFailed,      // the copy could not be written, synced or renamed over the destination
};

struct TCopyResult {
    TCopyOutcome Outcome = TCopyOutcome::WriteFailed;
    std::uint64_t Offset = 0; // Differs: where the replacement that was not made lies
    int Error = 0;            // the system's error number behind SourceUnreadable or WriteFailed, or 0
    std::string TargetType{}; // TargetNotRegular: what the destination is ("a FIFO")
};

// Writes Source's bytes, with Replacements made in their order (each only where the copy holds its
// Expected bytes), to Target, which keeps Source's permission bits. A Target that is a symbolic link to a
// file has that file replaced; the link stays. A Target that exists and is no regular file is refused. On any
// outcome but Written, Source and Target are as they were and no temporary file is left.
[[nodiscard]] TCopyResult WriteReplacedCopy(const std::string& source, const std::string& target,
                                            const std::vector<TByteReplacement>& replacements);

// Why the copy was not written, to follow "... was not written: "; empty for Written.
[[nodiscard]] std::string CopyFailureText(const TCopyResult& result);
