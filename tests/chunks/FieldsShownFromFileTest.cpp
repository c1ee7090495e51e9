// Texts and wide values are read from the file when they are shown, not kept from the decoding: what
// they show once the file has changed under them, and widths that only the records know.
#include "ChunkBuilder.h"
#include "FieldDecoder.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

constexpr char SHOWN_FROM_FILE_LAYOUTS[] = "[test]\n0=8\t204\tName\n1=16\t208\tKind\n2=8\t201\tFrames\n"
                                           "3=10\t203\tRate\n4=0\t205\tRest\n";

// The data of the chunk "test": a text of 8 bytes, a GUID, an 8-byte count, 44100 as an extended float
// (little-endian, as the decoder reads it here) and a text to the end.
std::vector<std::uint8_t> ShownFromFileData(const std::string& name) {
    std::vector<std::uint8_t> data(name.begin(), name.end());
    const std::vector<std::uint8_t> numbers = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                               0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71, // GUID
                                               0x40, 0xE2, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, // 123456
                                               0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0xAC,
                                               0x0E, 0x40}; // 44100
    data.insert(data.end(), numbers.begin(), numbers.end());
    const std::string rest = "the rest";
    data.insert(data.end(), rest.begin(), rest.end());
    return data;
}

std::vector<std::uint8_t> ShownFromFileBytes(const std::string& name) {
    return TChunkBuilder().Begin("RIFF", "WAVE").Chunk("test", ShownFromFileData(name)).End().Bytes();
}

// Writes Bytes over the start of File in place, as an editor saving without a new file does.
void OverwriteShownFile(const std::string& file, const std::vector<std::uint8_t>& bytes) {
    std::FILE* out = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
}

// A file of the chunk "test" and its fields as one decoder decoded them.
struct TShownFromFile {
    TTempDir Dir;
    std::string File = Dir.Write("shown.wav", ShownFromFileBytes("Chunkwel"));
    TRiffChunkReader Reader{File, Dir.WriteText("RiffDef.ini", FORM_DEFINITIONS)};
    TFieldDecoder Decoder{Dir.WriteText("KnownChunks.ini", SHOWN_FROM_FILE_LAYOUTS)};
    TChunkInfoList Infos;

    TShownFromFile() {
        Reader.ScanFile(0);
        Decoder.RefreshLayouts();
    }
    // Decodes the chunk as the scan listed it, or with the walk size given, appending its fields.
    void Decode(std::optional<std::uint64_t> walkSize = std::nullopt) {
        if (Reader.FChunks.size() != 2)
            return;
        TRiffChunk chunk = Reader.FChunks[1];
        if (walkSize)
            chunk.SetWalkSize(*walkSize);
        TBinaryFile binary;
        if (OpenBinaryFile(File, binary, FILE_MODE_READ))
            Decoder.Decode(binary, chunk, false, Infos, [](std::size_t) {});
    }
    [[nodiscard]] std::vector<std::string> Values(std::size_t first = 0) const {
        std::vector<std::string> values;
        for (std::size_t i = first; i < Infos.size(); ++i)
            Decoder.AppendValueText(values.emplace_back(), Infos[i]);
        return values;
    }
    [[nodiscard]] std::vector<std::uint64_t> Widths() const {
        std::vector<std::uint64_t> widths;
        for (const TChunkInfo& info : Infos)
            widths.push_back(Decoder.ShownWidth(info));
        return widths;
    }
};

struct TFileChangeCase {
    const char* Name;
    void (*Change)(const std::string& file);
    std::vector<std::string> Values;
};

void PrintTo(const TFileChangeCase& change, std::ostream* out) {
    *out << change.Name;
}

class FieldsShownFromFileTest : public ::testing::TestWithParam<TFileChangeCase> {};

