#include "ChunkLabel.h"

#include "KsFormat.h"
#include "KsText.h"
#include "LibRiffChunks.h"

#include <cstring>

TChunkLabel MakeChunkLabel(const TRiffChunk& chunk, std::uint32_t nameIndex) {
    TChunkLabel label{};
    label.Offset = chunk.Offset;
    label.Size = chunk.Size;
    std::memcpy(label.ID, chunk.ID, 4);
    std::memcpy(label.SubID, chunk.SubID, 4);
    label.NameIndex = nameIndex;
    label.IsContainer = chunk.IsContainer;
    return label;
}

void AppendChunkLabel(std::string& out, const TChunkLabel& label, const std::vector<std::string>& names) {
    out.append("0x");
    AppendHex8(out, label.Offset);
    out.append(": [");
    out.append(IdText(label.ID));
    out.append("] ");
    AppendUnsignedRight(out, label.Size, 13);
    out.append(" | ");
    if (label.IsContainer) {
        out.push_back('[');
        out.append(IdText(label.SubID));
        out.append("] : ");
    }
    out.append(names[label.NameIndex]);
}
