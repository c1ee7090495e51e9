// What decoders read of a file rebuilt from the tail of a recording: the same frames as of the intact
// original from where the rebuilt file's samples start.
#pragma once

#include "TempDir.h"

#include <cstddef>
#include <optional>
#include <string>

// sox's reading of a file in the samples' own encoding (24 bits stay 24), or nothing without sox.
[[nodiscard]] std::optional<std::string> SoxSamplesAsEncoded(const TTempDir& dir, const std::string& path);

// How many decoders, of the installed ones and sox in the samples' own encoding, read Rebuilt as the frames
// of Intact (IntactFrames of them) from frame Skipped on, Frames of them; a test failure for each that
// reads it otherwise. A decoder that cannot open Rebuilt, or reads Intact differently twice, is not asked.
int DecodersReadingTheTail(const TTempDir& dir, const std::string& intact, const std::string& rebuilt,
                           std::size_t intactFrames, std::size_t skipped, std::size_t frames);
