// chunkwell-edit's changes of structure: a chunk deleted, saved apart, its data replaced, a chunk
// inserted, a pad byte added, trailing bytes cut.
#pragma once

#include "EditOptions.h"

#include <ostream>

// Scans Options.FileName as the main window does (no fields), plans Options.Action at the chunk at
// Options.Offset and, unless DryRun, writes the new version over the file (or to OutputFileName) through
// a temporary file read back before it takes the name. Prints what changed to Out; progress (on a
// terminal only), scan notices and the one message of a refusal or failure to Err. Returns the exit
// status: 0 done or a dry run, 1 when nothing was written (the file is then as it was).
int RunStructureEdit(const TEditOptions& options, std::ostream& out, std::ostream& err);
