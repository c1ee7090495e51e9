// One decoded data field of a known chunk. Sixteen bytes: a file of a million chunks may decode many
// millions of fields, and the label is formatted from these when it is shown.
#pragma once

#include <cstdint>
#include <vector>

// The kinds of field the decoder knows, by the numbers layout lines give them. A line may give any
// number from 0 to 255 (the low 8 bits of its kind); every number not named here shows as Number does.
enum class TFieldKind : std::uint8_t {
    Number = 0,       // an unsigned decimal; the description as written
    Characters = 1,   // the value's four bytes as characters; the description as written
    Codec = 10,       // as Characters, the description a template for the codec name of those characters
    SoundFormat = 11, // as Number, the description a template for the sound format name of the value
    // The readable kinds: numbers no earlier layout gave a meaning, so a layout written for an earlier
    // release reads as it did. --strict shows them as Number.
    Signed = 200,        // a signed integer of 1, 2, 4 or 8 bytes
    Unsigned = 201,      // an unsigned integer of up to 8 bytes
    Float = 202,         // an IEEE float (4 bytes) or double (8 bytes)
    Extended = 203,      // an 80-bit extended float (AIFF sample rates)
    Text = 204,          // Latin-1 text of the field's width, up to its first zero byte
    TextToEnd = 205,     // Latin-1 text to the end of the chunk, up to its first zero byte
    Utf8TextToEnd = 206, // UTF-8 text to the end of the chunk (iXML, axml)
    CountedText = 207,   // a count of Width bytes, that many bytes of Latin-1 text, padded to even
    Guid = 208,          // 16 bytes written as a GUID
    Date1904 = 209,      // seconds since 1904-01-01 (AIFF, COMT)
    Hundredths = 210,    // a signed value divided by 100, with the unit the layout line names
    BitSet = 211,        // bits shown by the names the layout line gives them
    RepeatCounted = 212, // the fields after it repeat as often as an earlier field says
    RepeatToEnd = 213    // the fields after it repeat until the chunk ends
};

// Whether Kind, a field's kind as its layout line numbers it, is Known.
[[nodiscard]] constexpr bool IsFieldKind(std::uint8_t kind, TFieldKind known) {
    return kind == static_cast<std::uint8_t>(known);
}

struct TChunkInfo {
    std::uint64_t Offset = 0;      // file offset of the field's first byte
    std::uint8_t Size = 0;         // width in bytes, from the layout line
    std::uint8_t Kind = 0;         // how the value is shown: a TFieldKind, or any other number as written
    std::uint16_t Description = 0; // the layout line's description, as the decoder's table holds it
    std::uint32_t Value = 0;       // as read from the file, in the selected byte order
};

using TChunkInfoList = std::vector<TChunkInfo>;
