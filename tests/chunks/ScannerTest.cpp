/*
 * Builds small chunk files byte by byte, scans them with TRiffChunkReader and compares the
 * resulting list with offsets and levels worked out by hand. The fixture tests share one pattern:
 * the definitions are written first, Scan stores the bytes and walks them, and the test reads
 * FChunks from the reader the fixture still holds. The later tests turn to writing: they pass
 * WriteChunkHeader a record of the header as it was read and a record of the header wanted, then
 * compare the whole file with the expected bytes. Every reader scans before it writes, and every
 * test works in its own temporary directory.
 */
#include "ChunkBuilder.h"
#include "KsPath.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The entries overlap on purpose. RIFF stands in both Containers and Chunks, so a lookup shows
// which section wins; EMPT has an empty value in Containers and a real one in Chunks; "ab" is
// shorter than the four bytes of an ID; and "movi" is a sub-type, not an ID, so it acts on a LIST
// of that type only. A change here shifts the expectations of many tests below.
constexpr char DEFINITIONS[] = "[Containers]\n"
                               "RIFF=Resource Interchange File Format\n"
                               "LIST=List\n"
                               "FORM=IFF Form\n"
                               "CAT =Concatenation\n"
                               "EMPT=\n"
                               "ab=Short Container\n"
                               "[Chunks]\n"
                               "WAVE=Wave Audio\n"
                               "fmt =Format\n"
                               "EMPT=Named From Chunks\n"
                               "RIFF=Never Seen\n"
                               "[SkipContainers]\n"
                               "movi=bulky frame data\n"
                               "[Codecs]\n"
                               "DIVX=DivX 4\n"
                               "[SoundFmt]\n"
                               "1=PCM\n"
                               "65534=Extensible\n";

// Holds one scanned reader at a time, with its input and its definitions in the same temporary
// directory.
class ScannerTest : public ::testing::Test {
protected:
    // Runs before each test body, so a test that rewrites the definitions cannot affect the next
    // one.
    void SetUp() override { FDefs = FDir.WriteText("RiffDef.ini", DEFINITIONS); }

    // Writes the bytes to input.bin, makes a new reader for them and scans. The result refers to
    // the reader in FReader, so the next call destroys what earlier references to it or its
    // FChunks point at: a test must finish with one scan's list before it scans again.
    TRiffChunkReader& Scan(const std::vector<std::uint8_t>& bytes, bool oddPadding = true,
                           bool bigEndian = false) {
        FReader = std::make_unique<TRiffChunkReader>(FDir.Write("input.bin", bytes), FDefs);
        // The options must be set before ScanFile, since they decide how the walk reads sizes and
        // where it looks for the next header.
        FReader->FOddPadding = oddPadding;
        FReader->FBigEndian = bigEndian;
        FReader->ScanFile(0);
        return *FReader;
    }

    // Flattens the list to "ID@offset/level " per chunk, in list order, so that one string
    // comparison checks order, position and nesting together. The space also follows the last
    // entry, which is why the expected strings end in one.
    static std::string Ids(const TChunkList& chunks) {
        std::string out;
        for (const TRiffChunk& c : chunks)
            out += std::string(IdText(c.ID)) + "@" + std::to_string(c.Offset) + "/" +
                   std::to_string(c.Level) + " ";
        return out;
    }

    // Declared before the reader and therefore destroyed after it: the directory outlives the
    // reader that works on its files.
    TTempDir FDir;
    std::string FDefs;
    std::unique_ptr<TRiffChunkReader> FReader;
};

