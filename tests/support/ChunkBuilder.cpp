/*
 * Assembles chunk files in memory by appending to one byte buffer, with sizes written in the byte
 * order chosen at construction. A container's size is unknown when it opens, so its place is kept
 * on a stack and patched when it closes, which makes every Begin need its End, innermost first.
 * The static makers at the end build whole sample files out of the same calls.
 */
#include "ChunkBuilder.h"

#include <stdexcept>

TChunkBuilder& TChunkBuilder::Chunk(std::string_view id, const std::vector<std::uint8_t>& data, bool pad) {
    PutId(id);
    U32(static_cast<std::uint32_t>(data.size()));
    Raw(data);
    // The pad byte is not counted in the chunk's own size but is in its container's: 3 bytes of
    // data take 12 in the file under a size of 3.
    if (pad && data.size() % 2 == 1)
        FBytes.push_back(0);
    return *this;
}

TChunkBuilder& TChunkBuilder::Begin(std::string_view id, std::string_view subId) {
    PutId(id);
    // Remembers where the size field starts, as an offset because the buffer may move while it
    // grows.
    FOpen.push_back(FBytes.size());
    U32(0);
    PutId(subId);
    return *this;
}

TChunkBuilder& TChunkBuilder::End() {
    if (FOpen.empty())
        throw std::logic_error("End without Begin");
    const std::size_t sizeAt = FOpen.back();
    FOpen.pop_back();
    // The size counts what follows its own four bytes, so the SubID is included: a container
    // without children gets 4.
    const auto size = static_cast<std::uint32_t>(FBytes.size() - sizeAt - 4);
    for (int i = 0; i < 4; ++i) {
        const int shift = FBigEndian ? 8 * (3 - i) : 8 * i;
        FBytes[sizeAt + i] = static_cast<std::uint8_t>(size >> shift);
    }
    return *this;
}

TChunkBuilder& TChunkBuilder::Header(std::string_view id, std::uint32_t size) {
    PutId(id);
    return U32(size);
}

TChunkBuilder& TChunkBuilder::Raw(const std::vector<std::uint8_t>& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
}

TChunkBuilder& TChunkBuilder::U32(std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        const int shift = FBigEndian ? 8 * (3 - i) : 8 * i;
        FBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

TChunkBuilder& TChunkBuilder::U16(std::uint16_t value) {
    for (int i = 0; i < 2; ++i) {
        const int shift = FBigEndian ? 8 * (1 - i) : 8 * i;
        FBytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
    return *this;
}

TChunkBuilder& TChunkBuilder::U64(std::uint64_t value) {
    const auto high = static_cast<std::uint32_t>(value >> 32);
    const auto low = static_cast<std::uint32_t>(value);
    // U32 orders the bytes within each half, so only the order of the halves is chosen here.
    return U32(FBigEndian ? high : low).U32(FBigEndian ? low : high);
}

TChunkBuilder& TChunkBuilder::Ds64(std::uint64_t riffSize, std::uint64_t dataSize,
                                   const std::vector<std::pair<std::string, std::uint64_t>>& table,
                                   std::optional<std::uint32_t> tableLength) {
    // Three 64-bit values and the table length make 28 bytes, each entry 12 (ID 4, size 8). A
    // given tableLength changes only the count written, not this size, so the two can disagree.
    Header("ds64", static_cast<std::uint32_t>(28 + 12 * table.size()));
    U64(riffSize).U64(dataSize).U64(0);
    U32(tableLength.value_or(static_cast<std::uint32_t>(table.size())));
    for (const auto& [id, size] : table) {
        PutId(id);
        U64(size);
    }
    return *this;
}

std::vector<std::uint8_t> TChunkBuilder::CutShortWave() {
    TChunkBuilder b;
    // The sizes are written by hand since End would count only the bytes present: RIFF says 76, a
    // file of 84 bytes, while 64 are there.
    b.Header("RIFF", 4 + 24 + 8 + 40).Raw({'W', 'A', 'V', 'E'});
    b.Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    b.Header("data", 40).Raw(std::vector<std::uint8_t>(20));
    return b.FBytes;
}

std::vector<std::uint8_t> TChunkBuilder::DamagedIdWave() {
    TChunkBuilder b;
    b.Begin("RIFF", "WAVE").Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    // The literal is split because "\x01d" would be read as the single character 0x1D.
    b.Chunk(std::string_view("ab\x01"
                             "d",
                             4),
            {'x', 'y', 'z'});
    return b.Chunk("data", {0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88}).End().FBytes;
}

// Always four bytes: a shorter ID is filled up with zeros, a longer one cut.
void TChunkBuilder::PutId(std::string_view id) {
    for (std::size_t i = 0; i < 4; ++i)
        FBytes.push_back(i < id.size() ? static_cast<std::uint8_t>(id[i]) : 0);
}

std::vector<std::uint8_t> TChunkBuilder::DeepNesting(std::uint32_t depth) {
    TChunkBuilder builder;
    builder.FBytes.reserve(std::size_t{depth} * 12);
    for (std::uint32_t level = 0; level < depth; ++level)
        builder.Begin("LIST", "deep");
    // Closes from the inside out: at depth 2 the inner size is 4 and the outer 16.
    for (std::uint32_t level = 0; level < depth; ++level)
        builder.End();
    return builder.FBytes;
}
