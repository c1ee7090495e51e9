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
        AppendProblemLine(buffer, problem, report.Plan ? &*report.Plan : nullptr);
        buffer.push_back('\n');
        out.FlushIfLarge();
    }
}

void AppendProblemLine(std::string& out, const TChunkProblem& problem, const TMendPlan* plan) {
    out.append("0x");
    AppendHex8(out, problem.Offset);
    out.append(": [").append(IdUtf8(problem.ID)).append("] ");
    out.append(PlannedProblemText(problem, plan));
}

void WriteProblemsJson(TOutputSink& out, const TCheckReport& report) {
    const std::vector<TChunkProblem>& problems = report.Problems;
    std::string& buffer = out.Buffer();
    buffer.append("\"problems\":[");
    for (std::size_t i = 0; i < problems.size(); ++i) {
        buffer.append(i > 0 ? ",\n" : "\n");
        AppendProblemJson(buffer, problems[i], report.Plan ? &*report.Plan : nullptr);
        out.FlushIfLarge();
    }
    buffer.push_back(']');
}

void AppendProblemJson(std::string& out, const TChunkProblem& problem, const TMendPlan* plan) {
    out.append("{\"offset\":").append(std::to_string(problem.Offset));
    out.append(",\"id\":");
    AppendJsonString(out, IdUtf8(problem.ID));
    out.append(",\"kind\":");
    AppendJsonString(out, ProblemKindName(problem.Kind));
    out.append(",\"text\":");
    AppendJsonString(out, ProblemText(problem));
    out.append(",\"found\":").append(std::to_string(problem.Found));
    if (problem.Chunk)
        out.append(",\"chunk\":").append(std::to_string(*problem.Chunk));
    if (problem.Expected)
        out.append(ExpectsSize(problem.Kind) ? ",\"expectedSize\":" : ",\"expectedValue\":")
            .append(std::to_string(*problem.Expected));
    if (const std::string* reason = plan ? NotMendedReason(*plan, problem) : nullptr) {
        out.append(",\"notMended\":");
        AppendJsonString(out, *reason);
    }
    out.push_back('}');
}
