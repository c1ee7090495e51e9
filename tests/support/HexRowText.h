// The hex rows as text, for the tests that look at what a row holds.
#pragma once

#include "HexRows.h"

#include <string>
#include <vector>

// One letter a position: the byte's kind, or "-" where the row holds no cell.
inline std::string Kinds(const THexRow& row) {
    std::string kinds;
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        kinds += !row.Present[k] ? '-' : "DISTPFU"[static_cast<int>(row.Cells[k].Kind)];
    return kinds;
}

inline std::vector<std::string> Lines(const THexRows& rows) {
    std::vector<std::string> lines;
    for (const THexRow& row : rows.Rows(0, 100))
        lines.push_back(row.Line());
    return lines;
}
