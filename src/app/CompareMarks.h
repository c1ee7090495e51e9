// How a row of a comparison differs, in words: the tooltip of a marked row in the window.
#pragma once

#include <string>

// "same" for none, else each mark of the set (TCompareMark) in words, joined by ", ": "different size",
// "different header or data bytes", "different decoded field values", "only in this file".
[[nodiscard]] std::string CompareMarksText(unsigned marks);
