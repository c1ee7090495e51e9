// Forms that stand where a file's main form does not account for them: another form after the main one
// (files joined end to end, a recording that went on into a new file), or forms inside a file that
// starts with none (a card image). chunkwell-edit --extract-form takes each out.
#pragma once

#include "ChunkProblems.h"

#include <vector>

// The AnotherFormAfter and FormsNotAtStart problems of the file Reader last scanned, ordered by Offset.
// Only bytes the main form leaves are searched: those after it, or the whole file when it starts with
// no form of [Forms]. Reads the file as it is on disk.
[[nodiscard]] std::vector<TChunkProblem> FindFormPlaceProblems(const TRiffChunkReader& reader);