TEST_F(ScannerTest, WalksNestedContainersInPreOrder) {
    const auto bytes = TChunkBuilder()
                           .Begin("RIFF", "WAVE")
                           .Chunk("fmt ", std::vector<std::uint8_t>(16, 1))
                           .Begin("LIST", "INFO")
                           .Chunk("INAM", {'a', 'b', 'c'})
                           .End()
                           .Chunk("data", std::vector<std::uint8_t>(4, 2))
                           .End()
                           .Bytes();
    const TChunkList& chunks = Scan(bytes).FChunks;
    // The offsets follow from the sizes: fmt starts after RIFF's 12 bytes and ends at 12 + 8 + 16
    // = 36, where LIST starts; INAM at 48 has 3 bytes, ending at 59, and its pad byte moves data
    // to 60. The return from level 2 to level 1 shows that the walk resumes in the parent after a
    // container.
    EXPECT_EQ(Ids(chunks), "RIFF@0/0 fmt @12/1 LIST@36/1 INAM@48/2 data@60/1 ");
    EXPECT_TRUE(chunks[0].IsContainer());
    EXPECT_EQ(IdText(chunks[0].SubID), "WAVE");
    // The file is 72 bytes long, so RIFF's size is 64: a size leaves out the ID and the size field
    // but counts the sub-type.
    EXPECT_EQ(chunks[0].Size, bytes.size() - 8);
    EXPECT_FALSE(chunks[1].IsContainer());
    EXPECT_TRUE(chunks[1].IsValid());
    EXPECT_EQ(chunks[1].Size, 16u);
}

TEST_F(ScannerTest, FilesShorterThanAHeaderOrUnopenableGiveAnEmptyList) {
    EXPECT_TRUE(Scan({'R', 'I', 'F', 'F', 0, 0, 0}).FChunks.empty());
    // A failed open empties the list whatever the last scan listed.
    TRiffChunkReader& reader = Scan(TChunkBuilder().Chunk("abcd", {}).Bytes());
    // Makes sure there is an entry to clear; without it the empty lists below would prove nothing.
    ASSERT_EQ(reader.FChunks.size(), 1u);
    // A missing file, a directory and an empty path must all end the same way: a result of 0 and
    // no chunks.
    for (const std::string& path : {FDir.File("missing.bin"), FDir.Path(), std::string()}) {
        reader.FFileName = path;
        EXPECT_EQ(reader.ScanFile(0), 0);
        EXPECT_TRUE(reader.FChunks.empty());
    }
}

TEST_F(ScannerTest, SizeTestAgainstTheWholeFile) {
    // An 8-byte file: a plain chunk of size 0 is listed; the same as a container is not (its SubID reads
    // as zeros, which makes it invalid).
    EXPECT_EQ(Scan(TChunkBuilder().Header("abcd", 0).Bytes()).FChunks.size(), 1u);
    EXPECT_TRUE(Scan(TChunkBuilder().Header("RIFF", 0).Bytes()).FChunks.empty());
    // Size equal to the file size is listed; one more ends the walk.
    std::vector<std::uint8_t> bytes =
        TChunkBuilder().Header("abcd", 16).Raw(std::vector<std::uint8_t>(8)).Bytes();
    // The file has 16 bytes, 8 of them header. A size of 16 would reach to 24, yet the chunk is
    // listed, because the limit is the size of the whole file and not the 8 bytes left after the
    // header.
    EXPECT_EQ(Scan(bytes).FChunks.size(), 1u);
    bytes = TChunkBuilder().Header("abcd", 17).Raw(std::vector<std::uint8_t>(8)).Bytes();
    EXPECT_TRUE(Scan(bytes).FChunks.empty());
}

TEST_F(ScannerTest, InvalidIdsAndZeroFill) {
    // An unprintable ID with a nonzero size is listed, cleaned, and the walk goes on.
    const auto bytes = TChunkBuilder()
                           .Chunk(std::string_view("a\x01z\xff", 4), {1, 2})
                           .Chunk("next", {})
                           .Raw(std::vector<std::uint8_t>(8, 0))
                           .Chunk("lost", {})
                           .Bytes();
    const TChunkList& chunks = Scan(bytes).FChunks;
    // The bad ID costs the chunk its valid mark but not its place: its size of 2 still leads the
    // walk to "next" at 10. The zeros start at 18, and "lost" would be at 26.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(IdText(chunks[0].ID), "a_z_");
    EXPECT_FALSE(chunks[0].IsValid());
    EXPECT_EQ(IdText(chunks[1].ID), "next");
    // Eight zero bytes end the walk: "lost" is never reached.
}

