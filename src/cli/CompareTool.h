// chunkwell-dump --compare: how a file differs from a good file of its kind.
#pragma once

#include "DumpOptions.h"

#include <cstdio>
#include <ostream>

// Scans Options.CompareWith (the good file) and Options.FileName as the dump scans a file, compares them
// and prints to Out, in Options.Format, one line per difference (or "No differences.") or one JSON object
// with a "differences" array. Notices and the message of a failure go to Err, each naming its file.
// Returns the exit status: 0 alike, FILES_DIFFER when they differ, 1 when a file cannot be read or scanned.
int RunCompare(const TDumpOptions& options, std::FILE* out, std::ostream& err);
