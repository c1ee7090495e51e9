/*
 * Runs the chunk editing program as a separate process on small files built in memory, then
 * compares exit code, printed text and file bytes with what is expected. The fixture writes its
 * own definition files and builds one little-endian and one big-endian sample; a test stores a
 * sample on disk, expands its arguments through the fixture, runs the tool and reads the file
 * back. Two parameter tables drive the bulk of it, one for edits that succeed and one for refusals
 * that must leave the file as it was. Separate tests handle a read-only file, a truncated chunk
 * and a wrong RIFF size, the last also using the dump program.
 */
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Adds no "--defs" itself, so callers pass their arguments through Args() first.
TToolRun RunEdit(const TTempDir& dir, const std::vector<std::string>& args) {
    return RunTool(CHUNKWELL_EDIT_EXE, dir, args);
}

// Offsets in the little-endian file: RIFF 0, "fmt " 12 with fields at 20 (2 bytes), 22 (1), 23 (1),
// 24 (4), "data" 28, an ID with an unprintable byte at 40. In the big-endian file: FORM 0, COMM 12 with
// fields at 20 (2) and 22 (4).
class EditTool : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test and each parameter, so no case sees a file that
    // another one edited.
    void SetUp() override {
        FDir.WriteText("RiffDef.ini", "[Containers]\nRIFF=RIFF File\nFORM=IFF File\n");
        // The number after "=" is the field's width in bytes, and the widths add up to the
        // payloads built below: 2+1+1+4 = 8 for "fmt " and 2+4 = 6 for COMM. A changed width moves
        // the later fields and breaks the offsets that the cases use.
        FDir.WriteText("KnownChunks.ini",
                       "[fmt ]\n0=2\t0\tFormat\n1=1\t0\tFlags\n2=1\t0\tSpare\n3=4\t0\tRate\n"
                       "[COMM]\n0=2\t0\tChannels\n1=4\t0\tFrames\n");
        // "data" has 3 bytes and so gets a padding byte: 28 + 8 + 3 + 1 = 40 is where the last
        // chunk starts. That chunk is padded too, which makes the file 50 bytes long and the RIFF
        // size 42, the 2A in the expected output. The ID is written with an octal escape because
        // that ends after three digits, while a hex escape would swallow the "cd" behind it.
        FLittle = TChunkBuilder()
                      .Begin("RIFF", "WAVE")
                      .Chunk("fmt ", {0x01, 0x00, 0x07, 0x00, 0x40, 0x1F, 0x00, 0x00})
                      .Chunk("data", {'a', 'b', 'c'})
                      .Chunk("a\001cd", {'x'})
                      .End()
                      .Bytes();
        // 12 bytes of FORM header, 8 of COMM header and 6 of payload make 26 bytes, so the FORM
        // size is 18, shown as 12 in hex.
        FBig = TChunkBuilder(true).Begin("FORM", "AIFF").Chunk("COMM", {0, 2, 0, 0, 0, 80}).End().Bytes();
    }
    // "--defs DIR" and Args, in which FILE stands for Path and DIR for the directory.
    std::vector<std::string> Args(const std::vector<std::string>& args, const std::string& path) const {
        // The pair comes first, ahead of the case's own arguments, so that it is still read as an
        // option when a case contains "--".
        std::vector<std::string> all{"--defs", FDir.Path()};
        // Only a whole argument equal to FILE or DIR is replaced; a setting that merely contains
        // the word stays as it is.
        for (const std::string& arg : args)
            all.push_back(arg == "FILE" ? path : arg == "DIR" ? FDir.Path() : arg);
        return all;
    }
    // Holds the definitions and the edited file alike, which is why one path serves both "--defs"
    // and the DIR placeholder.
    TTempDir FDir;
    std::vector<std::uint8_t> FLittle;
    std::vector<std::uint8_t> FBig;
};

// One successful edit. The test builds the expected file by laying Bytes over the original at At,
// so an edit never changes the file's length.
struct TEditCase {
    // Also becomes the last part of the gtest name, so it must be unique in the table and made of
    // letters and digits.
    const char* Name;
    // Picks the sample file and adds "--big-endian" to the command line; the two must agree for
    // the header sizes to make sense.
    bool BigEndian;
    std::vector<std::string> Args; // OFFSET and SETTINGs
    // Counted from the start of the file and not always equal to OFFSET: a size lies 4 bytes into
    // its chunk, so OFFSET 12 with "size=$10" gives 16 here.
    std::size_t At;                // where the new bytes go
    // May repeat bytes that stay the same, to show that they survive the edit.
    std::vector<std::uint8_t> Bytes;
    // The complete standard output of the writing run, compared exactly; the dry run must print
    // the same plus one closing line.
    const char* Out;
};