TEST_F(ScannerTest, NonContainerSubIdKeepsRawBytesAndZerosAtTheEnd) {
    const auto bytes = TChunkBuilder().Chunk("data", {0x01, 0x7F, 0xFF, 'x'}).Bytes();
    const TRiffChunk& chunk = Scan(bytes).FChunks.at(0);
    // Plain char may be signed, and 0xFF would then compare as -1, hence the cast. The byte is
    // kept raw here, while a container's sub-type or an ID would show '_' in its place.
    EXPECT_EQ(static_cast<unsigned char>(chunk.SubID[2]), 0xFF);
    // This file ends after 10 bytes, so only two of the four SubID bytes exist; the others must
    // read as zero and not as leftovers.
    const TRiffChunk& last = Scan(TChunkBuilder().Header("abcd", 2).Raw({7, 8}).Bytes()).FChunks.at(0);
    EXPECT_EQ(last.SubID[0], 7);
    EXPECT_EQ(last.SubID[2], 0);
}

TEST_F(ScannerTest, OddPaddingMovesTheNextHeader) {
    // A chunk at 12 with Size 5 ends at 25: with padding the next header is read at 26.
    auto builder = TChunkBuilder().Begin("RIFF", "WAVE").Chunk("abcd", {1, 2, 3, 4, 5}, false);
    // Both files continue from a copy of the same builder, with the RIFF still open, so the pad
    // byte is their only difference apart from the RIFF size that End fills in.
    const auto unpadded = TChunkBuilder(builder).Chunk("efgh", {}).End().Bytes();
    const auto padded = TChunkBuilder(builder).Raw({0}).Chunk("efgh", {}).End().Bytes();
    EXPECT_EQ(Ids(Scan(padded, true).FChunks), "RIFF@0/0 abcd@12/1 efgh@26/1 ");
    EXPECT_EQ(Ids(Scan(unpadded, false).FChunks), "RIFF@0/0 abcd@12/1 efgh@25/1 ");
}

TEST_F(ScannerTest, SkippedAndTinyContainers) {
    const auto bytes = TChunkBuilder()
                           .Begin("LIST", "movi")
                           .Chunk("00dc", {1, 2})
                           .End()
                           .Header("LIST", 2)
                           .Raw({'a', 'b'})
                           .Chunk("tail", {})
                           .Bytes();
    const TChunkList& chunks = Scan(bytes).FChunks;
    // The first LIST ends at 12 + 10 = 22 and its 00dc is not listed, because "movi" is a skipped
    // type. The second has a size of 2, too small for a four-byte sub-type; it stays a container
    // without children, and the walk goes on at 22 + 8 + 2 = 32.
    EXPECT_EQ(Ids(chunks), "LIST@0/0 LIST@22/0 tail@32/0 ");
    EXPECT_TRUE(chunks[0].Skip());
    EXPECT_FALSE(chunks[1].Skip());
    EXPECT_TRUE(chunks[1].IsContainer());
}

TEST_F(ScannerTest, BigEndianSizes) {
    const auto bytes =
        TChunkBuilder(true).Begin("FORM", "AIFF").Chunk("COMM", std::vector<std::uint8_t>(18)).End().Bytes();
    const TChunkList& chunks = Scan(bytes, true, true).FChunks;
    EXPECT_EQ(Ids(chunks), "FORM@0/0 COMM@12/1 ");
    // Read in the wrong byte order, 18 would become 0x12000000, far more than the file holds.
    EXPECT_EQ(chunks[1].Size, 18u);
}

