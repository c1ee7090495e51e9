/*
 * Finds tree nodes by file offset in one of two ways: a search of the chunk list followed by a
 * look at the fields or ancestors of the chunk found, or a walk over the whole tree. Nested picks
 * the way and caches CheckNesting's verdict until the tree's generation or the padding option
 * changes. ChunkOf and FieldOf turn node tags into records for both ways, giving null for a tag of
 * another kind or an index out of range.
 */
#include "OffsetLookup.h"

#include "FormChunkwell.h"

// The form is held by reference, so it must outlive the index.
TOffsetIndex::TOffsetIndex(const TFormChunkwell& form) : FForm(form), FChunks(form.Document()) {}

const TRiffChunk* TOffsetIndex::ChunkOf(TNodeId node) const {
    const TNodeRef ref = TNodeRef::OfTag(FForm.Tree().Data(node));
    const TChunkList& chunks = FForm.Document().Chunks();
    return ref.Kind == TNodeKind::Chunk && ref.Index < chunks.size() ? &chunks[ref.Index] : nullptr;
}

const TChunkInfo* TOffsetIndex::FieldOf(TNodeId node) const {
    const TNodeRef ref = TNodeRef::OfTag(FForm.Tree().Data(node));
    return ref.Kind == TNodeKind::Field && ref.Index < FForm.ChunkInfos.size() ? &FForm.ChunkInfos[ref.Index]
                                                                               : nullptr;
}

bool TOffsetIndex::Nested() {
    const bool oddPadding = FForm.ChunkReader->FOddPadding;
    const std::uint64_t generation = FForm.Tree().Generation();
    // FKnown forces the first check: a new index starts with generation 0 and padding off, which
    // could match the real state by chance.
    if (!FKnown || generation != FGeneration || oddPadding != FOddPadding) {
        FKnown = true;
        FGeneration = generation;
        // Stored before the check because CheckNesting reads the member, as do the lookups that
        // run after it.
        FOddPadding = oddPadding;
        FNested = CheckNesting();
    }
    return FNested;
}

bool TOffsetIndex::CheckNesting() const {
    if (!FChunks.Nest(FOddPadding))
        return false;
    const TTreeStore& tree = FForm.Tree();
    const TChunkList& chunks = FChunks.Chunks();
    // Every chunk of the list has its node, and the tree holds no other chunk or field nodes than those
    // looked at below.
    std::size_t fieldNodes = 0;
    for (std::size_t b = 0; b < chunks.size(); ++b) {
        const TNodeId node = FForm.ChunkNode(b);
        if (node == NO_NODE)
            return false;
        // A chunk node holds chunks or fields, never both; fields lie inside the chunk's data, in order.
        TFieldsInChunk fields(chunks[b], FOddPadding);
        const std::uint32_t children = tree.Count(node);
        for (std::uint32_t row = 0; row < children; ++row) {
            const TChunkInfo* field = FieldOf(tree.Child(node, row));
            if (!field)
                continue;
            // Fields are handed over in row order; a single one that is refused sends lookups to
            // the full walk.
            if (!fields.Takes(*field))
                return false;
            ++fieldNodes;
        }
    }
    // The 1 is the root. With 3 chunks and 5 fields counted, the tree must hold exactly 9 nodes; a
    // tenth would be one the fast search could miss.
    return tree.ItemsCount() == 1 + chunks.size() + fieldNodes;
}

std::optional<std::uint32_t> TOffsetIndex::DeepestNodeAt(std::uint64_t offset) {
    const TTreeStore& tree = FForm.Tree();
    if (tree.ItemsCount() == 0)
        return std::nullopt;
    if (!Nested())
        return DeepestNodeByWalk(offset);
    // Only the last chunk that starts at or before Offset and the chunks that hold it can hold it; only
    // the deepest of those that does can have a field that holds it.
    if (const std::optional<std::size_t> last = FChunks.LastChunkFrom(offset)) {
        // Climbs from the innermost candidate outwards, so the first chunk that contains the
        // offset is also the deepest. If a parent spans 0 to 100 and its last child 12 to 40,
        // offset 60 starts at the child, fails there and is found in the parent.
        for (TNodeId node = FForm.ChunkNode(*last); node != NO_NODE; node = tree.Parent(node)) {
            const TRiffChunk* chunk = ChunkOf(node);
            // The root has no chunk record, which ends the climb and leaves the offset to the file
            // size test below.
            if (!chunk)
                break;
            if (!ChunkSpan(*chunk, FOddPadding).Contains(offset))
                continue;
            for (std::uint32_t row = 0; row < tree.Count(node); ++row) {
                const TNodeId child = tree.Child(node, row);
                if (const TChunkInfo* field = FieldOf(child); field && FieldSpan(*field).Contains(offset))
                    return tree.AbsoluteIndex(child);
            }
            return tree.AbsoluteIndex(node);
        }
    }
    // Bytes of the scanned file that no chunk covers belong to the root, whose absolute index is
    // 0.
    if (offset < FForm.ChunkReader->ScannedSize())
        return 0;
    return std::nullopt;
}

