// The problems report of chunkwell-dump --check: one line per problem, or a JSON array.
#pragma once

#include "ChunkProblems.h"
#include "SizeMending.h"

#include <optional>
#include <string>
#include <vector>

class TOutputSink;

// What --check found, and after a lenient scan the mends that answer the problems' sizes.
struct TCheckReport {
    std::vector<TChunkProblem> Problems;
    std::optional<TMendPlan> Plan;
};

// After a lenient scan, the problems and the mend plan; after a strict one, the problems alone.
[[nodiscard]] TCheckReport CheckFile(const TRiffChunkReader& reader);

// "0x%.8x: [ID] text" per problem, the offset in upper-case hexadecimal as the tree shows offsets; "No
// problems found." when there are none. A size the mend plan leaves out is followed by "; not mended: "
// and the reason, so that every "should be" left without that note is what chunkwell-edit --mend-sizes
// writes.
void WriteProblemsText(TOutputSink& out, const TCheckReport& report);

// "problems":[...], one object per problem: offset, id, kind (ProblemKindName), text, found, "chunk" (its
// index in the JSON's "chunks") when it has one, "expectedSize" (for a fmt field "expectedValue") when
// the right value is known, and "notMended" with the reason when the mend plan leaves that size out.
void WriteProblemsJson(TOutputSink& out, const TCheckReport& report);

// One problem as WriteProblemsText prints it, without the line break; Plan may be null.
void AppendProblemLine(std::string& out, const TChunkProblem& problem, const TMendPlan* plan);
// One problem's object as WriteProblemsJson writes it; Plan may be null.
void AppendProblemJson(std::string& out, const TChunkProblem& problem, const TMendPlan* plan);