TEST_F(ScannerTest, NameLookups) {
    // An empty file is enough, since the lookups need the definitions and not the chunks.
    TRiffChunkReader& reader = Scan({});
    EXPECT_EQ(reader.ChunkName("WAVE"), "Wave Audio");
    // Lookups ignore case, here and for the codec below.
    EXPECT_EQ(reader.ChunkName("wave"), "Wave Audio");
    // Containers is asked before Chunks, so the RIFF entry in Chunks never shows.
    EXPECT_EQ(reader.ChunkName("RIFF"), "Resource Interchange File Format");
    EXPECT_EQ(reader.ChunkName("CAT "), "Concatenation");
    EXPECT_EQ(reader.ChunkName("ab"), "Short Container");
    EXPECT_EQ(reader.ChunkName(""), "Unknown Chunk");
    EXPECT_EQ(reader.ChunkName("zzzz"), "Unknown Chunk");
    // An empty value in Containers makes no container, and the name then comes from Chunks.
    EXPECT_FALSE(reader.IsContainer("EMPT"));
    EXPECT_EQ(reader.ChunkName("EMPT"), "Named From Chunks");
    EXPECT_FALSE(reader.IsContainer(""));
    EXPECT_EQ(reader.CodecName("divx"), "DivX 4");
    EXPECT_EQ(reader.CodecName(""), "Unknown");
    EXPECT_EQ(reader.SoundFormatName(65534), "Extensible");
    EXPECT_EQ(reader.SoundFormatName(2), "Unknown");
}

TEST_F(ScannerTest, ShortIdsAreLookedUpUpToTheirFirstZeroByte) {
    // 61 62 00 00 is the key "ab", a container here; an ID that begins with a zero byte never is one.
    const auto bytes = TChunkBuilder()
                           .Begin(std::string_view("ab\0\0", 4), "WAVE")
                           .Chunk("abcd", {})
                           .End()
                           .Chunk(std::string_view("\0RIF", 4), {1})
                           .Bytes();
    const TChunkList& chunks = Scan(bytes).FChunks;
    ASSERT_EQ(chunks.size(), 3u);
    // The lookup works on the raw bytes and the cleaning is for display: "ab__" is no key in the
    // definitions, yet the chunk is a container. It is invalid all the same, because zero bytes
    // are not printable.
    EXPECT_EQ(IdText(chunks[0].ID), "ab__");
    EXPECT_TRUE(chunks[0].IsContainer());
    EXPECT_FALSE(chunks[0].IsValid());
    EXPECT_EQ(chunks[1].Level, 1);
    EXPECT_FALSE(chunks[2].IsContainer());
    EXPECT_EQ(IdText(chunks[2].ID), "_RIF");
}

TEST_F(ScannerTest, ChangedDefinitionsTakeEffectAtTheNextScan) {
    const auto bytes = TChunkBuilder().Begin("BLOB", "WAVE").Chunk("abcd", {}).End().Bytes();
    // BLOB is unknown at first, so it counts as a plain chunk and its content is not walked.
    EXPECT_EQ(Scan(bytes).FChunks.size(), 1u);
    std::string text = DEFINITIONS;
    // LIST= stands in the Containers section, so the new line lands there too. The same reader
    // then scans again, which shows that ScanFile rereads the definitions.
    text.insert(text.find("LIST="), "BLOB=Blob\n");
    FDir.WriteText("RiffDef.ini", text);
    FReader->ScanFile(0);
    EXPECT_EQ(Ids(FReader->FChunks), "BLOB@0/0 abcd@12/1 ");
}

TEST_F(ScannerTest, MissingDefinitionsListOnlyTopLevelChunks) {
    const auto bytes =
        TChunkBuilder().Begin("RIFF", "WAVE").Chunk("abcd", {}).End().Chunk("next", {}).Bytes();
    TRiffChunkReader reader(FDir.Write("input.bin", bytes), FDir.File("nowhere.ini"));
    reader.ScanFile(0);
    // Without a Containers section RIFF is a plain chunk: abcd stays unlisted, and the walk steps
    // over 8 + 12 bytes to 20.
    EXPECT_EQ(Ids(reader.FChunks), "RIFF@0/0 next@20/0 ");
    EXPECT_EQ(reader.ChunkName("WAVE"), "Unknown Chunk");
}

