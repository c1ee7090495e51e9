// The hex rows of a range alone: offsets past 4 GiB, bytes held against another file's, and where the
// columns fall.
#include "HexRows.h"
#include "HexRowText.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <unistd.h>
#include <utility>

namespace {

TEST(HexRowsBeyond4GiB, OffsetsTakeSixteenDigits) {
    TTempDir dir;
    const std::string path = dir.File("sparse.bin");
    const std::uint64_t fourGiB = std::uint64_t{1} << 32;
    const int handle = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(ftruncate(handle, static_cast<off_t>(fourGiB + 64)), 0);
    ASSERT_EQ(pwrite(handle, "RIFF", 4, static_cast<off_t>(fourGiB)), 4);
    close(handle);

    const THexRows rows(THexSource{
        path, {fourGiB - 8, fourGiB + 8}, {{{fourGiB, fourGiB + 4}, THexByteKind::HeaderId}}, 0, {}});
    EXPECT_EQ(rows.RowCount(), 2u);
    EXPECT_EQ(Lines(rows),
              (std::vector<std::string>{
                  "00000000FFFFFFF0                           00 00 00 00 00 00 00 00          ........",
                  "0000000100000000  52 49 46 46 00 00 00 00                           RIFF....        "}));
    EXPECT_EQ(Kinds(rows.Row(1)), "IIIIDDDD--------");
    EXPECT_EQ(rows.RowOf(fourGiB + 3), 1u);
    // Up to 4 GiB, eight digits do.
    EXPECT_EQ(THexRows(THexSource{path, {fourGiB - 16, fourGiB}, {}, 0, {}}).Row(0).OffsetText, "FFFFFFF0");
}

// One letter a position: X where the byte differs from its counterpart, "." where it does not.
std::string Differences(const THexRow& row) {
    std::string marks;
    for (unsigned k = 0; k < HEX_ROW_BYTES; ++k)
        marks += !row.Present[k] ? '-' : row.Cells[k].Differs ? 'X' : '.';
    return marks;
}

// Held against a range of another file, byte for byte from both starts, up to where the shorter ends.
// Only the rows asked for are read from either file, so two ranges of 5 GiB cost what two short ones do.
TEST(HexRowsAgainst, MarkTheBytesThatDifferFromTheCounterpart) {
    TTempDir dir;
    const std::uint64_t fiveGiB = std::uint64_t{5} << 30;
    const auto sparse = [&](const char* name, std::uint64_t at, const char* bytes) {
        const std::string path = dir.File(name);
        const int handle = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
        EXPECT_GE(handle, 0);
        EXPECT_EQ(ftruncate(handle, static_cast<off_t>(fiveGiB)), 0);
        EXPECT_EQ(pwrite(handle, bytes, 4, static_cast<off_t>(at)), 4);
        close(handle);
        return path;
    };
    const std::string shown = sparse("shown.bin", fiveGiB - 20, "ABCD");
    const std::string other = sparse("other.bin", fiveGiB - 16, "ABXD");
    THexSource source{shown, {0, fiveGiB}, {}, 0, {}};
    const THexRows alone(source);
    source.Against = THexCounterpart{other, {4, fiveGiB - 8}};
    const THexRows against(source);
    const std::uint64_t last = against.RowCount() - 1;
    EXPECT_EQ(Differences(against.Row(0)), "................");
    EXPECT_EQ(Differences(against.Row(last - 1)), "..............X.");
    EXPECT_EQ(Differences(against.Row(last)), "....XXXXXXXXXXXX");
    EXPECT_EQ(Differences(alone.Row(last)), "................");
    // A counterpart that cannot be read differs throughout.
    source.Against->FileName = dir.File("missing.bin");
    EXPECT_EQ(Differences(THexRows(source).Row(0)), "XXXXXXXXXXXXXXXX");
}

TEST(HexLayout, ColumnsFallOnTheirPositions) {
    const THexLayout layout{8};
    const std::pair<unsigned, std::optional<unsigned>> cases[] = {
        {0, {}}, {9, {}}, {10, 0},  {12, 0},  {13, 1},  {33, 7}, {34, 7},  {35, 8},
        {37, 8}, {38, 9}, {52, 13}, {58, 15}, {59, {}}, {60, 0}, {75, 15}, {76, {}}};
    for (const auto& [column, position] : cases) {
        SCOPED_TRACE(column);
        EXPECT_EQ(layout.PositionAt(column), position);
    }
    EXPECT_EQ(layout.Width(), 76u);
}

} // namespace
