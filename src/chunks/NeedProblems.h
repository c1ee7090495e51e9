// The problems of what a file needs to be read at all: a main form that lacks what its type needs (the
// definitions' [Needs] section, FormNeeds.h), first four bytes one byte away from a form ID of [Forms]
// ("RIFf" for "RIFF"), and an empty file. A decoder refuses such a file whatever its sizes say.
#pragma once

#include "ChunkProblems.h"
#include "LibRiffChunks.h"

#include <vector>

// The problems above of the file as Reader last scanned it, by its definitions as last refreshed,
// ordered by Offset. Reads the file's first four bytes and the format tag of a fmt chunk that meets a
// need through File, in Reader's byte order.
[[nodiscard]] std::vector<TChunkProblem> FindNeedProblems(const TRiffChunkReader& reader, TBinaryFile& file);
