/*
 * Reads chunk headers from a file by offset and converts numbers to and from bytes in either byte
 * order. A walk asks for one header after another, each read checked against the size taken when
 * the file was opened.
 */
#include "RebuildSource.h"

#include <algorithm>

TRebuildSource::TRebuildSource(const std::string& fileName, bool bigEndian)
    : FIn(fileName, std::ios::binary), FBigEndian(bigEndian) {
    if (FIn) {
        FIn.seekg(0, std::ios::end);
        FSize = static_cast<std::uint64_t>(FIn.tellg());
    }
}

std::optional<std::vector<std::uint8_t>> TRebuildSource::Read(std::uint64_t offset, std::uint64_t count) {
    // Compared in two steps because offset + count could overflow; the subtraction cannot, once
    // offset is known to be within the file.
    if (offset > FSize || FSize - offset < count)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    // A read that met the end leaves the stream in a failed state, in which later seeks and reads
    // would fail too.
    FIn.clear();
    FIn.seekg(static_cast<std::streamoff>(offset));
    FIn.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (FIn.gcount() != static_cast<std::streamsize>(count))
        return std::nullopt;
    return bytes;
}

std::optional<TWalkedChunk> TRebuildSource::ChunkAt(std::uint64_t offset, const std::string& samplesId) {
    const auto header = Read(offset, 8);
    if (!header || !std::all_of(header->begin(), header->begin() + 4,
                                [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }))
        return std::nullopt;
    TWalkedChunk chunk{std::string(header->begin(), header->begin() + 4), offset,
                       static_cast<std::uint32_t>(RebuildNumberAt(header->data() + 4, 4, FBigEndian))};
    // End() counts the pad byte, so an odd-sized last chunk without its pad byte is refused here,
    // unless it is the chunk of samples.
    if (chunk.Id != samplesId && chunk.End() > FSize)
        return std::nullopt;
    return chunk;
}

std::vector<TWalkedChunk> TRebuildSource::WalkTo(std::uint64_t offset, const std::string& samplesId) {
    std::vector<TWalkedChunk> chunks;
    // Each step moves on by at least the 8 header bytes, so the walk ends even over chunks of size
    // 0.
    while (const auto chunk = ChunkAt(offset, samplesId)) {
        chunks.push_back(*chunk);
        if (chunk->Id == samplesId)
            break;
        offset = chunk->End();
    }
    return chunks;
}

void PutRebuildNumber(std::vector<std::uint8_t>& bytes, std::uint64_t value, std::size_t count,
                      bool bigEndian) {
    bytes.resize(bytes.size() + count);
    PutRebuildNumberAt(bytes, bytes.size() - count, value, count, bigEndian);
}

void PutRebuildNumberAt(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value,
                        std::size_t count, bool bigEndian) {
    // Byte i of the value, counted from the lowest, goes to the mirrored place in big-endian
    // order: 0x1234 in 2 bytes becomes 34 12, or 12 34 when bigEndian.
    for (std::size_t i = 0; i < count; ++i)
        bytes[at + (bigEndian ? count - 1 - i : i)] = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
}

void PutRebuildText(std::vector<std::uint8_t>& bytes, const std::string& text) {
    for (const char c : text)
        bytes.push_back(static_cast<std::uint8_t>(c));
}

// The inverse of PutRebuildNumberAt. Count may be 8 at most, as a larger one would shift past the
// 64 bits.
std::uint64_t RebuildNumberAt(const std::uint8_t* bytes, std::size_t count, bool bigEndian) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value |= std::uint64_t{bytes[bigEndian ? count - 1 - i : i]} << (8 * i);
    return value;
}
