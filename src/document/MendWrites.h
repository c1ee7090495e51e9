// Writing mended sizes (src/chunks/SizeMending.h) into the file by the path that edits and their undo
// take: each field is written only where the file still holds the size the scan read, so a file changed
// since the scan is never written over, and the file's length never changes.
//
// The window proposes mends from its lenient scan, shows them and, once confirmed, writes them here; it
// then adds MendRecord of the writes to its write history, so that one undo takes back the whole mend,
// and rescans. The records are header writes: Place.Offset is the size field's offset (in the chunk's
// header, or in the ds64 chunk; for a sample count, in the fact or ds64 chunk), Place.ChunkOffset the
// mended chunk's offset.
#pragma once

#include "KsFile.h"
#include "KsFileCopy.h"
#include "SizeMending.h"
#include "WriteHistory.h"

#include <optional>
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

// The history entry of the writes that were Replaced: the one write's own record, or for several one
// record of them all ("Mend Sizes (3 sizes)"), whose parts undo and redo take together. Nothing when
// none was written.
[[nodiscard]] std::optional<TWriteRecord> MendRecord(const std::vector<TMendWrite>& writes);

// The same mends for a copy of the file (WriteReplacedCopy, src/lib/KsFileCopy.h): each size field's new
// bytes, where the copy holds the old ones.
[[nodiscard]] std::vector<TByteReplacement> MendReplacements(const std::vector<TSizeMend>& mends,
                                                             bool bigEndian);

// Source with Mends written to Target (WriteReplacedCopy), Source left as it is, and read back.
struct TMendedCopy {
    TCopyResult Copy;
    bool HoldsMends = false; // the copy was written and reads back with every mend
};
[[nodiscard]] TMendedCopy WriteMendedCopyOf(const std::string& source, const std::vector<TSizeMend>& mends,
                                            bool bigEndian, const std::string& target);
