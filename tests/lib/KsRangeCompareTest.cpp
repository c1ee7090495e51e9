// SameBytes over sparse files: holes against holes, holes against written zeros, a difference inside a
// hole's neighbour, ranges at other offsets in the two files, and a range past a file's end.
#include "KsRangeCompare.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t RANGE_COMPARE_MIB = 1 << 20;

struct TRangeComparePiece {
    std::uint64_t At;
    std::string Bytes;
};

// A file of Size bytes, a hole but for the pieces.
void WriteRangeCompareFile(const std::string& path, std::uint64_t size,
                           const std::vector<TRangeComparePiece>& pieces) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    bool written = ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const TRangeComparePiece& piece : pieces)
        written = written && pwrite(fd, piece.Bytes.data(), piece.Bytes.size(),
                                    static_cast<off_t>(piece.At)) == static_cast<ssize_t>(piece.Bytes.size());
    close(fd);
    ASSERT_TRUE(written);
}

struct TRangeCompareCase {
    const char* Name;
    std::uint64_t SecondShift;              // the second file's bytes lie this much further on
    std::vector<TRangeComparePiece> Second; // its written bytes, before the shift
    std::uint64_t Length;                   // of the range compared, from 0 (the first file) and SecondShift
    bool Same;
};

TEST(RangeCompare, TellsSparseRangesApart) {
    TTempDir dir;
    const std::string first = dir.File("first");
    const std::uint64_t size = 64 * RANGE_COMPARE_MIB;
    const std::uint64_t at = 40 * RANGE_COMPARE_MIB + 3;
    WriteRangeCompareFile(first, size, {{at, "samples"}});
    std::string zerosThenSamples(4096, '\0');
    zerosThenSamples += "samples";
    const TRangeCompareCase cases[] = {
        {"the same bytes at the same place", 0, {{at, "samples"}}, size, true},
        {"the same bytes 36 bytes on", 36, {{at, "samples"}}, size, true},
        {"one byte other", 0, {{at, "sampleS"}}, size, false},
        // The hole of the first file against zeros written in the second.
        {"written zeros for a hole", 0, {{at - 4096, zerosThenSamples}}, size, true},
        {"a byte in the other's hole", 0, {{at - 2 * RANGE_COMPARE_MIB, "x"}, {at, "samples"}}, size, false},
        {"a byte at the range's last", 0, {{at, "samples"}, {size - 1, "x"}}, size, false},
        {"a difference past the range", 0, {{at, "sampleS"}}, at + 6, true},
        {"a range past the second file's end", 0, {{at, "samples"}}, size + 1, false},
    };
    for (const TRangeCompareCase& c : cases) {
        const std::string second = dir.File("second");
        std::vector<TRangeComparePiece> shifted = c.Second;
        for (TRangeComparePiece& piece : shifted)
            piece.At += c.SecondShift;
        WriteRangeCompareFile(second, size + c.SecondShift, shifted);
        EXPECT_EQ(SameBytes(first, 0, second, c.SecondShift, c.Length), c.Same) << c.Name;
    }
}

TEST(RangeCompare, AFileThatCannotBeOpenedIsNotTheSame) {
    TTempDir dir;
    const std::string first = dir.File("first");
    WriteRangeCompareFile(first, RANGE_COMPARE_MIB, {{0, "x"}});
    EXPECT_TRUE(SameBytes(first, 0, first, 0, RANGE_COMPARE_MIB));
    EXPECT_FALSE(SameBytes(first, 0, dir.File("missing"), 0, 1));
}

} // namespace