// Relies on Nested having run just before, since that is what brings FOddPadding up to date.
std::optional<std::uint32_t> TOffsetIndex::DeepestNodeByWalk(std::uint64_t offset) const {
    const TTreeStore& tree = FForm.Tree();
    // A field beats any chunk; among nodes of one kind the deeper wins, the earlier on a tie.
    std::optional<std::uint32_t> best;
    bool bestIsField = false;
    std::uint32_t bestLevel = 0;
    const std::uint32_t count = tree.ItemsCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const TNodeId node = tree.GetNodeFromIndex(index);
        const TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
        const std::uint32_t level = tree.Level(node);
        const TChunkInfo* field = FieldOf(node);
        const TRiffChunk* chunk = ChunkOf(node);
        const bool contains = ref.Kind == TNodeKind::Root ? offset < FForm.ChunkReader->ScannedSize()
                              : field                     ? FieldSpan(*field).Contains(offset)
                              : chunk                     ? ChunkSpan(*chunk, FOddPadding).Contains(offset)
                                                          : false;
        if (!contains)
            continue;
        const bool isField = field != nullptr;
        // A field at level 2 replaces a chunk at level 5, and no later chunk can replace that
        // field. The strict comparison of levels keeps the earlier of two equals.
        if (!best || (isField && !bestIsField) || (isField == bestIsField && level > bestLevel)) {
            best = index;
            bestIsField = isField;
            bestLevel = level;
        }
    }
    return best;
}

TNodeId TOffsetIndex::NodeStartingAt(std::uint64_t offset) {
    if (!Nested())
        return NodeStartingByWalk(offset, false);
    const std::optional<std::size_t> last = FChunks.LastChunkFrom(offset);
    if (!last)
        return NO_NODE;
    // The chunks that hold the last one are containers, which have no fields: only its own can start
    // there, and they follow it in the tree.
    const TTreeStore& tree = FForm.Tree();
    const TNodeId node = FForm.ChunkNode(*last);
    if (FForm.Document().Chunks()[*last].Offset == offset)
        return node;
    for (std::uint32_t row = 0; row < tree.Count(node); ++row) {
        const TNodeId child = tree.Child(node, row);
        if (const TChunkInfo* field = FieldOf(child); field && field->Offset == offset)
            return child;
    }
    return NO_NODE;
}

TNodeId TOffsetIndex::ChunkNodeStartingAt(std::uint64_t offset) {
    if (!Nested())
        return NodeStartingByWalk(offset, true);
    const std::optional<std::size_t> last = FChunks.LastChunkFrom(offset);
    return last && FForm.Document().Chunks()[*last].Offset == offset ? FForm.ChunkNode(*last) : NO_NODE;
}

TNodeId TOffsetIndex::NodeStartingByWalk(std::uint64_t offset, bool chunksOnly) const {
    const TTreeStore& tree = FForm.Tree();
    for (std::uint32_t index = 0; index < tree.ItemsCount(); ++index) {
        const TNodeId node = tree.GetNodeFromIndex(index);
        const TRiffChunk* chunk = ChunkOf(node);
        // A node that is a chunk cannot be a field, so the second lookup is skipped. With
        // chunksOnly set, field stays null and a field starting at the offset is passed over.
        const TChunkInfo* field = chunksOnly || chunk ? nullptr : FieldOf(node);
        if ((chunk && chunk->Offset == offset) || (field && field->Offset == offset))
            return node;
    }
    return NO_NODE;
}

std::optional<std::uint32_t> DeepestNodeAt(TFormChunkwell& form, std::uint64_t offset) {
    return form.Offsets().DeepestNodeAt(offset);
}

const TRiffChunk* TOffsetIndex::ChunkWithHeaderAt(std::uint64_t offset) {
    // The nesting verdict goes along as an argument, because the chunk list can use its quick
    // search only while the chunks nest.
    return FChunks.ChunkWithHeaderAt(offset, Nested());
}
