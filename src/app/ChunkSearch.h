// Find's matching over the chunk tree: the records behind the nodes matched as RecordSearch.h says, the
// chunks' names by the tree's name table, each distinct name once; then one pass over the nodes reads
// their records, so that a tree of a million chunks answers at once.
#pragma once

#include "FormChunkwell.h"
#include "TreeStore.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The absolute indices of the nodes that show Text, in tree order; none for an empty text. The root,
// which names the file rather than a chunk, is never among them.
[[nodiscard]] std::vector<std::uint32_t> FindMatchingNodes(const TFormChunkwell& form, const TTreeStore& tree,
                                                           std::string_view text);
