// Benchmark inputs whose chunks have layouts, so that decoding fields is measured at scale.
#pragma once

#include <cstdint>
#include <string>

// A RIFF WAVE holding ChunkCount chunks that cycle through fmt, smpl, cue, fact, bext and LIST/INFO
// lists (counted as one chunk with its two children), each with its data. Returns the file's size.
std::uint64_t WriteWaveLayoutFile(const std::string& path, std::uint32_t chunkCount);
// A RIFF AVI whose header list repeats: hdrl lists of avih and two strl lists (strh, strf), until about
// ChunkCount chunks. Returns the file's size.
std::uint64_t WriteAviLayoutFile(const std::string& path, std::uint32_t chunkCount);
