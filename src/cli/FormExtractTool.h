// chunkwell-edit FILE OFFSET --extract-form OUT: the form that starts at OFFSET, copied to OUT with its
// sizes mended as --mend-sizes mends them, so that a WAVE carved from a card image, or the second of two
// files joined end to end, comes out playable.
#pragma once

#include "EditOptions.h"

#include <ostream>

// Exit status 0 when OUT was written, 1 when nothing was: no form starts at OFFSET (or its chunks do
// not chain), FILE cannot be read, or OUT is refused or cannot be written (as --mend-sizes --output).
[[nodiscard]] int RunExtractForm(const TEditOptions& options, std::ostream& out, std::ostream& err);
