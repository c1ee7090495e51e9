#include "ChunkLabel.h"

#include "KsFormat.h"
#include "KsText.h"
#include "LibRiffChunks.h"

void AppendChunkLabel(std::string& out, const TRiffChunk& chunk, std::uint64_t longSize,
                      std::string_view name) {
    // The scanner keeps an ID (and a container's SubID) printable ASCII, unprintable bytes as '_': its
    // Latin-1 text is its bytes, so the label, formatted a million times by a dump, appends them as
    // they are.
    out.append("0x");
    AppendHex8(out, chunk.Offset);
    out.append(": [");
    out.append(IdText(chunk.ID));
    out.append("] ");
    AppendUnsignedRight(out, longSize, 13);
    out.append(" | ");
    if (chunk.IsContainer()) {
        out.push_back('[');
        out.append(IdText(chunk.SubID));
        out.append("] : ");
    }
    out.append(name);
}

std::string RootLabel(std::string_view path, std::uint64_t fileSize) {
    return Format("[%s] %13.u : Input File", {std::string(path), fileSize});
}
