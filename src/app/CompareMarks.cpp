/*
 * Turns a set of difference marks into words by walking a fixed table, so the words come in the
 * table's order.
 */
#include "CompareMarks.h"

#include "ChunkCompare.h"

std::string CompareMarksText(unsigned marks) {
    static constexpr std::pair<unsigned, const char*> WORDS[] = {
        {COMPARE_ONLY, "only in this file"},
        {COMPARE_SIZE, "different size"},
        {COMPARE_BYTES, "different header or data bytes"},
        {COMPARE_FIELDS, "different decoded field values"},
    };
    std::string text;
    for (const auto& [mark, words] : WORDS) {
        if ((marks & mark) == 0)
            continue;
        // Size and fields marked give "different size, different decoded field values".
        if (!text.empty())
            text += ", ";
        text += words;
    }
    return text.empty() ? "same" : text;
}
