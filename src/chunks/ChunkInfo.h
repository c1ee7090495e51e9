// One decoded data field of a known chunk. Sixteen bytes: a file of a million chunks may decode many
// millions of fields, and the label is formatted from these when it is shown.
#pragma once

#include <cstdint>
#include <vector>

struct TChunkInfo {
    std::uint64_t Offset = 0;      // file offset of the field's first byte
    std::uint8_t Size = 0;         // width in bytes, from the layout line
    std::uint8_t Kind = 0;         // how the value is shown
    std::uint16_t Description = 0; // the layout line's description, as the decoder's table holds it
    std::uint32_t Value = 0;       // as read from the file, in the selected byte order
};

using TChunkInfoList = std::vector<TChunkInfo>;
