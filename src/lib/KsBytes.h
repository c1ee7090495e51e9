// Numbers as a file stores them: least significant byte first, or most significant first (big-endian,
// as IFF and MIDI do). Every reading and writing of a number's bytes goes through these.
#pragma once

#include <cstdint>

// The unsigned number in the Width bytes at Bytes (at most 8).
[[nodiscard]] constexpr std::uint64_t DecodeUnsigned(const std::uint8_t* bytes, unsigned width,
                                                     bool bigEndian) {
    std::uint64_t value = 0;
    if (bigEndian)
        for (unsigned i = 0; i < width; ++i)
            value = value << 8 | bytes[i];
    else
        for (unsigned i = width; i > 0; --i)
            value = value << 8 | bytes[i - 1];
    return value;
}

// DecodeUnsigned of four bytes, spelt out: a chunk header's size is the scanner's hottest read, and the
// loop over a width costs a lenient scan a tenth of its time.
[[nodiscard]] constexpr std::uint32_t DecodeUint32(const std::uint8_t* bytes, bool bigEndian) {
    return bigEndian ? (std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                        std::uint32_t{bytes[2]} << 8 | bytes[3])
                     : (std::uint32_t{bytes[3]} << 24 | std::uint32_t{bytes[2]} << 16 |
                        std::uint32_t{bytes[1]} << 8 | bytes[0]);
}

// Puts the low Width bytes of Value (at most 8) at Bytes.
constexpr void EncodeUnsigned(std::uint64_t value, unsigned width, bool bigEndian, std::uint8_t* bytes) {
    for (unsigned i = 0; i < width; ++i)
        bytes[bigEndian ? width - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The digits of hexadecimal text, by their value.
inline constexpr char UPPER_HEX_DIGITS[] = "0123456789ABCDEF";
inline constexpr char LOWER_HEX_DIGITS[] = "0123456789abcdef";
