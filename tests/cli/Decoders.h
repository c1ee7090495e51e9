// The decoders people open media files with, run on a file as their own processes: what each made of
// it, so that a changed file can be held against the original.
#pragma once

#include "TempDir.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The audio a decoder made of a file (16-bit samples, or a soundfont's rendering of a MIDI file), or
// nothing when it could not open the file.
using TDecoder = std::function<std::optional<std::string>(const TTempDir&, const std::string&)>;

struct TNamedDecoder {
    std::string Name;
    std::vector<std::string> Extensions; // of the files it opens, with the dot
    TDecoder Decode;
};

// The installed ones of sox, ffmpeg, Python's wave and aifc modules, and fluidsynth.
[[nodiscard]] std::vector<TNamedDecoder> InstalledDecoders();
// Whether Decoder opens files named so.
[[nodiscard]] bool Opens(const TNamedDecoder& decoder, const std::string& fileName);
// How much of a decoding is sound rather than silence: its bytes that are not zero.
[[nodiscard]] long AudibleBytes(const std::string& audio);
