#include "ChunkLabel.h"

#include "KsFormat.h"
#include "KsText.h"
#include "LibRiffChunks.h"

void AppendChunkLabel(std::string& out, const TRiffChunk& chunk, std::string_view name) {
    out.append("0x");
    AppendHex8(out, chunk.Offset);
    out.append(": [");
    AppendLatin1AsUtf8(out, IdText(chunk.ID));
    out.append("] ");
    AppendUnsignedRight(out, chunk.LongSize, 13);
    out.append(" | ");
    if (chunk.IsContainer) {
        out.push_back('[');
        AppendLatin1AsUtf8(out, IdText(chunk.SubID));
        out.append("] : ");
    }
    out.append(name);
}
