// chunkwell-edit's text= setting: a decoded text field given a new text.
#pragma once

#include "EditOptions.h"

#include <ostream>

// Scans Options.FileName as RunEdit does (fields decoded), finds the text field at Options.Offset and
// plans its new text (TextEdits.h), printed to Out; unless DryRun, writes it: a text of fixed width in
// place, as RunEdit writes a field, a text to its chunk's end as a change of structure is written,
// through a new version read back before it takes the name. The one message of a refusal or
// failure goes to Err. Returns the exit status: 0 done or a dry run, 1 when nothing was written.
int RunTextEdit(const TEditOptions& options, std::ostream& out, std::ostream& err);
