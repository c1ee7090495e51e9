// How chunkwell-edit reads the file it changes, whatever the change, and how its messages begin.
#pragma once

#include "ChunkDocument.h"
#include "ToolScan.h"

#include <ostream>
#include <string>

// What each of chunkwell-edit's messages on its error stream begins with.
inline constexpr char EDIT_MESSAGE_PREFIX[] = "chunkwell-edit: ";

// Scans FileName into Document as Scan says, the window's notices going where the caller's TNoticesTo
// sends them. False, with the one message on Err, when the file cannot be read or the scan fails.
[[nodiscard]] bool ScanForChange(TChunkDocument& document, const std::string& fileName, const TToolScan& scan,
                                 std::ostream& err);
