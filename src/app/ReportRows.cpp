#include "ReportRows.h"

#include "KsFormat.h"
#include "KsText.h"

namespace {

// The value Mend Sizes would write where it plans one, else the one the check worked out. A cut index has
// none: what the file holds of it is no size to give it.
std::string ShouldBeColumn(const TChunkProblem& problem, const TMendPlan* plan) {
    if (problem.Kind == TProblemKind::IndexCutShort)
        return {};
    if (const TSizeMend* mend = plan ? MendFor(*plan, problem) : nullptr)
        return std::to_string(mend->NewSize);
    return problem.Expected ? std::to_string(*problem.Expected) : std::string();
}

} // namespace

std::vector<TReportRow> ProblemRows(const std::vector<TChunkProblem>& problems, const TMendPlan* plan) {
    std::vector<TReportRow> rows;
    const std::size_t shown = std::min(problems.size(), SHOWN_PROBLEMS);
    rows.reserve(shown + 1);
    for (std::size_t i = 0; i < shown; ++i) {
        const TChunkProblem& problem = problems[i];
        rows.push_back(
            {{HexOffsetText(problem.Offset), IdUtf8(problem.ID),
              WithNotMendedNote(ProblemWhat(problem), problem, plan), ShouldBeColumn(problem, plan)},
             PlannedProblemText(problem, plan)});
    }
    if (problems.size() > shown)
        rows.push_back({{"", "",
                         Format("... and %u more problems (chunkwell-dump --check lists them all)",
                                {static_cast<std::uint64_t>(problems.size() - shown)}),
                         ""}});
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
