// The ds64 chunk of an RF64 or BW64 form (EBU Tech 3306, ITU-R BS.2088): the 64-bit sizes that stand
// for 32-bit size fields holding 0xFFFFFFFF. Its data: riffSize, dataSize and sampleCount (8 bytes
// each), a 4-byte table length, then per entry a chunk ID and an 8-byte size.
#pragma once

#include "KsFile.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

inline constexpr std::uint32_t DS64_MINIMUM_SIZE = 28;
inline constexpr std::uint32_t DS64_ENTRY_SIZE = 12;
// More table entries than any writer uses; a larger count is refused rather than read.
inline constexpr std::uint32_t DS64_MAXIMUM_ENTRIES = 4096;
inline constexpr std::uint32_t PLACEHOLDER_SIZE = 0xFFFFFFFF;

enum class TDs64Status : std::uint8_t {
    Valid,
    TooShort,     // fewer than 28 data bytes
    TableTooLong, // the table count reaches past the chunk's data (or past the entries we read)
    PastFile,     // a size reaches past the end of the file
};

struct TDs64Entry {
    char ID[4];
    std::uint64_t Size;
};

// Whether a form's ID names a form whose sizes a ds64 chunk may hold (RF64, BW64).
[[nodiscard]] inline bool IsDs64FormId(const char (&id)[4]) {
    return std::memcmp(id, "RF64", 4) == 0 || std::memcmp(id, "BW64", 4) == 0;
}

struct TDs64 {
    std::uint64_t Offset = 0; // of the ds64 chunk's header
    TDs64Status Status = TDs64Status::TooShort;
    std::uint64_t RiffSize = 0;
    std::uint64_t DataSize = 0;
    std::uint64_t SampleCount = 0;
    std::uint32_t TableLength = 0; // as read
    std::vector<TDs64Entry> Table; // empty unless the count fits the chunk

    // The 64-bit size for a chunk ID: dataSize for "data", else the table's entry.
    [[nodiscard]] std::optional<std::uint64_t> SizeFor(const char (&id)[4]) const;
};

// File offsets, relative to the ds64 chunk's header, of its fields.
inline constexpr std::uint64_t DS64_RIFF_SIZE_AT = 8;
inline constexpr std::uint64_t DS64_DATA_SIZE_AT = 16;
inline constexpr std::uint64_t DS64_TABLE_AT = 36;

// Reads the ds64 chunk whose header is at Offset and whose Size field holds DataBytes, in the byte order
// given. Sizes are checked against FileSize; nothing is allocated beyond the entries the chunk holds.
[[nodiscard]] TDs64 ReadDs64(TBinaryFile& file, std::uint64_t offset, std::uint32_t dataBytes, bool bigEndian,
                             std::uint64_t fileSize);
