// One file of a batch check: opened once, its first four bytes looked up in [Forms], then scanned as the
// window scans it and checked as --check checks a single file.
#pragma once

#include "BatchFiles.h"
#include "ProblemsWriter.h"
#include "ToolScan.h"

#include <cstdint>
#include <string>

enum class TFileVerdict : std::uint8_t {
    Clean,        // checked, no problems found
    Problems,     // checked, the report holds them
    NotChunkFile, // a folder's file whose first four bytes name no form: not scanned
    Unreadable,   // not checked; the check's Error says why
};

struct TFileCheck {
    TFileVerdict Verdict = TFileVerdict::Unreadable;
    std::string Error; // one line
    TCheckReport Report;
};

// Reader: the calling thread's own; its scan options and file name are set here, its definitions must
// have been read (its own refresh, or shared from another reader). Scan: the options a single check
// scans with; fields are not decoded, as no problem comes from them. A file that vanishes, cannot be
// read or fails its scan is Unreadable, never an exception.
[[nodiscard]] TFileCheck CheckBatchFile(TRiffChunkReader& reader, const TBatchEntry& entry,
                                        const TToolScan& scan);
