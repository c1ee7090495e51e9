/*
 * Turns a range of a file into rows of sixteen bytes for display, and maps offsets to rows and
 * character columns to byte positions. The constructor fixes the offset width, the first row's
 * offset and the row count from the span alone; the file is opened when rows or copied text are
 * asked for. Rows reads the shown bytes and those of a counterpart, then fills the cells by their
 * distance from the start of that read. A read that comes up short is no error: the missing bytes
 * become unreadable cells.
 */
#include "HexRows.h"

#include "KsBytes.h"
#include "KsFile.h"
#include "KsText.h"

#include <algorithm>

namespace {

constexpr std::uint64_t FOUR_GIB = std::uint64_t{1} << 32;

// Fills the digits from the right, four bits at a time: 0x1A2B in 8 digits gives 00001A2B. Higher
// digits than fit are dropped.
std::string OffsetColumnText(std::uint64_t offset, unsigned digits) {
    std::string text(digits, '0');
    for (unsigned k = 0; k < digits; ++k)
        text[digits - 1 - k] = UPPER_HEX_DIGITS[(offset >> (4 * k)) & 0xF];
    return text;
}

// The byte whose Latin-1 character the text column shows for a cell: the cell's own byte when it prints.
char TextByte(const THexCell& cell) {
    if (cell.Kind == THexByteKind::Unreadable)
        return '?';
    const std::uint8_t b = cell.Byte;
    // Control codes, and the no-break space and soft hyphen that would show as nothing.
    const bool printable = (b >= 0x20 && b < 0x7F) || (b > 0xA0 && b != 0xAD);
    return printable ? static_cast<char>(b) : '.';
}

} // namespace

// The position must be below HEX_ROW_BYTES, as the arrays are indexed unchecked.
std::string THexRow::HexText(unsigned position) const {
    if (!Present[position])
        return {};
    if (Cells[position].Kind == THexByteKind::Unreadable)
        return "??";
    const std::uint8_t b = Cells[position].Byte;
    return {UPPER_HEX_DIGITS[b >> 4], UPPER_HEX_DIGITS[b & 0xF]};
}

std::string THexRow::Text() const {
    std::string bytes(HEX_ROW_BYTES, ' ');
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        if (Present[k])
            bytes[k] = TextByte(Cells[k]);
    return Latin1ToUtf8(bytes);
}

std::string THexRow::Line() const {
    // The layout follows from the length of OffsetText, so a row can be laid out without its
    // THexRows. With 8 digits the cells start at column 10 and the text at column 60.
    const THexLayout layout{static_cast<unsigned>(OffsetText.size())};
    std::string line = OffsetText;
    line.resize(layout.TextColumn(0), ' ');
    // Each cell's two characters put in place one by one: gcc 12 warns falsely (-Wrestrict) of a replace
    // of the range once this is inlined in a larger unit.
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        if (Present[k]) {
            const std::string hex = HexText(k);
            line[layout.HexColumn(k)] = hex[0];
            line[layout.HexColumn(k) + 1] = hex[1];
        }
    // The text goes on last because a character above 0x7F takes two bytes in UTF-8, after which
    // bytes and columns no longer agree.
    return line + Text();
}

std::optional<unsigned> THexLayout::PositionAt(unsigned column) const {
    if (column >= HexColumn(0) && column < HexColumn(HEX_ROW_BYTES - 1) + 3) {
        const unsigned inHex = column - HexColumn(0);
        // The extra blank after the eighth cell belongs to the eighth.
        const unsigned half = HEX_ROW_BYTES / 2;
        // With 8 offset digits, column 34 is 24 into the hex part, the extra blank, and gives
        // position 7; column 35 starts the ninth cell, (25 - 1) / 3 = 8.
        return inHex < 3 * half ? inHex / 3 : inHex == 3 * half ? half - 1 : (inHex - 1) / 3;
    }
    if (column >= TextColumn(0) && column < TextColumn(HEX_ROW_BYTES))
        return column - TextColumn(0);
    return std::nullopt;
}

THexRows::THexRows(THexSource source) : FSource(std::move(source)) {
    const TByteSpan& span = FSource.Span;
    // A span ending at exactly 4 GiB still has 0xFFFFFFFF as its last offset, which fits 8 digits.
    FLayout.OffsetDigits = span.End > FOUR_GIB ? 16 : 8;
    if (span.End <= span.Begin)
        return;
    // Rounds down to a row boundary and the count up: a span from 44 to 65 starts at 32 and has
    // (65 - 32 + 15) / 16 = 3 rows.
    FFirstRowOffset = span.Begin - span.Begin % HEX_ROW_BYTES;
    FRowCount = (span.End - FFirstRowOffset + HEX_ROW_BYTES - 1) / HEX_ROW_BYTES;
}

// Offsets outside the range are clamped to the first or last row. An empty range gives 0 as well,
// though it has no row 0.
std::uint64_t THexRows::RowOf(std::uint64_t offset) const {
    if (FRowCount == 0 || offset < FFirstRowOffset)
        return 0;
    return std::min((offset - FFirstRowOffset) / HEX_ROW_BYTES, FRowCount - 1);
}

