// How chunkwell-edit reads the file it changes, whatever the change, how its messages begin, and how it
// shows a copy's progress.
#pragma once

#include "ChunkDocument.h"
#include "KsFileSplice.h"
#include "ToolScan.h"

#include <ostream>
#include <string>

// What each of chunkwell-edit's messages on its error stream begins with.
inline constexpr char EDIT_MESSAGE_PREFIX[] = "chunkwell-edit: ";

// Scans FileName into Document as Scan says, the window's notices going where the caller's TNoticesTo
// sends them. False, with the one message on Err, when the file cannot be read or the scan fails.
[[nodiscard]] bool ScanForChange(TChunkDocument& document, const std::string& fileName, const TToolScan& scan,
                                 std::ostream& err);

// Options for the safe save that show its progress on Err when Err goes to a terminal: a script reading
// the tool's error stream gets messages, not a counter.
[[nodiscard]] TSpliceOptions CopyProgress(std::ostream& err);
