// The text rows of the Problems panel and of the Mend Sizes list.
#pragma once

#include "ChunkList.h"
#include "ChunkProblems.h"
#include "SizeMending.h"
#include "WindowServices.h"

#include <vector>

// A crafted file may have a million problems; the panel lists this many, and then a row that counts the
// rest (the dump tool's --check lists all).
inline constexpr std::size_t SHOWN_PROBLEMS = 1000;

// Offset, ID, what is wrong, the right value (as Mend Sizes would write it), per problem; each row's
// whole line as its tip.
[[nodiscard]] std::vector<TReportRow> ProblemRows(const std::vector<TChunkProblem>& problems,
                                                  const TMendPlan* plan = nullptr);
// After a scan that the user stopped: where the chunks it listed end, and the problems found before
// there. Those at or after it come from the part not scanned (whose bytes would pass for bytes after the
// last chunk), not from the file.
[[nodiscard]] std::uint64_t ScannedEnd(const TChunkList& chunks);
[[nodiscard]] std::vector<TChunkProblem> ProblemsBeforeCancel(std::vector<TChunkProblem> problems,
                                                              const TChunkList& chunks);
// The rows of those problems, and after them a row that says the scan was stopped and where.
[[nodiscard]] std::vector<TReportRow> CancelledScanRows(const std::vector<TChunkProblem>& problems,
                                                        const TChunkList& chunks);
// Offset, ID, old size, new size, per mend.
[[nodiscard]] std::vector<TReportRow> MendRows(const std::vector<TSizeMend>& mends);
// One line per size the mend plan leaves out: "0x0000003A [JUNK] should be 2: it lies after ...".
[[nodiscard]] std::vector<std::string> LeftOutLines(const std::vector<TLeftOutMend>& leftOut);
