// How chunkwell-edit reads the file it changes, whatever the change.
#pragma once

#include "ChunkDocument.h"
#include "ToolScan.h"

#include <ostream>
#include <string>

// Scans FileName into Document as Scan says, the window's notices going where the caller's TNoticesTo
// sends them. False, with the one message on Err, when the file cannot be read or the scan fails.
[[nodiscard]] bool ScanForChange(TChunkDocument& document, const std::string& fileName, const TToolScan& scan,
                                 std::ostream& err);
