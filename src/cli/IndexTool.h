// chunkwell-edit --rebuild-index: an AVI's idx1 and frame counts made anew from the frames of its movi
// list (AviIndexRebuild.h).
#pragma once

#include "EditOptions.h"

#include <ostream>

// Prints the plan on Out, then (without --dry-run) writes the new version over FILE, or to --output NEW,
// read back before it takes the name. Returns the exit status; a refusal or failure has its message on
// Err and leaves FILE as it was.
int RunRebuildIndex(const TEditOptions& options, std::ostream& out, std::ostream& err);
