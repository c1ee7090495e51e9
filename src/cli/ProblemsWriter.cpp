#include "ProblemsWriter.h"

#include "DumpWriter.h"
#include "JsonText.h"
#include "KsFormat.h"
#include "KsText.h"

TCheckReport CheckFile(const TRiffChunkReader& reader) {
    TCheckReport report{FindChunkProblems(reader), std::nullopt};
    if (reader.FLenientSizes)
        report.Plan = PlanSizeMends(reader);
    return report;
}

void WriteProblemsText(TOutputSink& out, const TCheckReport& report) {
    const std::vector<TChunkProblem>& problems = report.Problems;
    std::string& buffer = out.Buffer();
    if (problems.empty())
        buffer.append("No problems found.\n");
    for (const TChunkProblem& problem : problems) {
        buffer.append("0x");
        AppendHex8(buffer, problem.Offset);
        buffer.append(": [").append(IdUtf8(problem.ID)).append("] ");
        buffer.append(PlannedProblemText(problem, report.Plan ? &*report.Plan : nullptr)).push_back('\n');
        out.FlushIfLarge();
    }
}

void WriteProblemsJson(TOutputSink& out, const TCheckReport& report) {
    const std::vector<TChunkProblem>& problems = report.Problems;
    std::string& buffer = out.Buffer();
    buffer.append("\"problems\":[");
    for (std::size_t i = 0; i < problems.size(); ++i) {
        const TChunkProblem& problem = problems[i];
        buffer.append(i > 0 ? ",\n{\"offset\":" : "\n{\"offset\":").append(std::to_string(problem.Offset));
        buffer.append(",\"id\":");
        AppendJsonString(buffer, IdUtf8(problem.ID));
        buffer.append(",\"kind\":");
        AppendJsonString(buffer, ProblemKindName(problem.Kind));
        buffer.append(",\"text\":");
        AppendJsonString(buffer, ProblemText(problem));
        buffer.append(",\"found\":").append(std::to_string(problem.Found));
        if (problem.Chunk)
            buffer.append(",\"chunk\":").append(std::to_string(*problem.Chunk));
        if (problem.Expected)
            buffer.append(ExpectsSize(problem.Kind) ? ",\"expectedSize\":" : ",\"expectedValue\":")
                .append(std::to_string(*problem.Expected));
        if (const std::string* reason = report.Plan ? NotMendedReason(*report.Plan, problem) : nullptr) {
            buffer.append(",\"notMended\":");
            AppendJsonString(buffer, *reason);
        }
        buffer.push_back('}');
        out.FlushIfLarge();
    }
    buffer.push_back(']');
}
