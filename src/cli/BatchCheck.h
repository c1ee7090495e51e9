// chunkwell-dump --check of several files or of folders: every file checked on all cores, a line per file
// with problems and a summary, in the same order whatever the threads' timing.
#pragma once

#include "DumpOptions.h"

// Whether the command line asks for a batch: --check with several operands, or with one that is a
// folder. A single FILE keeps the single check's output.
[[nodiscard]] bool IsBatchCheck(const TDumpOptions& options);

// Runs the batch and returns the exit status: 1 when the output cannot be written; else PROBLEMS_FOUND
// when any file has problems; else 1 when a file cannot be read; else 0. Files that are not chunk files
// do not count. The results go to standard output; a progress count to standard error when it is a terminal.
[[nodiscard]] int RunBatchCheck(const TDumpOptions& options);
