// What an AVI lacks for players to tell its duration and seek it: an idx1, and frame counts that count
// its frames. Judged after a lenient scan, from the frames of the movi list as AviLayout.h reads them; an
// AVI that reading refuses (an OpenDML one, a movi list whose chunks do not lead one to the next) is
// not judged here.
#pragma once

#include "ChunkProblems.h"

#include <vector>

[[nodiscard]] std::vector<TChunkProblem> FindAviProblems(const TRiffChunkReader& reader, TBinaryFile& file);
