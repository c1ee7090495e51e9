// The hex pane's rows, without any toolkit: which bytes a row holds, how each is shown and what kind of
// byte it is. Rows are read when asked for, a few at a time, the file opened and closed per read, so that
// a chunk of gigabytes costs no more than a small one and a file that changes shows what it holds now.
#pragma once

#include "ByteSpan.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr unsigned HEX_ROW_BYTES = 16;

// What a byte is to the node on show. Unreadable: inside the shown range, but the file no longer holds it
// (it shrank, vanished or cannot be opened).
enum class THexByteKind : std::uint8_t { Data, HeaderId, HeaderSize, SubType, Pad, Field, Unreadable };

// Bytes of one kind; a later mark overrides an earlier one where they overlap.
struct THexMark {
    TByteSpan Span;
    THexByteKind Kind = THexByteKind::Data;
};

// The bytes of another file that a range is held against, byte for byte from both starts: the matched
// chunk of a compared file.
struct THexCounterpart {
    std::string FileName;
    TByteSpan Span;
};

// What the pane shows: Span of FileName, with the marked bytes coloured, scrolled to Focus at first.
struct THexSource {
    std::string FileName;
    TByteSpan Span;
    std::vector<THexMark> Marks;
    std::uint64_t Focus = 0;
    std::optional<THexCounterpart> Against;
};

struct THexCell {
    std::uint8_t Byte = 0;
    THexByteKind Kind = THexByteKind::Data;
    // Held against a counterpart: the byte there differs, or the counterpart ends (or cannot be read)
    // before it.
    bool Differs = false;
};

// One row: sixteen positions from an offset that is a multiple of sixteen, so that a byte keeps its column
// whichever node is on show. Positions outside the shown range hold no cell.
struct THexRow {
    std::uint64_t Offset = 0;
    std::string OffsetText;
    std::array<THexCell, HEX_ROW_BYTES> Cells{};
    std::array<bool, HEX_ROW_BYTES> Present{};

    // "52", or "??" for an unreadable byte, or "" where no cell is.
    [[nodiscard]] std::string HexText(unsigned position) const;
    // The text column, one character per position as UTF-8: Latin-1 for a printable byte, "." for any
    // other, "?" for an unreadable one, a blank where no cell is.
    [[nodiscard]] std::string Text() const;
    // The whole row as the pane lays it out (THexLayout), blanks where no cell is.
    [[nodiscard]] std::string Line() const;
};

// Where a row's parts stand, in character columns: the offset, two blanks, sixteen cells of two digits
// with a blank between them and one more after the eighth, two blanks, sixteen text characters.
struct THexLayout {
    unsigned OffsetDigits = 8;

    [[nodiscard]] unsigned HexColumn(unsigned position) const {
        return OffsetDigits + 2 + 3 * position + (position >= HEX_ROW_BYTES / 2 ? 1 : 0);
    }
    [[nodiscard]] unsigned TextColumn(unsigned position) const { return OffsetDigits + 52 + position; }
    [[nodiscard]] unsigned Width() const { return TextColumn(HEX_ROW_BYTES); }
    // The position a character column falls on, in the hex part (a cell and the blank after it) or in the
    // text part; nothing in the offset column and the gaps at either side of the text.
    [[nodiscard]] std::optional<unsigned> PositionAt(unsigned column) const;
};

class THexRows {
public:
    THexRows() = default;
    explicit THexRows(THexSource source);

    [[nodiscard]] const THexSource& Source() const { return FSource; }
    [[nodiscard]] const THexLayout& Layout() const { return FLayout; }
    [[nodiscard]] std::uint64_t RowCount() const { return FRowCount; }
    [[nodiscard]] std::uint64_t RowOf(std::uint64_t offset) const;
    [[nodiscard]] std::uint64_t RowOffset(std::uint64_t row) const {
        return FFirstRowOffset + row * HEX_ROW_BYTES;
    }
    // Rows First .. First+Count-1 (fewer at the end), read from the file in one open, and from the
    // counterpart's file only the bytes these rows hold, so that a long range costs no more held against
    // another.
    [[nodiscard]] std::vector<THexRow> Rows(std::uint64_t first, std::uint32_t count) const;
    [[nodiscard]] THexRow Row(std::uint64_t row) const;

    // The bytes of Span (within the shown range) as two-digit hexadecimal numbers with a blank between
    // them, "??" for unreadable ones; nothing when Span holds more than MAX_COPY_BYTES.
    static constexpr std::uint64_t MAX_COPY_BYTES = 16 * 1024 * 1024;
    [[nodiscard]] std::optional<std::string> HexText(TByteSpan span) const;

private:
    // Bytes Begin .. End of the file: as many as it holds from Begin, the rest unread.
    [[nodiscard]] static std::vector<std::uint8_t> ReadFile(const std::string& fileName, std::uint64_t begin,
                                                            std::uint64_t end);
    // The counterpart's bytes that stand against Begin .. End of the range on show.
    [[nodiscard]] std::vector<std::uint8_t> ReadCounterpart(std::uint64_t begin, std::uint64_t end) const;
    [[nodiscard]] THexByteKind KindAt(std::uint64_t offset) const;

    THexSource FSource;
    THexLayout FLayout;
    std::uint64_t FFirstRowOffset = 0;
    std::uint64_t FRowCount = 0;
};
