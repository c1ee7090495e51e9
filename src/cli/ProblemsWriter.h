// The problems report of chunkwell-dump --check: one line per problem, or a JSON array.
#pragma once

#include "ChunkProblems.h"
#include "DumpWriter.h"

#include <vector>

// "0x%.8x: [ID] text" per problem, the offset in upper-case hexadecimal as the tree shows offsets; "No
// problems found." when there are none.
void WriteProblemsText(TOutputSink& out, const std::vector<TChunkProblem>& problems);

// "problems":[...], one object per problem: offset, id, kind (ProblemKindName), text, found, "chunk" (its
// index in the JSON's "chunks") when it has one, and "expectedSize" (for a fmt field "expectedValue")
// when the right value is known.
void WriteProblemsJson(TOutputSink& out, const std::vector<TChunkProblem>& problems);