// Failures name the case instead of dumping its bytes.
void PrintTo(const TEditCase& c, std::ostream* out) {
    *out << c.Name;
}

// EditTool already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class EditToolEdits : public EditTool, public ::testing::WithParamInterface<TEditCase> {};

// Each case runs twice: a dry run that must leave every byte, then the write that must change only the
// bytes of the case.
TEST_P(EditToolEdits, ChangeOnlyTheirBytes) {
    const TEditCase& c = GetParam();
    const std::vector<std::uint8_t>& original = c.BigEndian ? FBig : FLittle;
    const std::string path = FDir.Write("edited.bin", original);
    std::vector<std::string> args{"FILE"};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    // Options go in front of FILE. With the dry run the order becomes "--defs DIR --dry-run
    // --big-endian FILE OFFSET SETTING".
    if (c.BigEndian)
        args.insert(args.begin(), "--big-endian");

    std::vector<std::string> dryArgs = args;
    dryArgs.insert(dryArgs.begin(), "--dry-run");
    // Must come before the real run, as both use the same file: the "old:" line of the second run
    // matches only if this one wrote nothing.
    const TToolRun dry = RunEdit(FDir, Args(dryArgs, path));
    EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_EQ(dry.Out, std::string(c.Out) + "(dry run: nothing written)\n");
    EXPECT_EQ(ReadAllBytes(path), original) << "dry run";

    const TToolRun run = RunEdit(FDir, Args(args, path));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, c.Out);
    EXPECT_EQ(run.Err, "");
    std::vector<std::uint8_t> expected = original;
    // Has to be an ASSERT, which leaves the test: with a wrong At in the table the copy below
    // would write past the end of the vector.
    ASSERT_LE(c.At + c.Bytes.size(), expected.size());
    std::copy(c.Bytes.begin(), c.Bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(c.At));
    EXPECT_EQ(ReadAllBytes(path), expected);
}

