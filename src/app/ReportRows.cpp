/*
 * Turns problems and mends into rows of text, in the order they are given. For a cancelled scan,
 * the caller first narrows the problems with ProblemsBeforeCancel and then passes them to
 * CancelledScanRows, which does no filtering itself; both take the place where the scan stopped
 * from ScannedEnd.
 */
#include "ReportRows.h"

#include "KsFormat.h"
#include "KsText.h"

#include <algorithm>

namespace {

// The value Mend Sizes would write where it plans one, else the one the check worked out. A cut index has
// none: what the file holds of it is no size to give it.
std::string ShouldBeColumn(const TChunkProblem& problem, const TMendPlan* plan) {
    if (problem.Kind == TProblemKind::IndexCutShort)
        return {};
    // A planned mend wins over the expected size. Without a plan, or without a mend for this
    // problem, the expected size is shown, and if there is none the cell stays empty.
    if (const TSizeMend* mend = plan ? MendFor(*plan, problem) : nullptr)
        return std::to_string(mend->NewSize);
    return problem.Expected ? std::to_string(*problem.Expected) : std::string();
}

} // namespace

std::vector<TReportRow> ProblemRows(const std::vector<TChunkProblem>& problems, const TMendPlan* plan) {
    std::vector<TReportRow> rows;
    const std::size_t shown = std::min(problems.size(), SHOWN_PROBLEMS);
    // One more than the problems shown, for the row that counts the rest.
    rows.reserve(shown + 1);
    for (std::size_t i = 0; i < shown; ++i) {
        const TChunkProblem& problem = problems[i];
        rows.push_back(
            {{HexOffsetText(problem.Offset), IdUtf8(problem.ID),
              WithNotMendedNote(ProblemWhat(problem), problem, plan), ShouldBeColumn(problem, plan)},
             PlannedProblemText(problem, plan)});
    }
    // With 1250 problems, 1000 rows are followed by one that says "... and 250 more problems";
    // with exactly 1000 no such row is added.
    if (problems.size() > shown)
        rows.push_back({{"", "",
                         Format("... and %u more problems (chunkwell-dump --check lists them all)",
                                {static_cast<std::uint64_t>(problems.size() - shown)}),
                         ""}});
    return rows;
}

// A last chunk at offset 12 with 16 bytes of data gives 12 + 8 + 16 = 36; a last container at 36
// gives 48, as its children may not have been listed yet.
std::uint64_t ScannedEnd(const TChunkList& chunks) {
    if (chunks.empty())
        return 0;
    // The chunks come in file order, a container before its children: past the last one's header, or
    // past the last chunk's data, the scan had not looked.
    const TRiffChunk& last = chunks[chunks.size() - 1];
    constexpr std::uint64_t CHUNK_HEADER = 8;
    constexpr std::uint64_t CONTAINER_HEADER = 12;
    return last.IsContainer() ? last.Offset + CONTAINER_HEADER
                              : last.Offset + CHUNK_HEADER + chunks.LongSize(last);
}

// Works on its own copy of the list. A problem exactly at the end is dropped too: with an end of
// 36, one at 35 stays and one at 36 goes. An empty chunk list gives an end of 0, so nothing stays.
std::vector<TChunkProblem> ProblemsBeforeCancel(std::vector<TChunkProblem> problems,
                                                const TChunkList& chunks) {
    const std::uint64_t end = ScannedEnd(chunks);
    std::erase_if(problems, [end](const TChunkProblem& problem) { return problem.Offset >= end; });
    return problems;
}

std::vector<TReportRow> CancelledScanRows(const std::vector<TChunkProblem>& problems,
                                          const TChunkList& chunks) {
    std::vector<TReportRow> rows = ProblemRows(problems);
    const std::string text = Format("the scan was cancelled at %s: the bytes from there on were not read "
                                    "and have not been judged; Reanalyse File (F5) scans the whole file",
                                    {HexOffsetText(ScannedEnd(chunks))});
    // The sentence is long for a cell, so it is given as the row's tip as well.
    rows.push_back({{"", "", text, ""}, text});
    return rows;
}

std::vector<std::string> LeftOutLines(const std::vector<TLeftOutMend>& leftOut) {
    std::vector<std::string> lines;
    lines.reserve(leftOut.size());
    for (const TLeftOutMend& entry : leftOut)
        lines.push_back(HexOffsetText(entry.Mend.ChunkOffset) + " [" + IdUtf8(entry.Mend.ID) +
                        "] should be " + std::to_string(entry.Mend.NewSize) + ": " + entry.Reason);
    return lines;
}

std::vector<TReportRow> MendRows(const std::vector<TSizeMend>& mends) {
    std::vector<TReportRow> rows;
    rows.reserve(mends.size());
    for (const TSizeMend& mend : mends)
        rows.push_back({{HexOffsetText(mend.ChunkOffset), IdUtf8(mend.ID), std::to_string(mend.OldSize),
                         std::to_string(mend.NewSize)}});
    return rows;
}
