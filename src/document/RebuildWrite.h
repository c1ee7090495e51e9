// The one write of a rebuilt recording, which chunkwell-edit and the window share: a new file, read back
// and proven to be the rebuild as planned before it takes its name.
#pragma once

#include "KsFileSplice.h"
#include "WaveRebuild.h"

#include <string>

// Writes Rebuild of FileName to Target with Options' progress; Options' Prove is set here. The callers
// keep Target off FileName: the copy reads the samples from it.
[[nodiscard]] TSpliceResult WriteRebuiltCopy(const std::string& fileName, const TWaveRebuild& rebuild,
                                             const std::string& target, TSpliceOptions options);
