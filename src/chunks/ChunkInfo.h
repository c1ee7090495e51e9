// One decoded data field of a known chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TChunkInfo {
    std::uint64_t Offset = 0; // file offset of the field's first byte
    std::uint8_t Size = 0;    // width in bytes, from the layout line
    std::uint8_t Kind = 0;    // how the value is shown
    std::string Text;         // the label of the field's node
    std::uint32_t Value = 0;  // as read from the file, in the selected byte order
};

using TChunkInfoList = std::vector<TChunkInfo>;
