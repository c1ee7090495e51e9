// How the tools read a file: as opening it in the window does, with the options as the window's checks.
#pragma once

#include "ChunkDocument.h"

#include <string>

struct TToolScan {
    TScanOptions Options;
    // The byte order and padding of the form the file's first bytes name, when it names one.
    bool DetectByteOrder = false;
    bool DecodeFields = true;
};

// The scan, the fields' decoding and then the notices the window would show, through the message
// handler: the sizes that do not add up, a definition file too large to be used. A scan or template
// error throws, as it ends an open in the window.
void ScanAsTheWindowDoes(TChunkDocument& document, const TToolScan& scan, const std::string& path,
                         const TDigitGrouping& grouping);
