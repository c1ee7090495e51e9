#include "BenchFile.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutId(std::vector<std::uint8_t>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

void PatchU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void PutFrames(std::vector<std::uint8_t>& bytes, std::uint32_t chunkCount) {
    for (std::uint32_t i = 0; i < chunkCount; ++i) {
        const std::uint32_t size = 1 + (i * 7) % 24;
        PutId(bytes, (i & 1) ? "01wb" : "00dc");
        PutU32(bytes, size);
        bytes.insert(bytes.end(), size, static_cast<std::uint8_t>(i));
        if (size & 1)
            bytes.push_back(0);
    }
}

std::uint64_t WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return 0;
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    return bytes.size();
}

} // namespace

std::uint64_t WriteBenchFile(const std::string& path, std::uint32_t chunkCount) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t{chunkCount} * 22 + 64);
    PutId(bytes, "RIFF");
    PutU32(bytes, 0);
    PutId(bytes, "AVI ");
    PutId(bytes, "LIST");
    const std::size_t listSizeAt = bytes.size();
    PutU32(bytes, 0);
    PutId(bytes, "movi");
    PutFrames(bytes, chunkCount);
    PatchU32(bytes, listSizeAt, static_cast<std::uint32_t>(bytes.size() - listSizeAt - 4));
    PatchU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return WriteBytes(path, bytes);
}

std::uint64_t WriteFlatBenchFile(const std::string& path, std::uint32_t chunkCount) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t{chunkCount} * 22 + 64);
    PutId(bytes, "RIFF");
    PutU32(bytes, 0);
    PutId(bytes, "AVI ");
    PutFrames(bytes, chunkCount);
    PatchU32(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8));
    return WriteBytes(path, bytes);
}

std::string BenchDefinitions() {
    return "[Containers]\nRIFF=Resource Interchange File Format\nLIST=List\n"
           "[Chunks]\nAVI =Audio Video Interleave\nmovi=Movie Data\n00dc=Compressed Video Frame\n"
           "01wb=Audio Data\ngood=Whole Chunk\n";
}

std::uint64_t BareWalk(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return 0;
    const off_t end = lseek(fd, 0, SEEK_END);
    std::vector<std::uint8_t> buffer(64 * 1024);
    std::uint64_t bufferStart = 0;
    std::size_t bufferLength = 0;
    std::uint64_t headers = 0;
    std::uint64_t position = 0;
    while (position + 8 <= static_cast<std::uint64_t>(end)) {
        if (position < bufferStart || position + 12 > bufferStart + bufferLength) {
            const ssize_t got = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(position));
            if (got <= 0)
                break;
            bufferStart = position;
            bufferLength = static_cast<std::size_t>(got);
        }
        const std::uint8_t* header = buffer.data() + (position - bufferStart);
        std::uint32_t size;
        std::memcpy(&size, header + 4, 4);
        ++headers;
        const bool container = std::memcmp(header, "RIFF", 4) == 0 || std::memcmp(header, "LIST", 4) == 0;
        position += container ? 12 : std::uint64_t{size} + 8 + (size & 1);
    }
    close(fd);
    return headers;
}
