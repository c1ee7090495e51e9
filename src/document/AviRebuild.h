// An AVI whose first bytes are gone rebuilt from a good file of the same writer and settings: the good
// file's hdrl list and the chunks before its movi list (those of the broken file still whole after its
// destroyed region kept instead), and the broken file's frame chunks, from the first whose chain of frames
// walks on after the region, in a new movi list. The index is left out: its offsets are the broken
// file's, and its first entries name frames that are gone.
#pragma once

#include "GoodFileRebuild.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether the first 12 bytes of a file start an AVI form.
[[nodiscard]] bool IsAviForm(const std::vector<std::uint8_t>& header);

// The rebuild of FileName from Good, an AVI; refused when Good holds no hdrl and movi lists, when FileName
// holds no frame chunk whose chain walks on after its destroyed region, or frames of a stream Good has not.
[[nodiscard]] TGoodFileRebuildResult PlanAviRebuild(const std::string& good, const std::string& fileName,
                                                    const TNamedId& named);
