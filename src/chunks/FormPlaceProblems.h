// Forms that stand where a file's main form does not account for them: another form after the main one
// (files joined end to end, a recording that went on into a new file), or forms inside a file that
// starts with none (a card image). chunkwell-edit --extract-form takes each out.
#pragma once

#include "ChunkProblems.h"

#include <cstdint>
#include <vector>

// How far the check looks for forms: the first 64 MiB after the main form, or of a file that starts with
// none. A check reads a few MiB, whatever the file's size (a 100 GB recording with bytes after its form
// must not be read to its end); --find-forms searches a whole card image.
inline constexpr std::uint64_t CHECK_SEARCH_BYTES = 64 * 1024 * 1024;

// The AnotherFormAfter and FormsNotAtStart problems of the file Reader last scanned, ordered by Offset.
// Only bytes the main form leaves are searched: those after it, or the whole file when it starts with
// no form of [Forms]. Reads the file as it is on disk.
[[nodiscard]] std::vector<TChunkProblem> FindFormPlaceProblems(const TRiffChunkReader& reader);
