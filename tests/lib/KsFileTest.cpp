#include "KsFile.h"
#include "KsPath.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TReadCase {
    std::vector<std::uint8_t> Bytes;
    std::uint8_t Len;
    bool BigEndian;
    std::uint32_t Expected;
    std::uint64_t PositionAfter;
};

class ReadValueTest : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ReadValueTest, GivesTheValueAndMovesOn) {
    const TReadCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.Write("value.bin", c.Bytes);
    TBinaryFile file;
    ASSERT_TRUE(OpenBinaryFile(path, file, FILE_MODE_READ));
    EXPECT_EQ(ReadValue(file, c.Len, c.BigEndian), c.Expected);
    EXPECT_EQ(file.FPosition, c.PositionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    ByteOrderAndShortReads, ReadValueTest,
    ::testing::Values(TReadCase{{0x01, 0x02, 0x03, 0x04}, 4, false, 0x04030201u, 4},
                      TReadCase{{0x01, 0x02, 0x03, 0x04}, 4, true, 0x01020304u, 4},
                      TReadCase{{0x12, 0x34}, 2, true, 0x1234u, 2},
                      TReadCase{{0x12, 0x34, 0x56}, 3, true, 0x123456u, 3},
                      // Only two bytes before the end: the missing ones are zero in either order.
                      TReadCase{{0x12, 0x34}, 4, false, 0x00003412u, 2},
                      TReadCase{{0x12, 0x34}, 4, true, 0x12340000u, 2},
                      TReadCase{{0x12, 0x34}, 0, false, 0u, 0},
                      // Wider than the value: the first four bytes, and the position moves the full width.
                      TReadCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, false, 0x04030201u, 10},
                      TReadCase{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, true, 0x04030201u, 10},
                      TReadCase{{1, 2, 3, 4, 5, 6}, 10, false, 0x04030201u, 6}));

struct TWriteCase {
    std::uint8_t Len;
    bool BigEndian;
    std::uint64_t Position;
    std::uint32_t ExpectedCount;
    std::vector<std::uint8_t> ExpectedFile;
};

class WriteValueTest : public ::testing::TestWithParam<TWriteCase> {};

TEST_P(WriteValueTest, WritesInPlaceWithoutGrowingTheFile) {
    const TWriteCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.Write("value.bin", {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA});
    {
        TBinaryFile file;
        ASSERT_TRUE(OpenBinaryFile(path, file, FILE_MODE_WRITE));
        SeekBinaryFile(file, c.Position);
        EXPECT_EQ(WriteValue(file, c.Len, 0x12345678u, c.BigEndian), c.ExpectedCount);
    }
    EXPECT_EQ(ReadAllBytes(path), c.ExpectedFile);
}

