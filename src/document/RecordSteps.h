// Undo and redo of an in-place write as its record holds it: the bytes of one place, or of every part of
// a write of several places, which are taken back or made again all together or not at all.
#pragma once

#include "LibRiffChunks.h"
#include "WriteHistory.h"

#include <cstdint>

struct TRecordStep {
    TReplaceResult Result = TReplaceResult::Failed;
    // Where the step was refused or failed; the record's first byte when it was done.
    std::uint64_t Offset = 0;
};

// Writes Record's bytes before (Undo) or after it over those it left, or left undone, through Reader,
// which scanned the file last. Of several parts, none is written unless the file holds every part's
// expected bytes, and one that fails takes back those written before it.
[[nodiscard]] TRecordStep StepRecord(const TRiffChunkReader& reader, const TWriteRecord& record, bool undo);
