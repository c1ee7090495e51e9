// Writing mended sizes (src/chunks/SizeMending.h) into the file by the path that edits and their undo
// take: each field is written only where the file still holds the size the scan read, so a file changed
// since the scan is never written over, and the file's length never changes.
//
// The window proposes mends from its lenient scan, shows them and, once confirmed, writes them here; it
// then adds the Record of every entry whose Result is Replaced to its write history (in order, so that
// Undo Write takes the last one back first) and rescans. Those records are header writes: Place.Offset
// is the size field's offset (in the chunk's header, or in the ds64 chunk; for a sample count, in the
// fact or ds64 chunk), Place.ChunkOffset the mended chunk's offset.
#pragma once

#include "KsFile.h"
#include "KsFileCopy.h"
#include "SizeMending.h"
#include "WriteHistory.h"

#include <string>
#include <vector>

struct TMendWrite {
    TReplaceResult Result = TReplaceResult::Failed;
    TWriteRecord Record; // Before: the old size's bytes, After: the new size's bytes
};

// Writes Mends, proposed from Scan, in their order into the file Scan read, the sizes in its byte order;
// none lands in another file put under its name since. Stops at the first write that is not Replaced: the
// result holds one entry per mend tried, so a failure is its last entry and the mends after it were not
// tried; the writes before it stay in the file.
[[nodiscard]] std::vector<TMendWrite> WriteSizeMends(const TRiffChunkReader& scan,
                                                     const std::vector<TSizeMend>& mends);

// The same mends for a copy of the file (WriteReplacedCopy, src/lib/KsFileCopy.h): each size field's new
// bytes, where the copy holds the old ones.
[[nodiscard]] std::vector<TByteReplacement> MendReplacements(const std::vector<TSizeMend>& mends,
                                                             bool bigEndian);
