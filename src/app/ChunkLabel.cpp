#include "ChunkLabel.h"

#include "KsFormat.h"
#include "KsText.h"
#include "LibRiffChunks.h"

void AppendChunkLabel(std::string& out, const TRiffChunk& chunk, std::string_view name) {
    out.append("0x");
    AppendHex8(out, chunk.Offset);
    out.append(": [");
    out.append(IdText(chunk.ID));
    out.append("] ");
    AppendUnsignedRight(out, chunk.LongSize, 13);
    out.append(" | ");
    if (chunk.IsContainer) {
        out.push_back('[');
        out.append(IdText(chunk.SubID));
        out.append("] : ");
    }
    out.append(name);
}