// A walk that called itself once per level would need a million stack frames here; the levels have
// to be kept elsewhere.
TEST_F(ScannerTest, DeepNestingDoesNotExhaustTheStack) {
    constexpr int DEPTH = 1000000;
    const auto bytes = TChunkBuilder::DeepNesting(DEPTH);
    const TChunkList& chunks = Scan(bytes).FChunks;
    ASSERT_EQ(chunks.size(), static_cast<std::size_t>(DEPTH));
    EXPECT_EQ(chunks.back().Level, DEPTH - 1);
    // Each level adds only its 12-byte header, so the innermost chunk starts at 999999 * 12 =
    // 11999988.
    EXPECT_EQ(chunks.back().Offset, std::uint64_t{DEPTH - 1} * 12);
}

TEST_F(ScannerTest, WalksSparseFilesPastFourGigabytes) {
    // Two top-level RIFF chunks of almost 3 GiB each: the second starts past 4 GiB.
    const std::string path = FDir.File("huge.bin");
    // The suffix matters: 3 << 30 does not fit a signed 32-bit int.
    const std::uint32_t size = 3u << 30;
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const auto header =
        TChunkBuilder().Header("RIFF", size).Raw({'A', 'V', 'I', ' '}).Chunk("abcd", {}).Bytes();
    // Widened before adding, so that twice this value, the file size of 6442450960, does not wrap
    // at 32 bits.
    const std::uint64_t second = std::uint64_t{size} + 8;
    ASSERT_EQ(pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(header.size()));
    ASSERT_EQ(pwrite(fd, header.data(), header.size(), static_cast<off_t>(second)),
              static_cast<ssize_t>(header.size()));
    // Extends the file without writing data; the gaps read as zeros and take hardly any disk space
    // where the file system supports holes.
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(2 * second)), 0);
    close(fd);

    TRiffChunkReader reader(path, FDefs);
    reader.FOddPadding = true;
    reader.ScanFile(0);
    // After abcd, the hole's zeros at 20 end the walk inside the first RIFF only. The walk then
    // goes on at that RIFF's declared end, 3221225472 + 8, so the gigabytes between are not
    // searched.
    EXPECT_EQ(Ids(reader.FChunks), "RIFF@0/0 abcd@12/1 RIFF@3221225480/0 abcd@3221225492/1 ");
    EXPECT_EQ(reader.FFileSize, 2 * second);
}

// Offset is where the header goes in a 16-byte file, Written whether the write must report
// Replaced, and Expected the whole file afterwards, so that stray writes outside the header show
// up as well.
struct THeaderCase {
    bool Container;
    bool BigEndian;
    std::uint64_t Offset;
    bool Written;
    std::vector<std::uint8_t> Expected;
};

class WriteChunkHeaderTest : public ::testing::TestWithParam<THeaderCase> {};

// A top-level record of the header bytes given.
TRiffChunk HeaderRecord(const char (&id)[4], std::uint32_t size, const char (&subId)[4], std::uint64_t offset,
                        bool container, bool valid) {
    // Zeroed first, so that Level and whatever else is not set below have a defined value.
    TRiffChunk chunk{};
    std::memcpy(chunk.ID, id, 4);
    chunk.Size = size;
    std::memcpy(chunk.SubID, subId, 4);
    chunk.Offset = offset;
    chunk.SetIsContainer(container);
    chunk.SetIsValid(valid);
    return chunk;
}

