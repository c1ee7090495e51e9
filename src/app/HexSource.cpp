/*
 * Turns a tree node into the byte range to show, the offset to focus and the marks over it.
 * HexSourceOf decodes the node's tag, checks its index against the current lists and has MarkChunk
 * fill in the chunk's part; a field then adds its own mark. HoldAgainstEachOther links two
 * finished sources, so both spans must be set before it runs.
 */
#include "HexSource.h"

namespace {

void MarkChunk(THexSource& source, const TRiffChunk& chunk, bool oddPadding) {
    const std::uint64_t at = chunk.Offset;
    source.Span = ChunkSpan(chunk, oddPadding);
    source.Focus = at;
    source.Marks.push_back({{at, at + 4}, THexByteKind::HeaderId});
    source.Marks.push_back({{at + 4, at + 8}, THexByteKind::HeaderSize});
    if (chunk.IsContainer())
        source.Marks.push_back({{at + 8, at + 12}, THexByteKind::SubType});
    // The ID and Size take 8 bytes, so a longer span than 8 plus the walk size ends in a pad byte:
    // with a walk size of 5, a span of 14 exceeds 13 and its last byte is marked.
    if (source.Span.End - source.Span.Begin > 8 + chunk.WalkSize())
        source.Marks.push_back({{source.Span.End - 1, source.Span.End}, THexByteKind::Pad});
}

} // namespace

THexSource HexSourceOf(const TFormChunkwell& form, const TTreeStore& tree, TNodeId node) {
    THexSource source;
    if (node == NO_NODE || !form.ChunkReader)
        return source;
    source.FileName = form.CurrentFileName;
    const TChunkList& chunks = form.Document().Chunks();
    const bool oddPadding = form.ChunkReader->FOddPadding;
    const auto chunkOf = [&](TNodeId chunkNode) -> const TRiffChunk* {
        const TNodeRef ref = TNodeRef::OfTag(tree.Data(chunkNode));
        return ref.Kind == TNodeKind::Chunk && ref.Index < chunks.size() ? &chunks[ref.Index] : nullptr;
    };

    const TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
    if (ref.Kind == TNodeKind::Root) {
        source.Span = {0, form.ChunkReader->ScannedSize()};
    } else if (ref.Kind == TNodeKind::Field) {
        const std::size_t index = ref.Index;
        const TNodeId parent = tree.Parent(node);
        const TRiffChunk* chunk = parent == NO_NODE ? nullptr : chunkOf(parent);
        // Returns a fresh source, not the one begun above, so a stale tag leaves no file name
        // behind.
        if (index >= form.ChunkInfos.size() || !chunk)
            return {};
        const TChunkInfo& field = form.ChunkInfos[index];
        MarkChunk(source, *chunk, oddPadding);
        const std::uint64_t width = form.Document().FieldDecoder().ShownWidth(field);
        source.Marks.push_back({{field.Offset, field.Offset + width}, THexByteKind::Field});
        // Must follow MarkChunk, which put the focus on the chunk's start.
        source.Focus = field.Offset;
    } else if (const TRiffChunk* chunk = chunkOf(node)) {
        MarkChunk(source, *chunk, oddPadding);
    } else {
        return {};
    }
    return source;
}

void HoldAgainstEachOther(THexSource& first, THexSource& second) {
    if (first.Span.Begin >= first.Span.End || second.Span.Begin >= second.Span.End)
        return;
    first.Against = THexCounterpart{second.FileName, second.Span};
    second.Against = THexCounterpart{first.FileName, first.Span};
}
