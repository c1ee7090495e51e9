#include "BatchWriter.h"

#include "JsonText.h"
#include "ToolSupport.h"

namespace {

const char* StatusName(TFileVerdict verdict) {
    switch (verdict) {
    case TFileVerdict::Clean:
        return "clean";
    case TFileVerdict::Problems:
        return "problems";
    case TFileVerdict::NotChunkFile:
        return "not-chunk-file";
    case TFileVerdict::Unreadable:
        break;
    }
    return "unreadable";
}

const TMendPlan* PlanOf(const TFileCheck& check) {
    return check.Report.Plan ? &*check.Report.Plan : nullptr;
}

void AppendBatchText(std::string& out, const std::string& path, const TFileCheck& check) {
    if (check.Verdict == TFileVerdict::Problems) {
        const std::size_t count = check.Report.Problems.size();
        out.append(OneLine(path)).append(": ").append(std::to_string(count));
        out.append(count == 1 ? " problem, first " : " problems, first ");
        AppendProblemLine(out, check.Report.Problems.front(), PlanOf(check));
        out.push_back('\n');
    } else if (check.Verdict == TFileVerdict::Unreadable) {
        out.append(OneLine(path)).append(": not checked: ").append(check.Error).push_back('\n');
    }
}

void AppendBatchJson(std::string& out, const std::string& path, const TFileCheck& check) {
    out.append("{\"path\":");
    AppendJsonString(out, path);
    out.append(",\"status\":\"").append(StatusName(check.Verdict)).push_back('"');
    if (check.Verdict == TFileVerdict::Clean || check.Verdict == TFileVerdict::Problems)
        out.append(",\"problems\":").append(std::to_string(check.Report.Problems.size()));
    if (check.Verdict == TFileVerdict::Problems) {
        out.append(",\"first\":");
        AppendProblemJson(out, check.Report.Problems.front(), PlanOf(check));
    }
    if (check.Verdict == TFileVerdict::Unreadable) {
        out.append(",\"error\":");
        AppendJsonString(out, check.Error);
    }
    out.append("}\n");
}

void AppendBatchSummaryText(std::string& out, const TBatchTally& tally) {
    out.append("files checked: ").append(std::to_string(tally.Checked));
    out.append(", with problems: ").append(std::to_string(tally.WithProblems));
    out.append(", not chunk files: ").append(std::to_string(tally.NotChunkFiles));
    out.append(", unreadable: ").append(std::to_string(tally.Unreadable)).push_back('\n');
}

void AppendBatchSummaryJson(std::string& out, const TBatchTally& tally) {
    out.append("{\"summary\":{\"checked\":").append(std::to_string(tally.Checked));
    out.append(",\"withProblems\":").append(std::to_string(tally.WithProblems));
    out.append(",\"notChunkFiles\":").append(std::to_string(tally.NotChunkFiles));
    out.append(",\"unreadable\":").append(std::to_string(tally.Unreadable)).append("}}\n");
}

} // namespace

void TBatchTally::Add(TFileVerdict verdict) {
    switch (verdict) {
    case TFileVerdict::Problems:
        ++WithProblems;
        [[fallthrough]];
    case TFileVerdict::Clean:
        ++Checked;
        break;
    case TFileVerdict::NotChunkFile:
        ++NotChunkFiles;
        break;
    case TFileVerdict::Unreadable:
        ++Unreadable;
        break;
    }
}

TBatchWriter BatchWriterFor(TOutputFormat format) {
    switch (format) {
    case TOutputFormat::Json:
        return {AppendBatchJson, AppendBatchSummaryJson};
    case TOutputFormat::Text:
        break;
    }
    return {AppendBatchText, AppendBatchSummaryText};
}
