/*
 * Blends fixed tints into the caller's base colour to mark compared rows and differing bytes.
 */
#include "CompareColours.h"

#include "ChunkCompare.h"
#include "ColourBlend.h"

QColor CompareBackground(unsigned marks, const QColor& base) {
    constexpr double ROW_TINT = 0.35;
    // The first match wins: size and bytes together give the size tint.
    if ((marks & COMPARE_ONLY) != 0)
        return Blend(base, QColor(0x34, 0x98, 0xDB), ROW_TINT);
    if ((marks & COMPARE_SIZE) != 0)
        return Blend(base, QColor(0xE7, 0x4C, 0x3C), ROW_TINT);
    if ((marks & COMPARE_FIELDS) != 0)
        return Blend(base, QColor(0x9B, 0x59, 0xB6), ROW_TINT);
    if ((marks & COMPARE_BYTES) != 0)
        return Blend(base, QColor(0xE6, 0x7E, 0x22), ROW_TINT);
    // With none of these marks the colour is invalid, not base.
    return {};
}

QColor DifferingByteBackground(const QColor& base) {
    // The red of COMPARE_SIZE, but stronger than ROW_TINT.
    return Blend(base, QColor(0xE7, 0x4C, 0x3C), 0.50);
}
