#include "OffsetLookup.h"

#include <limits>

namespace {

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

} // namespace

TByteSpan ChunkSpan(const TRiffChunk& chunk, bool oddPadding) {
    const std::uint64_t pad = oddPadding && (chunk.WalkSize() & 1) != 0 ? 1 : 0;
    return {chunk.Offset, SaturatingAdd(chunk.Offset, SaturatingAdd(8 + pad, chunk.WalkSize()))};
}

std::optional<std::uint32_t> DeepestNodeAt(const TFormChunkwell& form, const TTreeStore& tree,
                                           std::uint64_t offset) {
    if (!form.ChunkReader)
        return std::nullopt;
    const TChunkList& chunks = form.ChunkReader->FChunks;
    const bool oddPadding = form.ChunkReader->FOddPadding;
    // A field beats any chunk; among nodes of one kind the deeper wins, the earlier on a tie.
    std::optional<std::uint32_t> best;
    bool bestIsField = false;
    std::uint32_t bestLevel = 0;
    const std::uint32_t count = tree.ItemsCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const TNodeId node = tree.GetNodeFromIndex(index);
        const TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
        const std::uint32_t level = tree.Level(node);
        bool isField = false;
        bool contains = false;
        if (ref.Kind == TNodeKind::Root) {
            contains = offset < form.ChunkReader->ScannedSize();
        } else if (ref.Kind == TNodeKind::Field) {
            const std::size_t info = ref.Index;
            isField = true;
            contains = info < form.ChunkInfos.size() &&
                       TByteSpan{form.ChunkInfos[info].Offset,
                                 SaturatingAdd(form.ChunkInfos[info].Offset, form.ChunkInfos[info].Size)}
                           .Contains(offset);
        } else {
            const std::size_t chunk = ref.Index;
            contains = chunk < chunks.size() && ChunkSpan(chunks[chunk], oddPadding).Contains(offset);
        }
        if (!contains)
            continue;
        if (!best || (isField && !bestIsField) || (isField == bestIsField && level > bestLevel)) {
            best = index;
            bestIsField = isField;
            bestLevel = level;
        }
    }
    return best;
}
