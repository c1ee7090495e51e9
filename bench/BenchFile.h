// The benchmark's input: an AVI-like file whose movi list holds many small chunks with odd sizes.
#pragma once

#include <cstdint>
#include <string>

// Writes the file and returns its size. Chunks alternate between video ("00dc") and audio ("01wb")
// frames of 1 to 24 bytes, odd sizes followed by a pad byte.
std::uint64_t WriteBenchFile(const std::string& path, std::uint32_t chunkCount);

// The same frames straight in the RIFF form, which the tree shows expanded at once: as many rows as
// chunks to lay out.
std::uint64_t WriteFlatBenchFile(const std::string& path, std::uint32_t chunkCount);

// Definitions that make RIFF and LIST containers and enter movi.
std::string BenchDefinitions();

// The bare walk the scan is compared with: every header read through a 64 KiB buffer, nothing kept.
// Returns the number of headers seen.
std::uint64_t BareWalk(const std::string& path);
