// RIFF/WAVE files over 4 GiB as recorders and SDR programs leave them, written sparse: only the headers
// and a few samples take disk space, so a test of a 9 GB file runs in milliseconds.
#pragma once

#include <cstdint>
#include <string>

struct TSparseWave {
    std::uint64_t DataSize = 0; // the data chunk's true size; its header holds it modulo 2^32
    bool ListAfter = false;     // a LIST INFO chunk of 24 bytes follows the data (and its pad byte)
    std::uint64_t CutBy = 0;    // bytes of the end the file lacks, as a copy cut short
};

// The bytes of the file before the data's samples: RIFF at 0, "fmt " at 12 (mono 16-bit 8 kHz), data at
// 36, its samples from 44.
inline constexpr std::uint64_t SPARSE_WAVE_SAMPLES_AT = 44;

// Writes Wave to Path: the RIFF and data sizes modulo 2^32, 16 bytes of samples at the start of the
// data and at the end its RIFF size gives (unprintable, not zero), the rest a hole. Returns the file's
// size; throws std::runtime_error when the file cannot be written.
std::uint64_t WriteSparseWave(const std::string& path, const TSparseWave& wave);
// The size the RIFF header means for Wave: the file's size uncut, less 8.
[[nodiscard]] std::uint64_t SparseWaveRiffSize(const TSparseWave& wave);
