// The definitions and the small WAVE that the tests of the document and of the window start from.
#pragma once

#include "ChunkBuilder.h"

#include <cstdint>
#include <vector>

inline constexpr char TEST_DEFINITIONS[] =
    "[Containers]\nRIFF=RIFF File\nLIST=List\n"
    "[Chunks]\nWAVE=Wave Audio\nfmt =Format\ndata=Sample Data\nID3 =ID3 Tag\nJUNK=Junk\n"
    "[SkipContainers]\nmovi=frames\n"
    "[SoundFmt]\n1=PCM\n"
    "[Codecs]\nDIVX=DivX\nXVID=Xvid\n";

// The 144-byte WAVE of the examples: RIFF (Size 136, WAVE) holding "fmt " (16) and "data" (100).
inline std::vector<std::uint8_t> SmallWave(std::uint32_t riffSize = 136) {
    auto bytes = TChunkBuilder()
                     .Begin("RIFF", "WAVE")
                     .Chunk("fmt ", {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0})
                     .Chunk("data", std::vector<std::uint8_t>(100, 0))
                     .End()
                     .Bytes();
    for (int i = 0; i < 4; ++i)
        bytes[4 + i] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return bytes;
}
