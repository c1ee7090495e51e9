// chunkwell-edit --to-rf64 and --to-riff: a RIFF/WAVE over 4 GiB whose 32-bit sizes wrapped turned into
// RF64, and an RF64 whose sizes all fit turned back into RIFF, as Rf64Conversion.h plans them.
#pragma once

#include "EditOptions.h"

#include <ostream>

// Prints the plan on Out, then (without --dry-run) writes it: the headers in place, or a new version
// through the safe save (to --output NEW when given), read back either way. Returns the exit status; a
// refusal or failure has its message on Err and leaves FILE as it was.
int RunRf64Conversion(const TEditOptions& options, std::ostream& out, std::ostream& err);
