// The files a rebuild reads, a good one and one whose first bytes are gone: their chunk headers as a walk
// meets them, in the byte order of their form, and the bytes a rebuild puts in the new file's headers.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

struct TWalkedChunk {
    std::string Id;
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    [[nodiscard]] std::uint64_t End() const { return Offset + 8 + Size + Size % 2; }
};

class TRebuildSource {
public:
    TRebuildSource(const std::string& fileName, bool bigEndian);
    [[nodiscard]] bool Open() const { return static_cast<bool>(FIn); }
    [[nodiscard]] std::uint64_t Size() const { return FSize; }
    [[nodiscard]] bool BigEndian() const { return FBigEndian; }
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> Read(std::uint64_t offset, std::uint64_t count);
    // A chunk header at Offset: an ID of four printable characters and a size that fits the file (that of
    // the chunk of samples, SamplesId, may be a streaming writer's placeholder or run past a cut end).
    [[nodiscard]] std::optional<TWalkedChunk> ChunkAt(std::uint64_t offset, const std::string& samplesId);
    // The chunks from Offset up to and with the chunk of samples, which is the last when it is found.
    [[nodiscard]] std::vector<TWalkedChunk> WalkTo(std::uint64_t offset, const std::string& samplesId);

private:
    std::ifstream FIn;
    std::uint64_t FSize = 0;
    bool FBigEndian = false;
};

// The Count low bytes of Value in the byte order given, appended or put over the bytes at At.
void PutRebuildNumber(std::vector<std::uint8_t>& bytes, std::uint64_t value, std::size_t count,
                      bool bigEndian);
void PutRebuildNumberAt(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value,
                        std::size_t count, bool bigEndian);
void PutRebuildText(std::vector<std::uint8_t>& bytes, const std::string& text);
[[nodiscard]] std::uint64_t RebuildNumberAt(const std::uint8_t* bytes, std::size_t count, bool bigEndian);
