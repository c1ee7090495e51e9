/*
 * Turns a search text into a list of node indices: the name table is matched once, then a single
 * loop over the tree asks the record matcher about the chunk or field behind each node.
 */
#include "ChunkSearch.h"

#include "RecordSearch.h"

std::vector<std::uint32_t> FindMatchingNodes(const TFormChunkwell& form, const TTreeStore& tree,
                                             std::string_view text) {
    std::vector<std::uint32_t> found;
    if (text.empty())
        return found;
    TRecordMatcher records(form.Document(), text);
    const std::vector<bool> names = records.Text().InEach(tree.Names()); // by name index
    // A node with no name index, or with one past the end of these, does not match by its name.
    const auto nameShows = [&](TNodeId node) {
        const std::optional<std::uint32_t> name = tree.NameIndex(node);
        return name && *name < names.size() && names[*name];
    };
    const std::uint32_t count = tree.ItemsCount();
    for (std::uint32_t index = 0; index < count; ++index) {
        const TNodeId node = tree.GetNodeFromIndex(index);
        const TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
        if (ref.Kind == TNodeKind::Root)
            continue;
        if (ref.Kind == TNodeKind::Field ? records.Field(ref.Index)
                                         : records.Chunk(ref.Index, [&] { return nameShows(node); }))
            found.push_back(index);
    }
    return found;
}
