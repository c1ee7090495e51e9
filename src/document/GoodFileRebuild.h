// A WAVE (RIFF, RF64 or BW64) or an AIFF whose first bytes are gone rebuilt from a good file of the same
// recorder and settings: the good file's chunks before its samples, every chunk of the broken file still
// whole after its destroyed region, and the broken file's samples, with the sizes and counts (fact, ds64,
// COMM's frames) of the new file (src/document/WaveRebuild.h for the rebuild without a good file).
#pragma once

#include "WaveRebuild.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One chunk of the new file before its samples, and where it comes from.
struct TRebuildChunk {
    std::string Id;
    std::uint64_t Offset = 0; // in its source
    std::uint32_t Size = 0;
    bool FromGood = true;
};

struct TGoodFileRebuild {
    TWaveRebuild Rebuild;
    TSampleStart Samples;
    std::uint32_t BlockAlign = 0;
    std::vector<TRebuildChunk> Chunks;
    // The chunks of the broken file that its destroyed region reaches into, left out.
    std::vector<TRebuildChunk> PartlyDestroyed;
    bool SamplesWhereGoodsAre = false; // the broken file's samples start at the good file's offset
    // An AVI's: the frame chunks kept in the new movi list (Samples.Start and Length span them), its
    // index left out. 0 for a WAVE or an AIFF.
    std::uint64_t FrameChunks = 0;
};

struct TGoodFileRebuildResult {
    std::optional<TGoodFileRebuild> Planned;
    std::string Error;
};

// The rebuild of FileName from Good (an AVI's in src/document/AviRebuild.h); refused when Good is no WAVE
// with fmt and data or AIFF with COMM and SSND (or an AIFF-C of compressed frames), when a fmt or COMM that
// survived in FileName says other settings than Good's, or when FileName holds no frame after its destroyed
// region. A header that survived in FileName is one of an ID Named or of Good's chunks (FindSampleStart).
[[nodiscard]] TGoodFileRebuildResult PlanGoodFileRebuild(const std::string& good, const std::string& fileName,
                                                         const TNamedId& named = {});