// The header of the chunk at Offset as the scan read it from a file of 0xAA bytes: its unprintable ID
// bytes as '_'.
TRiffChunk AsReadFromAA(std::uint64_t offset, bool container) {
    // Not valid, as 0xAA is not printable. The record has to be made by hand: 0xAAAAAAAA as a size
    // exceeds the 16-byte file, so the scan lists nothing.
    return HeaderRecord({'_', '_', '_', '_'}, 0xAAAAAAAAu, {'_', '_', '_', '_'}, offset, container, false);
}

TEST_P(WriteChunkHeaderTest, WritesEightOrTwelveBytes) {
    const THeaderCase& c = GetParam();
    TTempDir dir;
    const std::string path = dir.Write("h.bin", std::vector<std::uint8_t>(16, 0xAA));
    TRiffChunkReader reader(path, dir.File("none.ini"));
    reader.FBigEndian = c.BigEndian;
    reader.ScanFile(0);
    // 258 is 0x0102, which gives 2, 1, 0, 0 in one byte order and 0, 0, 1, 2 in the other, so a
    // mix-up cannot pass.
    const TRiffChunk chunk =
        HeaderRecord({'a', 'b', '_', 'd'}, 258, {'W', 'A', 'V', 'E'}, c.Offset, c.Container, true);
    EXPECT_EQ(reader.WriteChunkHeader(AsReadFromAA(c.Offset, c.Container), chunk).Result ==
                  TReplaceResult::Replaced,
              c.Written);
    EXPECT_EQ(ReadAllBytes(path), c.Expected);
}

