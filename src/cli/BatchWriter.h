// The output of a batch check: a line (or a JSON object on a line) per file, and a summary.
#pragma once

#include "BatchFileCheck.h"
#include "OutputFormat.h"

#include <cstddef>
#include <string>

// How many files came to each verdict.
struct TBatchTally {
    std::size_t Checked = 0; // Clean and Problems
    std::size_t WithProblems = 0;
    std::size_t NotChunkFiles = 0;
    std::size_t Unreadable = 0;

    void Add(TFileVerdict verdict);
};

// A batch's output in one format, chosen once for the batch: the piece printed for each file and the
// summary printed after the files. Each piece ends in a line break.
struct TBatchWriter {
    void (*AppendFile)(std::string& out, const std::string& path, const TFileCheck& check);
    void (*AppendSummary)(std::string& out, const TBatchTally& tally);
};

// Text: "PATH: N problems, first 0x00000000: [RIFF] text" for a file with problems, the first as the
// single check prints it; "PATH: not checked: why" for a file that cannot be read; nothing for the
// others; the path's own line breaks are blanks. Then "files checked: N, with problems: N, not chunk
// files: N, unreadable: N".
// JSON: {"path":...,"status":"clean"|"problems"|"not-chunk-file"|"unreadable"} with "problems" (the
// count) and "first" (the first problem's object, as --check --json writes it) for a checked file,
// "error" for an unreadable one. Then {"summary":{"checked":N,"withProblems":N,"notChunkFiles":N,
// "unreadable":N}}.
[[nodiscard]] TBatchWriter BatchWriterFor(TOutputFormat format);