INSTANTIATE_TEST_SUITE_P(
    ByteOrderAndEnd, WriteValueTest,
    ::testing::Values(TWriteCase{2, false, 0, 2, {0x78, 0x56, 0xAA, 0xAA, 0xAA, 0xAA}},
                      TWriteCase{2, true, 0, 2, {0x56, 0x78, 0xAA, 0xAA, 0xAA, 0xAA}},
                      TWriteCase{4, true, 2, 4, {0xAA, 0xAA, 0x12, 0x34, 0x56, 0x78}},
                      // Past the end: only the bytes that exist are written.
                      TWriteCase{4, false, 4, 2, {0xAA, 0xAA, 0xAA, 0xAA, 0x78, 0x56}},
                      TWriteCase{4, false, 6, 0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
                      TWriteCase{4, false, 100, 0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
                      TWriteCase{0, false, 0, 0, {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
                      // Wider than the value: four bytes, the rest of the field left alone.
                      TWriteCase{6, true, 0, 4, {0x78, 0x56, 0x34, 0x12, 0xAA, 0xAA}}));

std::optional<TFileIdentity> IdentityOfOpened(const std::string& path) {
    TBinaryFile file;
    if (!OpenBinaryFile(path, file, FILE_MODE_READ))
        return std::nullopt;
    return BinaryFileIdentity(file);
}

TEST(BinaryFile, ReplacesBytesOnlyWhereTheFileHoldsTheExpectedOnes) {
    TTempDir dir;
    const std::string path = dir.Write("r.bin", {1, 2, 3, 4, 5});
    const std::optional<TFileIdentity> identity = IdentityOfOpened(path);
    ASSERT_TRUE(identity);
    EXPECT_EQ(ReplaceBytesAt(path, *identity, {1, {2, 3}, {9, 8}}), TReplaceResult::Replaced);
    EXPECT_EQ(ReadAllBytes(path), (std::vector<std::uint8_t>{1, 9, 8, 4, 5}));
    EXPECT_EQ(ReplaceBytesAt(path, *identity, {1, {2, 3}, {7, 7}}), TReplaceResult::Differs);
    // Past the end, a missing file, lengths that differ: nothing written, the file never grows.
    EXPECT_EQ(ReplaceBytesAt(path, *identity, {4, {5, 0}, {6, 6}}), TReplaceResult::Failed);
    EXPECT_EQ(ReplaceBytesAt(dir.File("gone.bin"), *identity, {0, {1}, {2}}), TReplaceResult::Failed);
    EXPECT_EQ(ReplaceBytesAt(path, *identity, {0, {1}, {2, 2}}), TReplaceResult::Failed);
    EXPECT_EQ(ReadAllBytes(path), (std::vector<std::uint8_t>{1, 9, 8, 4, 5}));
    EXPECT_EQ(ReadBytesAt(path, 3, 2), (std::vector<std::uint8_t>{4, 5}));
    EXPECT_EQ(ReadBytesAt(path, 4, 2), std::nullopt);
}

// Another program may put another file under the name between the scan and the write: the bytes at
// the offset may even be the expected ones, and still the write must not land there.
TEST(BinaryFile, ReplacesBytesOnlyInTheFileItWasGiven) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
    struct Case {
        const char* What;
        std::function<void(TTempDir&, const std::string&)> Change;
    };
    const Case cases[] = {
        {"another file renamed over it",
         [&](TTempDir& dir, const std::string& path) {
             ASSERT_EQ(std::rename(dir.Write("other.bin", bytes).c_str(), path.c_str()), 0);
         }},
        {"the name turned into a link to another file",
         [&](TTempDir& dir, const std::string& path) {
             const std::string other = dir.Write("other.bin", bytes);
             ASSERT_EQ(std::remove(path.c_str()), 0);
             ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0);
         }},
        {"the file grown",
         [](TTempDir&, const std::string& path) {
             std::ofstream(path, std::ios::binary | std::ios::app) << '\x09';
         }},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string path = dir.Write("r.bin", bytes);
        const std::optional<TFileIdentity> identity = IdentityOfOpened(path);
        ASSERT_TRUE(identity);
        c.Change(dir, path);
        const std::vector<std::uint8_t> held = ReadAllBytes(path);
        EXPECT_EQ(ReplaceBytesAt(path, *identity, {0, {1, 2}, {7, 7}}), TReplaceResult::OtherFile) << c.What;
        EXPECT_EQ(ReadAllBytes(path), held) << c.What;
    }
    // A link to the very file is still that file.
    TTempDir dir;
    const std::string path = dir.Write("r.bin", bytes);
    const std::string link = dir.File("link.bin");
    ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
    EXPECT_EQ(ReplaceBytesAt(link, *IdentityOfOpened(path), {0, {1, 2}, {7, 7}}), TReplaceResult::Replaced);
}

// A write is reported done only once flushed and closed; a file that is not open cannot be.
TEST(BinaryFile, FlushAndCloseReportsAndClosesEitherWay) {
    TTempDir dir;
    const std::string path = dir.Write("f.bin", {1, 2, 3});
    TBinaryFile file;
    ASSERT_TRUE(OpenBinaryFile(path, file, FILE_MODE_READ_WRITE));
    const std::uint8_t byte = 9;
    SeekBinaryFile(file, 1);
    ASSERT_EQ(WriteBlock(file, 1, &byte), 1u);
    EXPECT_TRUE(FlushAndCloseBinaryFile(file));
    EXPECT_EQ(file.FHandle, -1);
    EXPECT_FALSE(FlushAndCloseBinaryFile(file)) << "closed already";
    EXPECT_EQ(ReadAllBytes(path), (std::vector<std::uint8_t>{1, 9, 3}));
}

// A sparse file: 4 KiB of data, a hole of 16 MiB, and 4 KiB of data at the end.
constexpr std::uint64_t NEXT_DATA_HOLE_AT = 4096;
constexpr std::uint64_t NEXT_DATA_TAIL_AT = NEXT_DATA_HOLE_AT + (16u << 20);

std::string WriteFileWithHole(const TTempDir& dir) {
    const std::string path = dir.Write("sparse.bin", std::vector<std::uint8_t>(NEXT_DATA_HOLE_AT, 0x41));
    std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(static_cast<std::streamoff>(NEXT_DATA_TAIL_AT));
    out.write(std::string(4096, 'B').data(), 4096);
    return path;
}

// Every byte from At up to the position NextDataAt gives reads as zero, and no data is passed over.
TEST(BinaryFile, NextDataAtPassesOnlyOverZeros) {
    TTempDir dir;
    const std::string path = WriteFileWithHole(dir);
    const std::uint64_t size = NEXT_DATA_TAIL_AT + 4096;
    const struct {
        const char* What;
        std::uint64_t At;
        std::uint64_t End;
        std::optional<std::uint64_t> Patch; // a byte patched in, where reads see it
        std::uint64_t Furthest;             // where the answer may be at most
    } cases[] = {
        {"in data", 100, size, std::nullopt, 100},
        {"in the hole, data after it", NEXT_DATA_HOLE_AT + 10, size, std::nullopt, NEXT_DATA_TAIL_AT},
        {"the hole up to End", NEXT_DATA_HOLE_AT, NEXT_DATA_TAIL_AT, std::nullopt, NEXT_DATA_TAIL_AT},
        {"a patch in the hole", NEXT_DATA_HOLE_AT, size, NEXT_DATA_HOLE_AT + 5000, NEXT_DATA_HOLE_AT + 5000},
        {"a patch before At", NEXT_DATA_HOLE_AT + 6000, size, NEXT_DATA_HOLE_AT + 5000, NEXT_DATA_TAIL_AT},
        {"At past End", 50, 40, std::nullopt, 40},
    };
    for (const auto& c : cases) {
        TBinaryFile file;
        ASSERT_TRUE(OpenBinaryFile(path, file, FILE_MODE_READ));
        if (c.Patch)
            file.FPatches = std::make_shared<const TBytePatches>(TBytePatches{{*c.Patch, {0x7F}}});
        const std::uint64_t next = NextDataAt(file, c.At, c.End);
        EXPECT_LE(next, c.Furthest) << c.What;
        EXPECT_LE(next, c.End) << c.What;
        EXPECT_GE(next, std::min(c.At, c.End)) << c.What;
        std::vector<std::uint8_t> passed(next - std::min(next, c.At));
        SeekBinaryFile(file, c.At);
        ASSERT_EQ(ReadBlock(file, static_cast<std::uint32_t>(passed.size()), passed.data()), passed.size());
        EXPECT_EQ(std::count(passed.begin(), passed.end(), 0), static_cast<long>(passed.size())) << c.What;
    }
}

TEST(BinaryFile, OpenRefusesMissingPathsAndDirectories) {
    TTempDir dir;
    TBinaryFile file;
    EXPECT_FALSE(OpenBinaryFile(dir.File("missing"), file, FILE_MODE_READ));
    EXPECT_FALSE(OpenBinaryFile(dir.Path(), file, FILE_MODE_READ));
    EXPECT_FALSE(OpenBinaryFile(dir.File("missing"), file, FILE_MODE_WRITE));
    EXPECT_FALSE(IsRegularFile(dir.File("missing")));
    EXPECT_FALSE(IsRegularFile(dir.Path()));
    EXPECT_EQ(file.FHandle, -1);
    EXPECT_FALSE(FileSizeByName(dir.File("missing")).has_value());
    EXPECT_FALSE(FileSizeByName("").has_value());
}

TEST(BinaryFile, WriteModeNeitherCreatesNorTruncates) {
    TTempDir dir;
    const std::string path = dir.Write("keep.bin", {1, 2, 3, 4, 5});
    {
        TBinaryFile file;
        ASSERT_TRUE(OpenBinaryFile(path, file, FILE_MODE_WRITE));
        EXPECT_EQ(BinaryFileSize(file), 5u);
        // Reading through a write-only file gives nothing rather than an error.
        std::uint8_t byte = 0;
        EXPECT_EQ(ReadBlock(file, 1, &byte), 0u);
    }
    EXPECT_EQ(ReadAllBytes(path), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(FileSizeByName(path), 5u);
}

TEST(BinaryFile, ReadsPastTheEndAndReopensAfterwards) {
    TTempDir dir;
    const std::string path = dir.Write("short.bin", {9, 8});
    {
        TBinaryFile file;
        ASSERT_TRUE(OpenBinaryFile(path, file, FILE_MODE_READ));
        SeekBinaryFile(file, 1000);
        std::uint8_t bytes[4] = {7, 7, 7, 7};
        EXPECT_EQ(ReadBlock(file, 4, bytes), 0u);
        EXPECT_EQ(ReadValue(file, 4, false), 0u);
    }
    TBinaryFile again;
    ASSERT_TRUE(OpenBinaryFile(path, again, FILE_MODE_READ));
    EXPECT_EQ(ReadValue(again, 2, false), 0x0809u);
}

TEST(BinaryFile, ReadsAcrossTheReadAheadWindowAndSeesWrites) {
    TTempDir dir;
    std::vector<std::uint8_t> bytes(200000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::string path = dir.Write("big.bin", bytes);
    TBinaryFile file;
    ASSERT_TRUE(OpenBinaryFile(path, file, 2));
    // Straddles the end of the first 64 KiB window.
    SeekBinaryFile(file, 65534);
    std::uint8_t got[4];
    ASSERT_EQ(ReadBlock(file, 4, got), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(got[i], bytes[65534 + i]);
    // A large read in one piece.
    std::vector<std::uint8_t> all(bytes.size() + 10);
    SeekBinaryFile(file, 0);
    EXPECT_EQ(ReadBlock(file, static_cast<std::uint32_t>(all.size()), all.data()), bytes.size());
    all.resize(bytes.size());
    EXPECT_EQ(all, bytes);
    // A write lands in the file and the next read does not serve stale buffered bytes.
    SeekBinaryFile(file, 10);
    ASSERT_EQ(WriteValue(file, 1, 0xEE, false), 1u);
    SeekBinaryFile(file, 10);
    EXPECT_EQ(ReadValue(file, 1, false), 0xEEu);
}

TEST(BinaryFile, HandlesPositionsBeyondFourGigabytes) {
    TTempDir dir;
    const std::string path = dir.File("sparse.bin");
    const std::uint64_t size = (std::uint64_t{5} << 30) + 3;
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fclose(out);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    }
    TBinaryFile file;
    ASSERT_TRUE(OpenBinaryFile(path, file, 2));
    EXPECT_EQ(BinaryFileSize(file), size);
    EXPECT_EQ(FileSizeByName(path), size);
    SeekBinaryFile(file, size - 3);
    EXPECT_EQ(WriteValue(file, 4, 0x11223344u, false), 3u);
    SeekBinaryFile(file, size - 3);
    EXPECT_EQ(ReadValue(file, 4, false), 0x00223344u);
    EXPECT_EQ(BinaryFileSize(file), size);
}

} // namespace
