// What the hex pane shows for a tree node: a chunk's bytes with its header parts and pad byte marked, a
// field's chunk with the field marked, the whole file for the root.
#pragma once

#include "FormChunkwell.h"
#include "HexRows.h"
#include "TreeStore.h"

// The bytes of Node; an empty range for no node, and for a tag that no longer indexes the current lists.
[[nodiscard]] THexSource HexSourceOf(const TFormChunkwell& form, const TTreeStore& tree, TNodeId node);

// Holds two sources against each other, byte for byte from the starts of their ranges: the bytes a
// chunk's match in a compared file has. Nothing changes when either range is empty.
void HoldAgainstEachOther(THexSource& first, THexSource& second);
