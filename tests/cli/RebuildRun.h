// The steps the tests of --rebuild-from share: the fixtures of make-rebuild-forms.py (AIFF and AVI takes,
// each beside a good sibling) and a run held to the plan it must print.
#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

// The folder make-rebuild-forms.py wrote, made once for the test program.
[[nodiscard]] const TTempDir& RebuildFormFiles();

// Runs chunkwell-edit --rebuild-from Good --output Rebuilt Broken in Dir and expects it written, every
// line of Plan in what it printed, and Broken still holding BrokenBytes: it is never written.
void ExpectRebuiltFrom(const TTempDir& dir, const std::string& good, const std::string& broken,
                       const std::vector<std::uint8_t>& brokenBytes, const std::string& rebuilt,
                       const std::vector<std::string>& plan);
