// Builds chunk files byte by byte for tests: leaf chunks, containers whose size is filled in when they
// are closed, and raw bytes for malformed headers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The containers of RIFF, RF64, BW64 and IFF files, as a definitions file names them.
inline constexpr char FORM_DEFINITIONS[] = "[Containers]\n"
                                           "RIFF=RIFF Form\n"
                                           "RF64=RF64 Form\n"
                                           "BW64=BW64 Form\n"
                                           "LIST=List\n"
                                           "FORM=IFF Form\n";

// The bytes of Text, one a character.
[[nodiscard]] inline std::vector<std::uint8_t> TextBytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// The 32-bit little-endian value (a RIFF size) at byte At of Bytes.
[[nodiscard]] inline std::uint32_t LittleEndian32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = value << 8 | bytes[at + i];
    return value;
}

[[nodiscard]] inline std::vector<std::uint8_t> Zeros(std::size_t count) {
    return std::vector<std::uint8_t>(count, 0);
}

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
    // Eight bytes in the builder's byte order, as a ds64 chunk holds its sizes.
    TChunkBuilder& U64(std::uint64_t value);
    // A ds64 chunk: riffSize, dataSize, a sample count of 0, the table length (that of Table unless
    // given) and the table's entries (ID, size).
    TChunkBuilder& Ds64(std::uint64_t riffSize, std::uint64_t dataSize,
                        const std::vector<std::pair<std::string, std::uint64_t>>& table = {},
                        std::optional<std::uint32_t> tableLength = std::nullopt);

    [[nodiscard]] const std::vector<std::uint8_t>& Bytes() const { return FBytes; }
    // Depth LIST containers of type "deep", each the only child of the one before.
    [[nodiscard]] static std::vector<std::uint8_t> DeepNesting(std::uint32_t depth);
    // A mono 16-bit 8 kHz WAVE cut short: its RIFF and data sizes count 40 data bytes, 20 are there.
    [[nodiscard]] static std::vector<std::uint8_t> CutShortWave();
    // The same fmt and 8 bytes of samples, between them an unknown chunk of 3 bytes whose ID "ab\x01d"
    // holds an unprintable byte: its header at 0x24, its size field at 0x28, data at 0x30.
    [[nodiscard]] static std::vector<std::uint8_t> DamagedIdWave();

private:
    void PutId(std::string_view id);
    bool FBigEndian;
    std::vector<std::uint8_t> FBytes;
    std::vector<std::size_t> FOpen;
};
