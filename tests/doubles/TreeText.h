// The tree the window shows, written as the text dump writes a document: a check that the dump, which
// writes from the document alone, shows what the tree shows.
#pragma once

#include "PlainWindowParts.h"
#include "TreeStore.h"

#include <cstdint>
#include <string>

// One line per node, indented by two blanks per level (levels beyond MaxIndentedLevel as that level,
// after the level in brackets), control characters as dots (bytes below 32 and 127, U+0080..U+009F);
// then the count and total panels.
[[nodiscard]] std::string TreeAsDumpText(const TTreeStore& tree, const TStatusTexts& status,
                                         std::uint32_t maxIndentedLevel);
