// chunkwell-edit's work: one header or field edit of a file by the editor's rules, told as the old and
// the new bytes.
#pragma once

#include "ChunkDocument.h"
#include "EditOptions.h"

#include <ostream>

// Scans Options.FileName as the main window does (fields decoded), finds the chunk or field at
// Options.Offset, applies the settings and writes the changed bytes in place, unless DryRun. Prints the
// node and its old and new bytes to Out only when it succeeds; scan notices and the one message of a
// failure go to Err. Returns the exit status: 0 done, 1 when nothing could be written as asked (the file
// is then untouched, unless the write itself failed part-way).
int RunEdit(const TEditOptions& options, std::ostream& out, std::ostream& err);

// Writes Change in place into the file Document scanned, as RunEdit writes its edit, and reads it back;
// prints Title with the old and new bytes to Out when done (or, with DryRun, without writing). Returns
// the exit status.
int WriteChangeInPlace(const TChunkDocument& document, const std::string& title,
                       const TByteReplacement& change, const TEditOptions& options, std::ostream& out,
                       std::ostream& err);