// Needs begin <= end and a length within 32 bits. The result is cut to what was read, so callers
// take an index past its size as an unreadable byte.
std::vector<std::uint8_t> THexRows::ReadFile(const std::string& fileName, std::uint64_t begin,
                                             std::uint64_t end) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - begin));
    TBinaryFile file;
    if (bytes.empty() || !OpenBinaryFile(fileName, file, FILE_MODE_READ))
        return {};
    SeekBinaryFile(file, begin);
    bytes.resize(ReadBlockUnbuffered(file, static_cast<std::uint32_t>(bytes.size()), bytes.data()));
    CloseBinaryFile(file);
    return bytes;
}

std::vector<std::uint8_t> THexRows::ReadCounterpart(std::uint64_t begin, std::uint64_t end) const {
    if (!FSource.Against)
        return {};
    const TByteSpan& other = FSource.Against->Span;
    // Both ranges are matched by distance from their starts: with spans starting at 100 and 500,
    // offset 132 stands against 532.
    const std::uint64_t from = other.Begin + (begin - FSource.Span.Begin);
    if (from >= other.End)
        return {};
    return ReadFile(FSource.Against->FileName, from, std::min(other.End, from + (end - begin)));
}

// The search doesn't stop at the first hit, since the last mark that holds the offset decides.
THexByteKind THexRows::KindAt(std::uint64_t offset) const {
    THexByteKind kind = THexByteKind::Data;
    for (const THexMark& mark : FSource.Marks)
        if (mark.Span.Contains(offset))
            kind = mark.Kind;
    return kind;
}

std::vector<THexRow> THexRows::Rows(std::uint64_t first, std::uint32_t count) const {
    std::vector<THexRow> rows;
    if (first >= FRowCount)
        return rows;
    // A pane shows some dozens of rows; the cap keeps one read within a 32-bit count.
    const std::uint64_t taken = std::min<std::uint64_t>({count, FRowCount - first, 1u << 20});
    const TByteSpan& span = FSource.Span;
    // The first and last rows may reach outside the span, so the read is clamped to it. For a span
    // starting at 44, row 0 starts at 32 and its position 12 holds the first byte read.
    const std::uint64_t begin = std::max(RowOffset(first), span.Begin);
    const std::uint64_t end = std::min(RowOffset(first + taken), span.End);
    const std::vector<std::uint8_t> bytes = ReadFile(FSource.FileName, begin, end);
    const std::vector<std::uint8_t> against = ReadCounterpart(begin, end);
    rows.resize(static_cast<std::size_t>(taken));
    for (std::uint64_t r = 0; r < taken; ++r) {
        THexRow& row = rows[static_cast<std::size_t>(r)];
        row.Offset = RowOffset(first + r);
        row.OffsetText = OffsetColumnText(row.Offset, FLayout.OffsetDigits);
        for (unsigned k = 0; k < HEX_ROW_BYTES; ++k) {
            const std::uint64_t offset = row.Offset + k;
            if (!span.Contains(offset))
                continue;
            row.Present[k] = true;
            const std::uint64_t at = offset - begin;
            if (at < bytes.size())
                row.Cells[k] = {bytes[static_cast<std::size_t>(at)], KindAt(offset)};
            else
                row.Cells[k] = {0, THexByteKind::Unreadable};
            // Set after the cell is assigned, since that assignment resets Differs. A byte
            // unreadable here counts as different even if the counterpart lacks it too.
            if (FSource.Against)
                row.Cells[k].Differs = at >= bytes.size() || at >= against.size() ||
                                       against[static_cast<std::size_t>(at)] != row.Cells[k].Byte;
        }
    }
    return rows;
}

THexRow THexRows::Row(std::uint64_t row) const {
    std::vector<THexRow> rows = Rows(row, 1);
    return rows.empty() ? THexRow{} : std::move(rows.front());
}

// An empty overlap with the shown range gives an empty string, and the size limit is tested after
// the clamping, so a huge span that overlaps little is still copied.
std::optional<std::string> THexRows::HexText(TByteSpan span) const {
    span.Begin = std::max(span.Begin, FSource.Span.Begin);
    span.End = std::min(span.End, FSource.Span.End);
    if (span.End <= span.Begin)
        return std::string();
    if (span.End - span.Begin > MAX_COPY_BYTES)
        return std::nullopt;
    const std::vector<std::uint8_t> bytes = ReadFile(FSource.FileName, span.Begin, span.End);
    std::string text;
    text.reserve(static_cast<std::size_t>(3 * (span.End - span.Begin)));
    for (std::uint64_t at = 0; at < span.End - span.Begin; ++at) {
        if (at > 0)
            text += ' ';
        if (at < bytes.size()) {
            text += UPPER_HEX_DIGITS[bytes[static_cast<std::size_t>(at)] >> 4];
            text += UPPER_HEX_DIGITS[bytes[static_cast<std::size_t>(at)] & 0xF];
        } else {
            text += "??";
        }
    }
    return text;
}
