// The output of a batch check: a line (or a JSON object on a line) per file, and a summary.
#pragma once

#include "BatchFileCheck.h"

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

// "PATH: N problems, first 0x00000000: [RIFF] text" for a file with problems, the first as the single
// check prints it; "PATH: not checked: why" for a file that cannot be read; nothing for the others. Each
// line ends in a line break; the path's own line breaks are blanks.
void AppendBatchText(std::string& out, const std::string& path, const TFileCheck& check);
// {"path":...,"status":"clean"|"problems"|"not-chunk-file"|"unreadable"} with "problems" (the count)
// and "first" (the first problem's object, as --check --json writes it) for a checked file, "error"
// for an unreadable one; a line of its own.
void AppendBatchJson(std::string& out, const std::string& path, const TFileCheck& check);

// "files checked: N, with problems: N, not chunk files: N, unreadable: N" and a line break.
void AppendBatchSummaryText(std::string& out, const TBatchTally& tally);
// {"summary":{"checked":N,"withProblems":N,"notChunkFiles":N,"unreadable":N}} and a line break.
void AppendBatchSummaryJson(std::string& out, const TBatchTally& tally);
