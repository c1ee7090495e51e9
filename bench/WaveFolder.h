// The folder chunkwell-batch-bench checks: many small WAVE files, a tenth of them cut short and a tenth
// with bytes after the form, a text file per hundred, and large WAVE files of 20 MiB of samples, nine in
// ten of them sparse (a hole where the samples are) and the others written out.
#pragma once

#include <cstdint>
#include <string>

struct TWaveFolder {
    std::uint32_t SmallFiles = 0;
    std::uint32_t LargeFiles = 0;
    std::uint32_t TextFiles = 0;
    std::uint32_t Broken = 0;       // files that --check must report
    std::uint64_t BytesWritten = 0; // the bytes of data on the disk, holes left out
    [[nodiscard]] std::uint32_t Files() const { return SmallFiles + LargeFiles + TextFiles; }
};

inline constexpr std::uint32_t LARGE_FILES = 100;
inline constexpr std::uint32_t LARGE_SAMPLE_BYTES = 20u << 20;

// Writes SmallFiles small files into Dir/small and LARGE_FILES large ones into Dir/large; Dir exists.
TWaveFolder WriteWaveFolder(const std::string& dir, std::uint32_t smallFiles);
