// Builds chunk files byte by byte for tests: leaf chunks, containers whose size is filled in when they
// are closed, and raw bytes for malformed headers.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class TChunkBuilder {
public:
    explicit TChunkBuilder(bool bigEndian = false) : FBigEndian(bigEndian) {}

    // A leaf chunk: ID, the size of Data, Data, and a pad byte after odd data when Pad is set.
    TChunkBuilder& Chunk(std::string_view id, const std::vector<std::uint8_t>& data, bool pad = true);
    // A container header (ID, size to be filled in, SubID); children follow until End.
    TChunkBuilder& Begin(std::string_view id, std::string_view subId);
    TChunkBuilder& End();
    // A header with a given Size and no data.
    TChunkBuilder& Header(std::string_view id, std::uint32_t size);
    TChunkBuilder& Raw(const std::vector<std::uint8_t>& bytes);
    TChunkBuilder& U32(std::uint32_t value);
    TChunkBuilder& U16(std::uint16_t value);

    [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    // Depth LIST containers of type "deep", each the only child of the one before.
    [[nodiscard]] static std::vector<std::uint8_t> DeepNesting(std::uint32_t depth);

private:
    void PutId(std::string_view id);
    bool FBigEndian;
    std::vector<std::uint8_t> FBytes;
    std::vector<std::size_t> FOpen;
};
