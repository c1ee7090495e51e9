// chunkwell-edit --mend-sizes: the sizes of a file cut short or written to a pipe, mended so that each
// form and the last chunk of every level end where the file's bytes do (src/chunks/SizeMending.h).
#pragma once

#include "EditOptions.h"

#include <ostream>

// Scans Options.FileName leniently, in the byte order and padding that the form named by its first four
// bytes calls for ([Forms] of RiffDef.ini), and lists the sizes to mend on Out: a header line, then per
// size the chunk's offset and ID, the old and the new size, and where the size field lies. Writes them
// unless DryRun, each only where the file still holds the old size, and reads them back. Scan notices
// and the one message of a failure go to Err. Returns the exit status: 0 mended, nothing to mend or a
// dry run; 1 when the file cannot be read, names no listed form, the scan fails, or a size is not
// written or does not read back (the sizes written before it stay written).
int RunMendSizes(const TEditOptions& options, std::ostream& out, std::ostream& err);