// A file changed after the decoding shows what it holds now; bytes it no longer holds show as bytes past
// the end of a file do, as zeros: an empty text, a GUID of zeros, a number 0. The widths stay the records'.
TEST_P(FieldsShownFromFileTest, ShowsWhatTheFileHoldsNow) {
    TShownFromFile shown;
    shown.Decode();
    ASSERT_EQ(shown.Infos.size(), 5u);
    GetParam().Change(shown.File);
    EXPECT_EQ(shown.Values(), GetParam().Values);
    EXPECT_EQ(shown.Widths(), (std::vector<std::uint64_t>{8, 16, 8, 10, 8}));
    std::string label;
    shown.Decoder.AppendLabel(label, shown.Infos[4], shown.Reader);
    EXPECT_EQ(label, "0x0000003E,08: " + std::string(13 - GetParam().Values[4].size(), ' ') +
                         GetParam().Values[4] + " : Rest");
    const std::optional<TFieldText> rest = shown.Decoder.TextOf(shown.Infos[4]);
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(rest->Offset, 0x3Eu);
    EXPECT_EQ(rest->Width, 8u);
    EXPECT_EQ(rest->Text, GetParam().Values[4]);
    EXPECT_EQ(shown.Decoder.TextBytes(shown.Infos[0]), std::optional<std::string_view>(GetParam().Values[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, FieldsShownFromFileTest,
    ::testing::Values(
        TFileChangeCase{"Unchanged",
                        [](const std::string&) {},
                        {"Chunkwel", "00000001-0000-0010-8000-00AA00389B71", "123456", "44100", "the rest"}},
        TFileChangeCase{"RewrittenInPlace",
                        [](const std::string& file) {
                            std::vector<std::uint8_t> bytes = ShownFromFileBytes("Editors!");
                            bytes[0x14 + 8] = 0x02;
                            OverwriteShownFile(file, bytes);
                        },
                        {"Editors!", "00000002-0000-0010-8000-00AA00389B71", "123456", "44100", "the rest"}},
        TFileChangeCase{"CutInsideTheGuid",
                        [](const std::string& file) { std::filesystem::resize_file(file, 0x14 + 8 + 8); },
                        {"Chunkwel", "00000001-0000-0010-0000-000000000000", "0", "0", ""}},
        TFileChangeCase{"Removed",
                        [](const std::string& file) { std::filesystem::remove(file); },
                        {"", "00000000-0000-0000-0000-000000000000", "0", "0", ""}}));

// Each decoding shows from the file then under the name: an edit that replaced the file (a new one
// renamed over it) shows the new one's bytes, also after the old one was read.
TEST(FieldsShownFromFile, ADecodingShowsTheFileThenUnderTheName) {
    TShownFromFile shown;
    shown.Decode();
    ASSERT_EQ(shown.Values(), (std::vector<std::string>{"Chunkwel", "00000001-0000-0010-8000-00AA00389B71",
                                                        "123456", "44100", "the rest"}));
    const std::string replacement = shown.Dir.Write("replacement.wav", ShownFromFileBytes("Replaced"));
    std::filesystem::rename(replacement, shown.File);
    shown.Decode();
    ASSERT_EQ(shown.Infos.size(), 10u);
    EXPECT_EQ(shown.Values(5)[0], "Replaced");
}

// A text to the end of a chunk of 4 GiB or more keeps its width, which its record's value cannot hold.
TEST(FieldsShownFromFile, ATextToTheEndOfAHugeChunkKeepsItsWidth) {
    TShownFromFile shown;
    const std::uint64_t walkSize = (std::uint64_t{5} << 30) + 3;
    shown.Decode(walkSize);
    ASSERT_EQ(shown.Infos.size(), 5u);
    const std::uint64_t restWidth = walkSize - (8 + 16 + 8 + 10);
    EXPECT_EQ(shown.Widths(), (std::vector<std::uint64_t>{8, 16, 8, 10, restWidth}));
    const std::optional<TFieldText> rest = shown.Decoder.TextOf(shown.Infos[4]);
    ASSERT_TRUE(rest.has_value());
    EXPECT_EQ(rest->Width, restWidth);
    EXPECT_TRUE(rest->ToEnd);
    EXPECT_EQ(rest->Text, "the rest");
    std::string label;
    shown.Decoder.AppendLabel(label, shown.Infos[4], shown.Reader);
    EXPECT_EQ(label, "0x0000003E," + std::to_string(restWidth) + ":      the rest : Rest");
}

} // namespace
