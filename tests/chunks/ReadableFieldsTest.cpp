// The readable kinds and repeats: what each shows in a label, whole in the value text, and how --strict
// (the decoder not readable) shows the same layout lines as the earlier release did.
#include "ChunkBuilder.h"
#include "FieldDecoder.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// "ff 0a" as bytes.
std::vector<std::uint8_t> ReadableHexBytes(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    std::istringstream in(hex);
    // Pairs are split at white space, so literals joined from several strings need a blank where
    // they meet. A token that does not start as a hexadecimal number makes std::stoul throw, which
    // fails the test instead of decoding other bytes.
    for (std::string pair; in >> pair;)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(pair, nullptr, 16)));
    return bytes;
}

// The three lists run in parallel: index i is the same field in each. All stay empty when the file
// could not be scanned or opened.
struct TReadableDecoding {
    std::vector<std::string> Labels;
    std::vector<std::string> Values; // AppendValueText of each field
    // The fields as Decode listed them. A test passes one back to the kept decoder, for example to
    // TextOf or EditsAsNumber.
    std::vector<TChunkInfo> Infos;
};

// Decodes the one "test" chunk of Data in a RIFF by the layout file Layouts.
TReadableDecoding DecodeReadableChunk(const std::string& layouts, const std::vector<std::uint8_t>& data,
                                      bool bigEndian, bool readable, TFieldDecoder** kept = nullptr,
                                      const char* id = "test") {
    // One directory serves all calls, and each call writes the same three file names again, so
    // nothing in an earlier result may depend on the files.
    static TTempDir dir;
    // The form's header and type take 12 bytes and the chunk's header 8, so the data starts at 20.
    // That is why the first field of each expected label stands at 0x00000014.
    const std::string file =
        dir.Write("readable.bin", TChunkBuilder().Begin("RIFF", "WAVE").Chunk(id, data).End().Bytes());
    // The RIFF is little-endian in all cases and the reader keeps its default byte order. The
    // bigEndian argument goes to Decode alone and changes how the fields are read, not the
    // headers.
    TRiffChunkReader reader(file, dir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
    reader.ScanFile(0);
    // Static so that the pointer handed out through kept outlives this call. The next call
    // replaces the decoder, and a pointer kept from before then dangles: use it before decoding
    // again.
    static std::unique_ptr<TFieldDecoder> decoder;
    decoder = std::make_unique<TFieldDecoder>(dir.WriteText("KnownChunks.ini", layouts));
    // The mode is set before the layouts are loaded because it also decides which sections count:
    // a section such as [test+] is used in the readable mode and ignored in the strict one.
    decoder->SetReadable(readable);
    decoder->RefreshLayouts();
    TBinaryFile binary;
    TReadableDecoding decoding;
    // The scan must list exactly the form and its one chunk, as FChunks[1] is read below. On
    // failure the empty result makes the comparison of labels fail, and kept is left as the caller
    // set it.
    if (reader.FChunks.size() != 2 || !OpenBinaryFile(file, binary, FILE_MODE_READ))
        return decoding;
    decoder->Decode(binary, reader.FChunks[1], bigEndian, decoding.Infos, [](std::size_t) {});
    CloseBinaryFile(binary);
    // The binary file is closed by now. Labels and values are built from the infos together with
    // the state of the decoder that made them, so both must come from the same call.
    for (const TChunkInfo& info : decoding.Infos) {
        decoding.Labels.emplace_back();
        decoder->AppendLabel(decoding.Labels.back(), info, reader);
        decoding.Values.emplace_back();
        decoder->AppendValueText(decoding.Values.back(), info);
    }
    if (kept)
        *kept = decoder.get();
    return decoding;
}

struct TReadableCase {
    const char* Name;
    // Each line is index=width, kind and name, parted by tabs, with an extra part for some kinds:
    // a unit for 210, the names of the bits for 211. For kind 207 the width is that of the count
    // before the text, not of the text itself.
    const char* Lines; // the lines of the section [test]
    const char* Data;  // the chunk's data bytes in hexadecimal
    bool BigEndian;
    // A label is the offset, the width in at least two digits, the value and the name. The value
    // is set right in 13 columns, counted in characters and not in UTF-8 bytes; a longer one, such
    // as a GUID, pushes the name to the right.
    std::vector<std::string> Labels;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name for a failing
// parameter, where it would otherwise dump the bytes of the struct.
void PrintTo(const TReadableCase& readableCase, std::ostream* out) {
    *out << readableCase.Name;
}

class ReadableKindTest : public ::testing::TestWithParam<TReadableCase> {};

// The section is named [test] to match the default chunk ID of DecodeReadableChunk; with another
// name the layout would not belong to the chunk.
TEST_P(ReadableKindTest, ShowsTheValueAsItsKindSays) {
    const TReadableDecoding decoding =
        DecodeReadableChunk(std::string("[test]\n") + GetParam().Lines, ReadableHexBytes(GetParam().Data),
                            GetParam().BigEndian, true);
    EXPECT_EQ(decoding.Labels, GetParam().Labels);
}

// Some values worked out: the extended float 40 0e ac 44 has exponent 0x400E - 16383 = 15 and so
// gives 0xAC44 = 44100, while exponent 13 with 0xAC46 gives 44102 / 4 = 11025.5. The hundredths 04
// f7 are 0xF704 = -2300, shown as -23.00. The mask 0x40000003 sets bits 0, 1 and 30: bit 0 is
// named A, bit 1 has only a dash and bit 30 lies past the names, so both show by number. A counted
// text of 2 bytes takes 1 + 2 and a pad byte, hence width 4; one of 3 needs no pad. A text of 50
// characters shows 47 and the ellipsis.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ReadableKindTest,
    ::testing::Values(
        TReadableCase{"SignedOfEachWidth",
                      "0=1\t200\tA\n1=2\t200\tB\n2=4\t200\tC\n3=8\t200\tD\n",
                      "ff fe ff 00 00 00 80 fd ff ff ff ff ff ff ff",
                      false,
                      {"0x00000014,01:            -1 : A", "0x00000015,02:            -2 : B",
                       "0x00000017,04:   -2147483648 : C", "0x0000001B,08:            -3 : D"}},
        TReadableCase{
            "SignedBigEndian", "0=2\t200\tA\n", "ff fe", true, {"0x00000014,02:            -2 : A"}},
        TReadableCase{"UnsignedOfEightBytes",
                      "0=8\t201\tA\n",
                      "ff ff ff ff ff ff ff ff",
                      false,
                      {"0x00000014,08: 18446744073709551615 : A"}},
        TReadableCase{"FloatAndDouble",
                      "0=4\t202\tA\n1=8\t202\tB\n",
                      "00 00 c0 3f 00 00 00 00 00 00 d0 bf",
                      false,
                      {"0x00000014,04:           1.5 : A", "0x00000018,08:         -0.25 : B"}},
        // AIFF's rates: 44100 and a fractional one, most significant byte first.
        TReadableCase{"ExtendedFloat",
                      "0=10\t203\tRate\n1=10\t203\tOther\n",
                      "40 0e ac 44 00 00 00 00 00 00 40 0c ac 46 00 00 00 00 00 00",
                      true,
                      {"0x00000014,10:         44100 : Rate", "0x0000001E,10:       11025.5 : Other"}},
        TReadableCase{"TextOfAWidthStopsAtZero",
                      "0=6\t204\tName\n1=2\t0\tAfter\n",
                      "48 69 00 41 42 43 07 00",
                      false,
                      {"0x00000014,06:            Hi : Name", "0x0000001A,02:             7 : After"}},
        TReadableCase{
            "TextToTheEndTakesTheRest",
            "0=4\t0\tID\n1=0\t205\tText\n",
            "01 00 00 00 e9 74 e9 00",
            false,
            {"0x00000014,04:             1 : ID", "0x00000018,04:           \xC3\xA9t\xC3\xA9 : Text"}},
        TReadableCase{
            "LongTextEndsInAnEllipsis",
            "0=0\t205\tText\n",
            "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39 "
            "30 31 32 33 34 35 36 37 38 39 30 31 32 33 34 35 36 37 38 39",
            false,
            {"0x00000014,50: 01234567890123456789012345678901234567890123456\xE2\x80\xA6 : Text"}},
        TReadableCase{"LineBreaksShowAsBlanks",
                      "0=0\t206\tXML\n",
                      "3c 61 3e 0a 3c 2f 61 3e",
                      false,
                      {"0x00000014,08:      <a> </a> : XML"}},
        TReadableCase{"CountedTextPaddedToEven",
                      "0=1\t207\tFirst\n1=1\t207\tSecond\n2=1\t0\tAfter\n",
                      "03 61 62 63 02 61 62 00 09",
                      false,
                      {"0x00000014,04:           abc : First", "0x00000018,04:            ab : Second",
                       "0x0000001C,01:             9 : After"}},
        TReadableCase{"Guid",
                      "0=16\t208\tSubFormat\n",
                      "01 00 00 00 00 00 10 00 80 00 00 aa 00 38 9b 71",
                      false,
                      {"0x00000014,16: 00000001-0000-0010-8000-00AA00389B71 : SubFormat"}},
        TReadableCase{"DateSince1904",
                      "0=4\t209\tCreated\n",
                      "fa 0f 6d e2",
                      false,
                      {"0x00000014,04: 2024-05-17 13:45:30 : Created"}},
        TReadableCase{"HundredthsWithTheirUnit",
                      "0=2\t210\tLoudness\tLUFS\n1=2\t210\tRange\tLU\n2=2\t210\tBare\n",
                      "04 f7 05 00 ff ff",
                      false,
                      {"0x00000014,02:   -23.00 LUFS : Loudness", "0x00000016,02:       0.05 LU : Range",
                       "0x00000018,02:         -0.01 : Bare"}},
        TReadableCase{"BitsByTheirNames",
                      "0=4\t211\tMask\tFL FR FC LFE BL BR\n1=4\t211\tOther\tA - C\n2=1\t211\tNone\tA\n",
                      "3f 00 00 00 03 00 00 40 00",
                      false,
                      {"0x00000014,04: FL FR FC LFE BL BR : Mask", "0x00000018,04:  A bit1 bit30 : Other",
                       "0x0000001C,01:          none : None"}}),
    [](const auto& info) { return std::string(info.param.Name); });

struct TReadableRepeatCase {
    const char* Name;
    // A line of kind 212 or 213 has width 0 and opens a repeat over the lines after it, up to the
    // next repeat line or the end of the section. For 212 the last part is the index of the line
    // that holds the count; 213 has no count and runs to the end of the chunk.
    const char* Lines;
    const char* Data;
    std::vector<std::string> Labels;
};

void PrintTo(const TReadableRepeatCase& repeatCase, std::ostream* out) {
    *out << repeatCase.Name;
}

class ReadableRepeatTest : public ::testing::TestWithParam<TReadableRepeatCase> {};

// All repeat cases are little-endian and readable. The repeat line shows no field of its own: its
// name and a number from 1 go before the name of each field it repeats.
TEST_P(ReadableRepeatTest, NumbersEachRepetition) {
    const TReadableDecoding decoding = DecodeReadableChunk(std::string("[test]\n") + GetParam().Lines,
                                                           ReadableHexBytes(GetParam().Data), false, true);
    EXPECT_EQ(decoding.Labels, GetParam().Labels);
}

// In the first case the count 2 takes 2 bytes and two points of 2 + 1 bytes take 6 more, so the
// last byte, ff, belongs to no field and is not shown. A count of 3 with points of 2 bytes would
// need 6 bytes where 4 are left, so not even the two that fit are listed. With counted texts the
// count 4294967295 stands, and the list stops after the two texts the data holds. In the last case
// N = 1 gives A one byte, and B takes the remaining two.
INSTANTIATE_TEST_SUITE_P(
    Repeats, ReadableRepeatTest,
    ::testing::Values(
        TReadableRepeatCase{
            "CountFromAnEarlierField",
            "0=2\t0\tCount\n1=0\t212\tPoint\t0\n2=2\t0\tID\n3=1\t204\tName\n",
            "02 00 07 00 61 08 00 62 ff",
            {"0x00000014,02:             2 : Count", "0x00000016,02:             7 : Point 1: ID",
             "0x00000018,01:             a : Point 1: Name", "0x00000019,02:             8 : Point 2: ID",
             "0x0000001B,01:             b : Point 2: Name"}},
        // A count of fixed-width repetitions the chunk cannot hold is not believed: none are shown.
        TReadableRepeatCase{"CountTheChunkCannotHold",
                            "0=4\t0\tCount\n1=0\t212\tPoint\t0\n2=2\t0\tID\n",
                            "03 00 00 00 01 00 02 00",
                            {"0x00000014,04:             3 : Count"}},
        // Repetitions of texts have no width to check a count against: the chunk's end ends them.
        TReadableRepeatCase{"CountOfTextsBoundedByTheChunk",
                            "0=4\t0\tCount\n1=0\t212\tName\t0\n2=1\t207\tText\n",
                            "ff ff ff ff 01 61 01 62",
                            {"0x00000014,04:    4294967295 : Count",
                             "0x00000018,02:             a : Name 1: Text",
                             "0x0000001A,02:             b : Name 2: Text"}},
        TReadableRepeatCase{"CountOfZero",
                            "0=2\t0\tCount\n1=0\t212\tPoint\t0\n2=2\t0\tID\n",
                            "00 00 05 00",
                            {"0x00000014,02:             0 : Count"}},
        TReadableRepeatCase{
            "UntilTheChunkEnds",
            "0=0\t213\tEntry\n1=1\t201\tA\n2=1\t207\tName\n",
            "01 01 78 02 02 79 7a 00",
            {"0x00000014,01:             1 : Entry 1: A", "0x00000015,02:             x : Entry 1: Name",
             "0x00000017,01:             2 : Entry 2: A", "0x00000018,04:            yz : Entry 2: Name"}},
        // A second repeat line ends the first one's fields and starts its own.
        TReadableRepeatCase{"TwoRepeats",
                            "0=1\t0\tN\n1=0\t212\tA\t0\n2=1\t0\tX\n3=0\t213\tB\n4=1\t0\tY\n",
                            "01 05 06 07",
                            {"0x00000014,01:             1 : N", "0x00000015,01:             5 : A 1: X",
                             "0x00000016,01:             6 : B 1: Y",
                             "0x00000017,01:             7 : B 2: Y"}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadableFields, StrictShowsTheLinesAsTheEarlierReleaseDid) {
    // The readable section is not read, a readable kind is a number of its first bytes, and the repeat
    // line is one field of width 0 with its description as written.
    const std::string layouts = "[test]\n0=2\t200\tCount\n1=0\t212\tPoint\t0\n2=2\t205\tID\n"
                                "[test+]\n0=2\t0\tOther\n";
    // Kind 200 is read here as unsigned, so fe ff is 65534 and not -2. The line of width 0 takes
    // no bytes, which leaves the next field at 0x16, where kind 205 reads its 2 bytes 41 00 as 65
    // instead of taking the rest as text.
    const TReadableDecoding strict =
        DecodeReadableChunk(layouts, ReadableHexBytes("fe ff 41 00 42 00"), false, false);
    EXPECT_EQ(strict.Labels, (std::vector<std::string>{"0x00000014,02:         65534 : Count",
                                                       "0x00000016,00:             0 : Point\t0",
                                                       "0x00000016,02:            65 : ID"}));
    const TReadableDecoding readable =
        DecodeReadableChunk(layouts, ReadableHexBytes("fe ff 41 00 42 00"), false, true);
    EXPECT_EQ(readable.Labels, (std::vector<std::string>{"0x00000014,02:         65534 : Other"}));
}

TEST(ReadableFields, ValueTextAndTextFieldAreWhole) {
    TFieldDecoder* decoder = nullptr;
    // At 303 characters the text is far longer than a label shows, and its distinct ending tells a
    // whole value from one that was cut.
    std::string text(300, 'x');
    text += "end";
    std::vector<std::uint8_t> data = ReadableHexBytes("05 00");
    data.insert(data.end(), text.begin(), text.end());
    const TReadableDecoding decoding =
        DecodeReadableChunk("[test]\n0=2\t0\tID\n1=0\t205\tText\n", data, false, true, &decoder);
    // Values and Infos have the same length, so this check also covers the uses of Infos[0] and
    // Infos[1] below.
    ASSERT_EQ(decoding.Values.size(), 2u);
    EXPECT_EQ(decoding.Values[1], text);
    ASSERT_NE(decoder, nullptr);
    const std::optional<TFieldText> field = decoder->TextOf(decoding.Infos[1]);
    ASSERT_TRUE(field.has_value());
    // The data starts at 0x14 and the ID takes 2 bytes. The text runs to the end of the chunk's
    // data.
    EXPECT_EQ(field->Offset, 0x16u);
    EXPECT_EQ(field->Width, text.size());
    EXPECT_TRUE(field->ToEnd);
    EXPECT_EQ(field->Encoding, TTextEncoding::Latin1);
    EXPECT_EQ(field->Text, text);
    // A field is edited either as text or as a number: the one without a TFieldText is the one
    // that EditsAsNumber accepts.
    EXPECT_FALSE(decoder->TextOf(decoding.Infos[0]).has_value());
    EXPECT_TRUE(decoder->EditsAsNumber(decoding.Infos[0]));
    EXPECT_FALSE(decoder->EditsAsNumber(decoding.Infos[1]));
}

TEST(ReadableFields, CountedTextTellsItsOwnBytes) {
    TFieldDecoder* decoder = nullptr;
    const TReadableDecoding decoding = DecodeReadableChunk(
        "[test]\n0=2\t207\tComment\n", ReadableHexBytes("00 03 61 62 63 00"), true, true, &decoder);
    ASSERT_EQ(decoding.Infos.size(), 1u);
    ASSERT_NE(decoder, nullptr);
    const std::optional<TFieldText> field = decoder->TextOf(decoding.Infos[0]);
    ASSERT_TRUE(field.has_value());
    // The field itself starts at 0x14 with its big-endian count 00 03. TextOf tells only the 3
    // bytes of the text, without the 2 of the count before it and the pad byte after it.
    EXPECT_EQ(field->Offset, 0x16u);
    EXPECT_EQ(field->Width, 3u);
    EXPECT_FALSE(field->ToEnd);
    EXPECT_EQ(field->Text, "abc");
}

// A soundfont's inst chunk (records of 22 bytes) and a WAVE's (7 bytes) share their ID: the readable
// view tells them by their size; --strict reads both by [inst].
TEST(ReadableFields, AnInstChunkReadsByItsSize) {
    const std::string layouts = "[inst]\n0=1\t0\tNote\n[inst+]\n0=1\t200\tNote\n"
                                "[inst-soundfont+]\n0=0\t213\tInstrument\n1=20\t204\tName\n2=2\t0\tZone\n";
    // Two records of 22 bytes, each a name of 20 and a zone of 2. Q at 22 starts the second name
    // (0x14 + 22 = 0x2A), and the 5 at 42 is the low byte of the second zone (0x14 + 42 = 0x3E).
    std::vector<std::uint8_t> soundfont(44, 0);
    soundfont[0] = 'P';
    soundfont[22] = 'Q';
    soundfont[42] = 5;
    // The first byte tells the two sections apart: 0xFF is -1 by the signed kind of [inst+], but
    // would be 255 by [inst].
    const std::vector<std::uint8_t> wave = {0xFF, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(DecodeReadableChunk(layouts, soundfont, false, true, nullptr, "inst").Labels,
              (std::vector<std::string>{"0x00000014,20:             P : Instrument 1: Name",
                                        "0x00000028,02:             0 : Instrument 1: Zone",
                                        "0x0000002A,20:             Q : Instrument 2: Name",
                                        "0x0000003E,02:             5 : Instrument 2: Zone"}));
    EXPECT_EQ(DecodeReadableChunk(layouts, wave, false, true, nullptr, "inst").Labels,
              (std::vector<std::string>{"0x00000014,01:            -1 : Note"}));
    // With the strict decoder the single line of [inst] reads just the first byte, the letter P,
    // as the number 80.
    EXPECT_EQ(DecodeReadableChunk(layouts, soundfont, false, false, nullptr, "inst").Labels,
              (std::vector<std::string>{"0x00000014,01:            80 : Note"}));
}

} // namespace
