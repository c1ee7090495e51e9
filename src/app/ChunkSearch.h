// Find's matching over the chunk tree. A node matches when a text (UTF-8, as the labels show it) shows
// in what its label names, with ASCII letters matched in either case: a chunk's ID, its sub-type and its
// name, or a field's value and its description. Offsets and sizes are left out (Go to Offset serves
// offsets). Labels are not formatted: each distinct ID, name and description is matched once, then one
// pass over the nodes reads their records, so that a tree of a million chunks answers at once.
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