// Numbers wider than a field lose their high bytes: 0x12345 in two bytes leaves 0x2345, stored as
// 45 23, and -2 in one byte is FE. IDs arrive as UTF-8 and are stored as Latin-1, so C3 A9 becomes
// the single byte E9, filled up with three blanks. The unprintable ID prints as "a_cd", yet its
// byte 01 must stay in the file. Containers show 12 header bytes, with the sub-ID, and plain
// chunks 8. In a "field" line the number after the comma is the width in bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditToolEdits,
    ::testing::Values(
        TEditCase{"ContainerSizeHexOffset",
                  false,
                  {"0x00000000", "size=24"},
                  4,
                  {0x18, 0, 0, 0},
                  "chunk 0x00000000 RIFF\n"
                  "old: 52 49 46 46 2A 00 00 00 57 41 56 45\n"
                  "new: 52 49 46 46 18 00 00 00 57 41 56 45\n"},
        TEditCase{"SizeMinusOneIsAll32Bits",
                  false,
                  {"28", "size=-1"},
                  32,
                  {0xFF, 0xFF, 0xFF, 0xFF},
                  "chunk 0x0000001C data\n"
                  "old: 64 61 74 61 03 00 00 00\n"
                  "new: 64 61 74 61 FF FF FF FF\n"},
        TEditCase{"SizeInDollarHex",
                  false,
                  {"12", "size=$10"},
                  16,
                  {0x10, 0, 0, 0},
                  "chunk 0x0000000C fmt \nold: 66 6D 74 20 08 00 00 00\nnew: 66 6D 74 20 10 00 00 00\n"},
        TEditCase{"ShortIdPaddedWithBlanks",
                  false,
                  {"12", "id=ab"},
                  12,
                  {0x61, 0x62, 0x20, 0x20},
                  "chunk 0x0000000C fmt \nold: 66 6D 74 20 08 00 00 00\nnew: 61 62 20 20 08 00 00 00\n"},
        TEditCase{"EmptyIdIsFourBlanks",
                  false,
                  {"28", "id="},
                  28,
                  {0x20, 0x20, 0x20, 0x20},
                  "chunk 0x0000001C data\nold: 64 61 74 61 03 00 00 00\nnew: 20 20 20 20 03 00 00 00\n"},
        TEditCase{"LongIdCutToFour",
                  false,
                  {"12", "id=abcdef"},
                  12,
                  {0x61, 0x62, 0x63, 0x64},
                  "chunk 0x0000000C fmt \nold: 66 6D 74 20 08 00 00 00\nnew: 61 62 63 64 08 00 00 00\n"},
        TEditCase{"IdCharacterAsLatin1Byte",
                  false,
                  {"12", "id=\xC3\xA9"},
                  12,
                  {0xE9, 0x20, 0x20, 0x20},
                  "chunk 0x0000000C fmt \nold: 66 6D 74 20 08 00 00 00\nnew: E9 20 20 20 08 00 00 00\n"},
        TEditCase{"AllThreeParts",
                  false,
                  {"0", "subid=AVI", "id=RIFX", "size=1"},
                  0,
                  {0x52, 0x49, 0x46, 0x58, 0x01, 0, 0, 0, 0x41, 0x56, 0x49, 0x20},
                  "chunk 0x00000000 RIFF\n"
                  "old: 52 49 46 46 2A 00 00 00 57 41 56 45\n"
                  "new: 52 49 46 58 01 00 00 00 41 56 49 20\n"},
        TEditCase{"SizeKeepsAnUnprintableId",
                  false,
                  {"40", "size=2"},
                  40,
                  {0x61, 0x01, 0x63, 0x64, 0x02, 0, 0, 0},
                  "chunk 0x00000028 a_cd\nold: 61 01 63 64 01 00 00 00\nnew: 61 01 63 64 02 00 00 00\n"},
        TEditCase{"FieldValue",
                  false,
                  {"0x00000014", "value=2"},
                  20,
                  {0x02, 0x00},
                  "field 0x00000014,02\nold: 01 00\nnew: 02 00\n"},
        TEditCase{"ValueCutToFieldWidth",
                  false,
                  {"20", "value=0x12345"},
                  20,
                  {0x45, 0x23},
                  "field 0x00000014,02\nold: 01 00\nnew: 45 23\n"},
        TEditCase{"NegativeValueInOneByte",
                  false,
                  {"23", "value=-2"},
                  23,
                  {0xFE},
                  "field 0x00000017,01\nold: 00\nnew: FE\n"},
        TEditCase{"FourByteValue",
                  false,
                  {"24", "value=$10000"},
                  24,
                  {0x00, 0x00, 0x01, 0x00},
                  "field 0x00000018,04\nold: 40 1F 00 00\nnew: 00 00 01 00\n"},
        TEditCase{"BigEndianSize",
                  true,
                  {"0", "size=$20"},
                  4,
                  {0, 0, 0, 0x20},
                  "chunk 0x00000000 FORM\n"
                  "old: 46 4F 52 4D 00 00 00 12 41 49 46 46\n"
                  "new: 46 4F 52 4D 00 00 00 20 41 49 46 46\n"},
        TEditCase{"BigEndianValue",
                  true,
                  {"22", "value=0x01020304"},
                  22,
                  {0x01, 0x02, 0x03, 0x04},
                  "field 0x00000016,04\nold: 00 00 00 50\nnew: 01 02 03 04\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TRefusalCase {
    const char* Name;
    std::vector<std::string> Args; // after "--defs DIR"
    // 2 for a command line that cannot be understood, which includes a bad OFFSET; 1 when the
    // file, the node or the value of a setting is at fault.
    int ExitCode;
    const char* Err; // a part of standard error (scan notices may come first)
};

// Must stay in the namespace of TRefusalCase, since gtest finds it by argument-dependent lookup.
void PrintTo(const TRefusalCase& c, std::ostream* out) {
    *out << c.Name;
}

class EditToolRefusals : public EditTool, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(EditToolRefusals, WriteNothing) {
    // Written for each case, even those that name another file or none, so the final comparison
    // holds for all of them.
    const std::string path = FDir.Write("kept.wav", FLittle);
    const TToolRun run = RunEdit(FDir, Args(GetParam().Args, path));
    // Checked apart from the exit code, so that a run ended by a signal is not taken for a
    // refusal.
    EXPECT_FALSE(run.Signalled);
    EXPECT_EQ(run.ExitCode, GetParam().ExitCode);
    // Holds even when one setting is valid and another is not, as with "size=1" beside a bad
    // "subid": nothing may be printed until all settings are accepted.
    EXPECT_EQ(run.Out, "") << "no partial output";
    EXPECT_NE(run.Err.find(GetParam().Err), std::string::npos) << run.Err;
    EXPECT_EQ(ReadAllBytes(path), FLittle);
}

// With "--no-padding" the chunk after "data" is looked for at 28 + 8 + 3 = 39, so nothing starts
// at 40. Unlike field values, a size is not cut: 4294967296 is 2^32, the first number too wide for
// 32 bits. 9223372036854775808 is 2^63, one more than a signed 64-bit integer holds. The bytes E2
// 82 AC are one character, U+20AC, which Latin-1 lacks. The "--" lets "-12" through as OFFSET
// instead of as an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditToolRefusals,
    ::testing::Values(
        TRefusalCase{"MissingFile", {"/nonexistent/a.wav", "0", "size=1"}, 1, "chunkwell-edit: cannot open"},
        TRefusalCase{"Directory", {"DIR", "0", "size=1"}, 1, "chunkwell-edit: cannot open"},
        TRefusalCase{"InsideAHeader",
                     {"FILE", "5", "size=1"},
                     1,
                     "chunkwell-edit: no chunk or field starts at 0x00000005\n"},
        TRefusalCase{"PastTheEnd",
                     {"FILE", "0x1000", "size=1"},
                     1,
                     "chunkwell-edit: no chunk or field starts at 0x00001000\n"},
        TRefusalCase{"NoPaddingMovesTheNextChunk",
                     {"--no-padding", "FILE", "40", "size=2"},
                     1,
                     "chunkwell-edit: no chunk or field starts at 0x00000028\n"},
        TRefusalCase{"SubIdOfAPlainChunk",
                     {"FILE", "12", "size=1", "subid=abcd"},
                     1,
                     "chunkwell-edit: the chunk at 0x0000000C is no container"},
        TRefusalCase{"ValueOfAChunk",
                     {"FILE", "0", "value=1"},
                     1,
                     "chunkwell-edit: the node at 0x00000000 is a chunk"},
        TRefusalCase{
            "IdOfAField", {"FILE", "20", "id=ab"}, 1, "chunkwell-edit: the node at 0x00000014 is a field"},
        TRefusalCase{"SizeOfAField",
                     {"FILE", "20", "value=1", "size=1"},
                     1,
                     "chunkwell-edit: the node at 0x00000014 is a field"},
        TRefusalCase{
            "SizeNotANumber",
            {"FILE", "0", "size=12abc"},
            1,
            "chunkwell-edit: Failed to change the chunk header.\n\n'12abc' is not a valid integer value\n"},
        TRefusalCase{
            "EmptySize", {"FILE", "0", "size="}, 1, "chunkwell-edit: Failed to change the chunk header."},
        TRefusalCase{"SizeWiderThan32Bits",
                     {"FILE", "0", "size=4294967296"},
                     1,
                     "chunkwell-edit: Failed to change the chunk header."},
        TRefusalCase{"IdNotLatin1",
                     {"FILE", "12", "id=\xE2\x82\xAC"},
                     1,
                     "chunkwell-edit: Failed to change the chunk header."},
        TRefusalCase{"SubIdNotLatin1BesideAValidSize",
                     {"FILE", "0", "size=1", "subid=\xE2\x82\xAC"},
                     1,
                     "chunkwell-edit: Failed to change the chunk header."},
        TRefusalCase{
            "ValueNotANumber",
            {"FILE", "20", "value=two"},
            1,
            "chunkwell-edit: Failed to change the chunk data info.\n\n'two' is not a valid integer value\n"},
        TRefusalCase{"ValueWiderThan64Bits",
                     {"FILE", "20", "value=9223372036854775808"},
                     1,
                     "chunkwell-edit: Failed to change the chunk data info."},
        TRefusalCase{"NoArguments", {}, 2, "chunkwell-edit: FILE, OFFSET and a SETTING are missing\nusage: "},
        TRefusalCase{"NoSetting", {"FILE", "0"}, 2, "chunkwell-edit: a SETTING is missing\nusage: "},
        TRefusalCase{
            "UnknownOption", {"--force", "FILE", "0", "size=1"}, 2, "chunkwell-edit: unknown option"},
        TRefusalCase{"DefsWithoutDir", {"FILE", "0", "size=1", "--defs"}, 2, "chunkwell-edit: --defs needs"},
        TRefusalCase{"NegativeOffset", {"--", "FILE", "-12", "size=1"}, 2, "chunkwell-edit: OFFSET '-12' is"},
        TRefusalCase{"OffsetNotANumber", {"FILE", "0x0C:", "size=1"}, 2, "chunkwell-edit: OFFSET '0x0C:' is"},
        TRefusalCase{
            "SettingWithoutEquals", {"FILE", "0", "size"}, 2, "chunkwell-edit: 'size' is no SETTING"},
        TRefusalCase{"UnknownSetting", {"FILE", "0", "name=ab"}, 2, "chunkwell-edit: unknown setting 'name'"},
        TRefusalCase{
            "SettingTwice", {"FILE", "0", "size=1", "size=2"}, 2, "chunkwell-edit: setting 'size' given"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(EditTool, ReportsAFileItCannotWrite) {
    const std::string path = FDir.Write("locked.wav", FLittle);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    // Tries the write access directly, because a mode of 0444 does not stop root. Opening without
    // O_TRUNC leaves the contents alone.
    if (const int handle = open(path.c_str(), O_WRONLY); handle >= 0) {
        // Comes before the skip, which returns from the test and would leave the descriptor open.
        close(handle);
        GTEST_SKIP() << "the file mode does not stop writes here (run as root?)";
    }

    const TToolRun dry = RunEdit(FDir, Args({"--dry-run", "FILE", "0", "size=1"}, path));
    EXPECT_EQ(dry.ExitCode, 0) << "a dry run needs no write access: " << dry.Err;

    const TToolRun run = RunEdit(FDir, Args({"FILE", "0", "size=1"}, path));
    EXPECT_EQ(run.ExitCode, 1);
    // The "old:" and "new:" lines must not appear for a write that failed.
    EXPECT_EQ(run.Out, "");
    // The offset reported is the start of the chunk, 0, not 4, where its size lies.
    EXPECT_EQ(run.Err, "chunkwell-edit: cannot write '" + path + "' at 0x00000000\n");
    EXPECT_EQ(ReadAllBytes(path), FLittle);
}

// A chunk cut short is listed, and so edited, unless --strict asks for the scan without lenient sizes,
// which does not list it.
TEST_F(EditTool, EditsAChunkCutShortUnlessStrict) {
    const std::vector<std::uint8_t> cut = TChunkBuilder::CutShortWave();
    const std::string path = FDir.Write("cut.wav", cut);
    // Runs first, on the untouched file, because a refusal leaves it ready for the lenient run
    // below.
    const TToolRun strict = RunEdit(FDir, Args({"--strict", "FILE", "36", "size=20"}, path));
    EXPECT_EQ(strict.ExitCode, 1);
    EXPECT_EQ(strict.Err, "chunkwell-edit: no chunk or field starts at 0x00000024\n");
    EXPECT_EQ(ReadAllBytes(path), cut);

    const TToolRun run = RunEdit(FDir, Args({"FILE", "36", "size=20"}, path));
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::vector<std::uint8_t> edited = cut;
    // The size of the chunk at 36 lies at 36 + 4 = 40. Setting the low byte is enough only because
    // 20 is stored as 14 00 00 00 and the other three bytes are already 0 in the cut file.
    edited[40] = 20;
    EXPECT_EQ(ReadAllBytes(path), edited);
}

// The mend that README shows: a RIFF size that counts the whole file instead of the bytes after it.
TEST(EditToolReadme, MendsAWrongRiffSize) {
    // Needs no fixture, since the definitions come from CHUNKWELL_DATA_DIR and not from the small
    // set in SetUp().
    TTempDir dir;
    std::vector<std::uint8_t> bytes = TChunkBuilder()
                                          .Begin("RIFF", "WAVE")
                                          .Chunk("fmt ", std::vector<std::uint8_t>(16, 0))
                                          .Chunk("data", {})
                                          .End()
                                          .Bytes();
    // The file has 12 + 8 + 16 + 8 = 44 bytes, so the right RIFF size is 44 - 8 = 36. Both numbers
    // fit in the low byte, so changing that one byte is enough.
    bytes[4] = 44;
    const std::string path = dir.Write("song.wav", bytes);
    // Without this check the empty error output expected after the mend would prove nothing, as
    // the dump might never have complained.
    EXPECT_NE(RunTool(CHUNKWELL_DUMP_EXE, dir, {"--defs", CHUNKWELL_DATA_DIR, path}).Err, "") << "noticed";

    const TToolRun run =
        RunTool(CHUNKWELL_EDIT_EXE, dir, {"--defs", CHUNKWELL_DATA_DIR, path, "0", "size=36"});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "chunk 0x00000000 RIFF\n"
                       "old: 52 49 46 46 2C 00 00 00 57 41 56 45\n"
                       "new: 52 49 46 46 24 00 00 00 57 41 56 45\n");
    // Same command as before the mend, so the missing notice can only be due to the new size.
    const TToolRun dump = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--defs", CHUNKWELL_DATA_DIR, path});
    EXPECT_EQ(dump.Err, "") << "no notice after the mend";
    EXPECT_NE(dump.Out.find("  0x00000000: [RIFF]            36 | [WAVE]"), std::string::npos) << dump.Out;
}

} // namespace