// The container cases at offset 4 fill the file exactly, 4 + 12 = 16. The last two miss by one
// byte, 5 + 12 and 9 + 8 both being 17, and must leave every byte as it was.
INSTANTIATE_TEST_SUITE_P(
    Headers, WriteChunkHeaderTest,
    ::testing::Values(
        THeaderCase{false,
                    false,
                    0,
                    true,
                    {'a', 'b', '_', 'd', 2, 1, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        THeaderCase{false,
                    true,
                    0,
                    true,
                    {'a', 'b', '_', 'd', 0, 0, 1, 2, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        THeaderCase{true,
                    false,
                    4,
                    true,
                    {0xAA, 0xAA, 0xAA, 0xAA, 'a', 'b', '_', 'd', 2, 1, 0, 0, 'W', 'A', 'V', 'E'}},
        THeaderCase{true,
                    true,
                    4,
                    true,
                    {0xAA, 0xAA, 0xAA, 0xAA, 'a', 'b', '_', 'd', 0, 0, 1, 2, 'W', 'A', 'V', 'E'}},
        // A header that would reach past the end is not written at all.
        THeaderCase{true, false, 5, false, std::vector<std::uint8_t>(16, 0xAA)},
        THeaderCase{false, false, 9, false, std::vector<std::uint8_t>(16, 0xAA)}));

// The parts are bit flags and can be combined; bytes of a part not asked for keep their 0xAA even
// when they lie between two written ones.
TEST(WriteChunkHeader, WritesOnlyTheGivenParts) {
    struct Case {
        unsigned Parts;
        bool Container;
        std::vector<std::uint8_t> Expected;
    };
    const Case cases[] = {
        {0, true, std::vector<std::uint8_t>(16, 0xAA)},
        {HEADER_ID,
         true,
         {'a', 'b', 1, 'd', 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {HEADER_SIZE,
         true,
         {0xAA, 0xAA, 0xAA, 0xAA, 2, 1, 0, 0, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA}},
        {HEADER_SUBID | HEADER_ID,
         true,
         {'a', 'b', 1, 'd', 0xAA, 0xAA, 0xAA, 0xAA, 'W', 'A', 'V', 'E', 0xAA, 0xAA, 0xAA, 0xAA}},
        // A plain chunk has no sub-type to write.
        {HEADER_SUBID, false, std::vector<std::uint8_t>(16, 0xAA)},
    };
    for (const Case& c : cases) {
        TTempDir dir;
        const std::string path = dir.Write("h.bin", std::vector<std::uint8_t>(16, 0xAA));
        TRiffChunkReader reader(path, dir.File("none.ini"));
        reader.ScanFile(0);
        // The ID holds an unprintable 1, which must reach the file as it is and not as '_'.
        const TRiffChunk chunk =
            HeaderRecord({'a', 'b', 1, 'd'}, 258, {'W', 'A', 'V', 'E'}, 0, c.Container, true);
        // Replaced is also the answer when there is nothing to write, as with no parts or with the
        // sub-type of a plain chunk: the header matched, so the call succeeded.
        EXPECT_EQ(reader.WriteChunkHeader(AsReadFromAA(0, c.Container), chunk, c.Parts).Result,
                  TReplaceResult::Replaced)
            << c.Parts;
        EXPECT_EQ(ReadAllBytes(path), c.Expected) << c.Parts;
    }
}

TEST(WriteChunkHeader, WritesOnlyOverTheHeaderAsTheScanReadIt) {
    TTempDir dir;
    const std::vector<std::uint8_t> bytes{'a', 'b', 'c', 'd', 4, 0, 0, 0, 1, 2, 3, 4};
    const std::string path = dir.Write("h.bin", bytes);
    TRiffChunkReader reader(path, dir.File("none.ini"));
    reader.ScanFile(0);
    ASSERT_EQ(reader.FChunks.size(), 1u);
    // A copy, taken before the file changes: it is the evidence of what the scan saw, and the edit
    // starts from it.
    const TRiffChunk asRead = reader.FChunks[0];
    TRiffChunk edited = asRead;
    edited.Size = 9;
    // Another program changed the ID, a byte the edit does not touch: the header is no longer the one read.
    dir.Write("h.bin", {'a', 'b', 'c', 'e', 4, 0, 0, 0, 1, 2, 3, 4});
    // Only the size is to be written, but the whole header is compared first, so the changed ID
    // stops the write and the size stays 4.
    EXPECT_EQ(reader.WriteChunkHeader(asRead, edited, HEADER_SIZE).Result, TReplaceResult::Differs);
    EXPECT_EQ(ReadAllBytes(path)[3], 'e');
    EXPECT_EQ(ReadAllBytes(path)[4], 4);
}

// The hex pane and Go to Offset take the file's size from the scan: a rescan of a file gone must not
// give them the size of the file before it, while FFileSize keeps it as it always did.
TEST(ScanFile, AFileThatCannotBeOpenedHasNoScannedSizeOrIdentity) {
    TTempDir dir;
    const std::string path = dir.Write("s.bin", {'a', 'b', 'c', 'd', 0, 0, 0, 0});
    TRiffChunkReader reader(path, dir.File("none.ini"));
    reader.ScanFile(0);
    ASSERT_EQ(reader.FFileSize, 8u);
    // Asserted, not just expected, because the next line dereferences it.
    ASSERT_TRUE(reader.ScannedFile());
    EXPECT_EQ(reader.ScannedFile()->Size, 8u);
    ASSERT_EQ(std::remove(path.c_str()), 0);
    reader.ScanFile(0);
    EXPECT_TRUE(reader.FChunks.empty());
    EXPECT_EQ(reader.FFileSize, 8u);
    EXPECT_EQ(reader.ScannedSize(), 0u);
    EXPECT_FALSE(reader.ScannedFile());
}

// The same record serves as old and new header, so the outcome can only come from the file being
// absent. The write must not create it either.
TEST(WriteChunkHeader, FailsOnAMissingFile) {
    TTempDir dir;
    TRiffChunkReader reader(dir.File("gone.bin"), dir.File("none.ini"));
    reader.ScanFile(0);
    const TRiffChunk chunk = HeaderRecord({'a', 'b', 'c', 'd'}, 0, {}, 0, false, true);
    EXPECT_EQ(reader.WriteChunkHeader(chunk, chunk).Result, TReplaceResult::Failed);
    EXPECT_FALSE(IsRegularFile(dir.File("gone.bin")));
}

} // namespace
