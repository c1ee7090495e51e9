// chunkwell-edit's changes of structure: a chunk deleted, saved apart, its data replaced, a chunk
// inserted, a pad byte added, trailing bytes cut.
#pragma once

#include "ChunkDocument.h"
#include "EditOptions.h"
#include "StructureEdits.h"

#include <ostream>

// Scans Options.FileName as the main window does (no fields), plans Options.Action at the chunk at
// Options.Offset and, unless DryRun, writes the new version over the file (or to OutputFileName) through
// a temporary file read back before it takes the name. Prints what changed to Out; progress (on a
// terminal only), scan notices and the one message of a refusal or failure to Err. Returns the exit
// status: 0 done or a dry run, 1 when nothing was written (the file is then as it was).
int RunStructureEdit(const TEditOptions& options, std::ostream& out, std::ostream& err);
// Prints the planned Edit (its title and changes) to Out and, unless DryRun, writes it as
// RunStructureEdit does; a refusal or failure is the one message on Err. The exit status as there.
int WritePlannedStructureEdit(const TChunkDocument& document, const TStructurePlan& plan,
                              const TEditOptions& options, std::ostream& out, std::ostream& err);
