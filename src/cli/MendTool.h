// chunkwell-edit --mend-sizes: the sizes of a file cut short or written to a pipe, mended so that each
// form and the last chunk of every level end where the file's bytes do (src/chunks/SizeMending.h).
#pragma once

#include "EditOptions.h"

#include <ostream>

// Scans Options.FileName leniently, in the byte order and padding that the form named by its first four
// bytes calls for ([Forms] of RiffDef.ini), and lists the sizes to mend on Out: a header line, then per
// size the chunk's offset and ID, the old and the new size, and where the size field lies. Options'
// BigEndian and OddPadding, when given, must agree with that form. Unless DryRun, writes the sizes into
// the file, each only where the file still holds the old size, or with an OutputFileName writes a copy
// of the file with them there (also with nothing to mend), the file left as it is; then reads them back.
// Scan notices and the one message of a failure go to Err. Returns the exit status: 0 mended, nothing to
// mend or a dry run; 1 when the file cannot be read, names no listed form or one the options disagree
// with, the scan fails, a size is not written or does not read back (in place, the sizes written before
// it stay written), or the copy is refused or cannot be written.
int RunMendSizes(const TEditOptions& options, std::ostream& out, std::ostream& err);
