// Typing over the bytes in the hex pane, as the pane sees it: a key goes in, and the answer says where
// the cursor goes. TTypingCommands does the work; the pane knows only this.
#pragma once

#include <cstdint>
#include <optional>

enum class TTypedResult {
    Pending, // the first hexadecimal digit of a byte, held until the second
    Written, // the byte is in the file: the cursor moves on
    Refused, // not a digit or a Latin-1 character, at or past the end of the file, or the user said No
    Failed,  // the file refused the write, and a message said why
};

// The first digit of a byte, typed and not yet written.
struct THalfByte {
    std::uint64_t Offset = 0;
    std::uint8_t High = 0; // 0..15
};

class IByteTyping {
public:
    virtual ~IByteTyping() = default;
    // Digit, one of 0-9, a-f and A-F, typed on the byte at Offset in the hexadecimal column.
    virtual TTypedResult TypeHexDigit(std::uint64_t offset, char digit) = 0;
    // Character typed on the byte at Offset in the text column: it becomes the byte of its Latin-1 code.
    virtual TTypedResult TypeCharacter(std::uint64_t offset, char32_t character) = 0;
    // The run of typing ends (Esc, Enter, the cursor moved, the pane lost the keyboard): a held digit is
    // dropped, and a tree that a write left behind is brought up to date.
    virtual void EndRun() = 0;
    [[nodiscard]] virtual std::optional<THalfByte> PendingDigit() const = 0;
};
