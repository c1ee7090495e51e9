// The colours of a comparison: a row's background by how it differs, and that of a byte that differs
// from its counterpart. Tints of the view's base colour, so that they read on light and dark themes.
#pragma once

#include <QColor>

// The background of a row with the marks (TCompareMark); invalid, the view's own, for a row that is the
// same. One colour per row, the first that applies of: only in this file (blue), different size (red),
// different decoded field values (purple), different header or data bytes (orange).
[[nodiscard]] QColor CompareBackground(unsigned marks, const QColor& base);
// A byte of the hex pane that differs from the byte in the same place of the matched chunk.
[[nodiscard]] QColor DifferingByteBackground(const QColor& base);
