#include "WaveFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace {

using TBytes = std::vector<std::uint8_t>;

void PutU32(TBytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutU16(TBytes& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutId(TBytes& out, const char* id) {
    // Byte by byte: GCC 12 takes a four-byte insert into a vector that starts empty for an overflow.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(id[i]));
}

// The RIFF header and a PCM fmt chunk (mono, 16 bits, 8000 Hz), then the data chunk's header.
TBytes WaveStart(std::uint32_t formSize, std::uint32_t sampleBytes) {
    TBytes bytes;
    PutId(bytes, "RIFF");
    PutU32(bytes, formSize);
    PutId(bytes, "WAVE");
    PutId(bytes, "fmt ");
    PutU32(bytes, 16);
    PutU16(bytes, 1);
    PutU16(bytes, 1);
    PutU32(bytes, 8000);
    PutU32(bytes, 16000);
    PutU16(bytes, 2);
    PutU16(bytes, 16);
    PutId(bytes, "data");
    PutU32(bytes, sampleBytes);
    return bytes;
}

// A LIST INFO chunk naming the software, which follows the samples.
TBytes InfoList() {
    TBytes bytes;
    PutId(bytes, "LIST");
    PutU32(bytes, 4 + 8 + 6);
    PutId(bytes, "INFO");
    PutId(bytes, "ISFT");
    PutU32(bytes, 6);
    for (const char c : {'b', 'e', 'n', 'c', 'h', '\0'})
        bytes.push_back(static_cast<std::uint8_t>(c));
    return bytes;
}

constexpr std::uint32_t WAVE_HEADERS = 12 + 8 + 16 + 8; // RIFF, fmt and data headers with fmt's fields

void WriteAt(int fd, const TBytes& bytes, off_t offset) {
    if (pwrite(fd, bytes.data(), bytes.size(), offset) != static_cast<ssize_t>(bytes.size()))
        throw std::runtime_error("cannot write the benchmark's files");
}

void WriteFile(const std::string& path, const TBytes& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    WriteAt(fd, bytes, 0);
    close(fd);
}

std::string Numbered(const std::string& dir, const char* pattern, std::uint32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, pattern, number);
    return dir + "/" + name;
}

// Returns the bytes written.
std::uint64_t WriteSmallWave(const std::string& path, std::uint32_t index, bool& broken) {
    const std::uint32_t sampleBytes = 2 * (500 + (index * 37) % 3500);
    const TBytes info = InfoList();
    TBytes bytes =
        WaveStart(WAVE_HEADERS - 8 + sampleBytes + static_cast<std::uint32_t>(info.size()), sampleBytes);
    for (std::uint32_t i = 0; i < sampleBytes; ++i)
        bytes.push_back(static_cast<std::uint8_t>(i * 131 + index));
    bytes.insert(bytes.end(), info.begin(), info.end());
    broken = true;
    if (index % 10 == 0)
        bytes.resize(bytes.size() - 100); // a copy cut short
    else if (index % 10 == 5)
        bytes.insert(bytes.end(), {'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k', 'j', 'u', 'n'});
    else
        broken = false;
    WriteFile(path, bytes);
    return bytes.size();
}

// Returns the bytes written: all of them for a written-out file, the headers and the list for a sparse one.
std::uint64_t WriteLargeWave(const std::string& path, bool sparse) {
    const TBytes info = InfoList();
    const TBytes start = WaveStart(
        WAVE_HEADERS - 8 + LARGE_SAMPLE_BYTES + static_cast<std::uint32_t>(info.size()), LARGE_SAMPLE_BYTES);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot create " + path);
    WriteAt(fd, start, 0);
    std::uint64_t written = start.size() + info.size();
    if (!sparse) {
        TBytes block(1u << 20);
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<std::uint8_t>(i * 7);
        for (std::uint32_t at = 0; at < LARGE_SAMPLE_BYTES; at += static_cast<std::uint32_t>(block.size()))
            WriteAt(fd, block, static_cast<off_t>(start.size() + at));
        written += LARGE_SAMPLE_BYTES;
    }
    WriteAt(fd, info, static_cast<off_t>(start.size() + LARGE_SAMPLE_BYTES));
    close(fd);
    return written;
}

} // namespace

TWaveFolder WriteWaveFolder(const std::string& dir, std::uint32_t smallFiles) {
    TWaveFolder folder;
    const std::string small = dir + "/small";
    const std::string large = dir + "/large";
    std::filesystem::create_directories(small);
    std::filesystem::create_directories(large);
    for (std::uint32_t i = 0; i < smallFiles; ++i) {
        bool broken = false;
        folder.BytesWritten += WriteSmallWave(Numbered(small, "s%06u.wav", i), i, broken);
        folder.Broken += broken ? 1 : 0;
        ++folder.SmallFiles;
        if (i % 100 == 99) {
            const std::string text = "notes of take " + std::to_string(i) + "\n";
            WriteFile(Numbered(small, "n%06u.txt", i), TBytes(text.begin(), text.end()));
            folder.BytesWritten += text.size();
            ++folder.TextFiles;
        }
    }
    for (std::uint32_t i = 0; i < LARGE_FILES; ++i) {
        folder.BytesWritten += WriteLargeWave(Numbered(large, "l%03u.wav", i), i % 10 != 0);
        ++folder.LargeFiles;
    }
    return folder;
}
