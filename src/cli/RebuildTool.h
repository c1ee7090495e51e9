// chunkwell-edit --rebuild-as and --rebuild-from: a WAVE (or, from a good file, an AIFF or an AVI) whose
// first bytes are gone, its samples written to a new file under a canonical header of the settings given
// or a good file's chunks (src/document).
#pragma once

#include "EditOptions.h"

#include <ostream>

// Prints the plan on Out (the settings, or the chunks taken from GOOD and kept of FILE and those the
// destroyed region reaches into; the destroyed region, where the samples start, the frames kept and what
// of FILE is left out); unless DryRun, writes OutputFileName, reads it back and proves it before
// it takes that name. FILE is never written. Returns the exit status: 0 written or a dry run, 1 when FILE
// cannot be read, holds no frame after its destroyed region (or starts with varying bytes that no
// surviving header ends), GOOD is no WAVE, AIFF or AVI or of other settings than a fmt or COMM FILE still
// holds, or the copy is refused or not as planned.
int RunRebuild(const TEditOptions& options, std::ostream& out, std::ostream& err);
