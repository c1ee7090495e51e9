// chunkwell-edit --to-rf64: a RIFF/WAVE over 4 GiB whose 32-bit sizes wrapped turned into RF64, its true
// sizes in a ds64 chunk written where the recorder left a JUNK chunk for one.
#pragma once

#include "EditOptions.h"

#include <ostream>

// Prints the plan on Out, then (without --dry-run) writes the headers and reads the file back. Returns the
// exit status; a refusal or failure has its message on Err and leaves FILE as it was.
int RunToRf64(const TEditOptions& options, std::ostream& out, std::ostream& err);
