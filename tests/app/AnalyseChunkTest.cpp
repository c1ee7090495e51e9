#include "FormFixture.h"
#include "KsPath.h"

namespace {

class AnalyseChunk : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        FMenu.SetChecked(TMenuItem::AnalyseChunkData1, true);
    }

    void Layouts(const std::string& text) { FDir.WriteText("KnownChunks.ini", text); }

    // Opens a file holding one chunk at offset 12 inside a RIFF WAVE, so the chunk's node is node 2.
    void OpenChunk(std::string_view id, const std::vector<std::uint8_t>& data, bool bigEndian = false) {
        FMenu.SetChecked(TMenuItem::BigEndian1, bigEndian);
        Open(TChunkBuilder(bigEndian).Begin("RIFF", "WAVE").Chunk(id, data).End().Bytes());
    }

    TNodeId ChunkNode() const { return FTree.GetNodeFromIndex(2); }

    std::vector<std::string> FieldLabels() const {
        std::vector<std::string> labels;
        for (std::uint32_t row = 0; row < FTree.Count(ChunkNode()); ++row)
            labels.push_back(FTree.Text(FTree.Child(ChunkNode(), row)));
        return labels;
    }
};

TEST_F(AnalyseChunk, DecodesTheFormatExample) {
    Layouts("[fmt ]\n0=2\t11\tFormat: %s\n1=2\t0\tChannels\n");
    OpenChunk("fmt ", {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0});
    EXPECT_EQ(FieldLabels(), (std::vector<std::string>{"0x00000014,02:             1 : Format: PCM",
                                                       "0x00000016,02:             2 : Channels"}));
    EXPECT_EQ(FTree.ImageIndex(ChunkNode()), IMAGE_DECODED_CHUNK);
    EXPECT_EQ(FTree.SelectedIndex(ChunkNode()), IMAGE_DECODED_CHUNK);
    const TNodeId field = FTree.Child(ChunkNode(), 1);
    EXPECT_EQ(FTree.ImageIndex(field), IMAGE_FIELD);
    EXPECT_EQ(FTree.Data(field), static_cast<std::int32_t>(CHUNK_INFO_FLAG | 1));
    ASSERT_EQ(Form().ChunkInfos.size(), 2u);
    const TChunkInfo& channels = Form().ChunkInfos[1];
    EXPECT_EQ(channels.Offset, 22u);
    EXPECT_EQ(channels.Size, 2);
    EXPECT_EQ(channels.Kind, 0);
    EXPECT_EQ(channels.Value, 2u);
    EXPECT_EQ(Form().ChunkInfoAt(FTree.AbsoluteIndex(field)), &Form().ChunkInfos[1]);
    EXPECT_TRUE(FMessages.empty());
}

struct TLayoutCase {
    const char* Name;
    const char* Layout;
    const char* Id;
    std::vector<std::uint8_t> Data;
    std::vector<std::string> Labels;
    std::uint8_t Icon;
};

class AnalyseLayout : public AnalyseChunk, public ::testing::WithParamInterface<TLayoutCase> {};

TEST_P(AnalyseLayout, GivesTheFields) {
    Layouts(GetParam().Layout);
    OpenChunk(GetParam().Id, GetParam().Data);
    EXPECT_EQ(FieldLabels(), GetParam().Labels);
    EXPECT_EQ(FTree.ImageIndex(ChunkNode()), GetParam().Icon);
    EXPECT_TRUE(FMessages.empty());
}

const std::vector<std::uint8_t> COUNTING{1, 2, 3, 4, 5, 6, 7, 8};
const std::vector<std::uint8_t> FORTY(40, 1);
const std::vector<std::uint8_t> FIFTY_SIX(56, 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, AnalyseLayout,
    ::testing::Values(
        TLayoutCase{"MissingKeyEndsTheFields",
                    "[abcd]\n0=1\t0\ta\n1=1\t0\tb\n3=1\t0\td\n",
                    "abcd",
                    COUNTING,
                    {"0x00000014,01:             1 : a", "0x00000015,01:             2 : b"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"SingleTabEndsTheFields",
                    "[abcd]\n0=1\t0\ta\n1=1\tb\n2=1\t0\tc\n",
                    "abcd",
                    COUNTING,
                    {"0x00000014,01:             1 : a"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"DescriptionKeepsFurtherTabs",
                    "[abcd]\n0=1\t0\ta\tb\n",
                    "abcd",
                    COUNTING,
                    {"0x00000014,01:             1 : a\tb"},
                    IMAGE_DECODED_CHUNK},
        // "4 " breaks the integer rule (0); 300 keeps its low byte, 44; -1 gives 255; a kind that is no
        // integer is kind 0.
        TLayoutCase{"WidthAndKindTexts",
                    "[abcd]\n0=4 \t0\tzero\n1=300\tx\twide\n2=-1\t0\tall\n",
                    "abcd",
                    std::vector<std::uint8_t>(400, 0),
                    {"0x00000014,00:             0 : zero", "0x00000014,44:             0 : wide",
                     "0x00000040,255:             0 : all"},
                    IMAGE_DECODED_CHUNK},
        // Size 6 and three 4-byte fields: the second reaches past the chunk; then 8 has reached 6.
        TLayoutCase{"FieldsStopAtTheChunkSize",
                    "[abcd]\n0=4\t0\ta\n1=4\t0\tb\n2=4\t0\tc\n",
                    "abcd",
                    {1, 0, 0, 0, 2, 0},
                    {"0x00000014,04:             1 : a", "0x00000018,04:             2 : b"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"SizeZeroDecodesOneField",
                    "[abcd]\n0=2\t0\ta\n1=2\t0\tb\n",
                    "abcd",
                    {},
                    {"0x00000014,02:             0 : a"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"ZeroWidthsKeepTheIcon",
                    "[abcd]\n0=0\t0\ta\n1=0\t0\tb\n",
                    "abcd",
                    COUNTING,
                    {"0x00000014,00:             0 : a", "0x00000014,00:             0 : b"},
                    IMAGE_CHUNK},
        TLayoutCase{"CharactersOfZeroAndOfWave",
                    "[abcd]\n0=4\t1\tnone\n1=4\t1\ttype\n",
                    "abcd",
                    {0, 0, 0, 0, 'W', 'A', 'V', 'E'},
                    {"0x00000014,04:               : none", "0x00000018,04:          WAVE : type"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"PercentSignsByKind",
                    "[abcd]\n0=1\t0\t100%% %s\n1=1\t11\t100%% %s\n2=1\t11\tno name\n",
                    "abcd",
                    {1, 1, 1, 0},
                    {"0x00000014,01:             1 : 100%% %s", "0x00000015,01:             1 : 100% PCM",
                     "0x00000016,01:             1 : no name"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"CodecTemplate",
                    "[abcd]\n0=4\t10\tHandler: %-6s|\n1=4\t10\t%.2s\n",
                    "abcd",
                    {'D', 'I', 'V', 'X', 'a', 'b', 'c', 'd'},
                    {"0x00000014,04:          DIVX : Handler: DivX  |", "0x00000018,04:          abcd : Un"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"VideoStreamFormat",
                    "[strf]\n0=4\t0\taudio\n[strf-VIDEO]\n0=4\t0\tvideo\n",
                    "strf",
                    FORTY,
                    {"0x00000014,04:      16843009 : video"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{"OtherStreamFormat",
                    "[strf]\n0=4\t0\taudio\n[strf-VIDEO]\n0=4\t0\tvideo\n",
                    "strf",
                    FIFTY_SIX,
                    {"0x00000014,04:      16843009 : audio"},
                    IMAGE_DECODED_CHUNK},
        TLayoutCase{
            "UpperCaseStrfIsNothingSpecial", "[strf-VIDEO]\n0=4\t0\tvideo\n", "STRF", FORTY, {}, IMAGE_CHUNK},
        TLayoutCase{"NoLayout", "[other]\n0=4\t0\tx\n", "abcd", COUNTING, {}, IMAGE_CHUNK}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(AnalyseChunk, ContainersAreNeverDecoded) {
    Layouts("[RIFF]\n0=4\t1\tform\n[LIST]\n0=4\t1\tlist\n");
    OpenChunk("abcd", COUNTING);
    EXPECT_EQ(FTree.Count(FTree.GetNodeFromIndex(1)), 1u) << "only the chunk below the RIFF";
    EXPECT_EQ(FTree.ImageIndex(FTree.GetNodeFromIndex(1)), IMAGE_CONTAINER);
    EXPECT_TRUE(Form().ChunkInfos.empty());
}

TEST_F(AnalyseChunk, MissingLayoutFileOrOptionOffGivesNoFields) {
    OpenChunk("fmt ", COUNTING);
    EXPECT_EQ(FTree.ItemsCount(), 3u);
    Layouts("[fmt ]\n0=2\t0\tx\n");
    FMenu.SetChecked(TMenuItem::AnalyseChunkData1, false);
    OpenChunk("fmt ", COUNTING);
    EXPECT_EQ(FTree.ItemsCount(), 3u);
    EXPECT_TRUE(Form().ChunkInfos.empty());
    EXPECT_EQ(FTree.ImageIndex(ChunkNode()), IMAGE_CHUNK);
    EXPECT_TRUE(FMessages.empty());
}

struct TEndCase {
    bool BigEndian;
    std::uint32_t Value;
};

class AnalyseAtTheEnd : public AnalyseChunk, public ::testing::WithParamInterface<TEndCase> {};

TEST_P(AnalyseAtTheEnd, MissingBytesCountAsZero) {
    // The file ends two bytes into the field.
    Layouts("[abcd]\n0=4\t0\tx\n");
    FMenu.SetChecked(TMenuItem::BigEndian1, GetParam().BigEndian);
    Open(TChunkBuilder(GetParam().BigEndian).Header("abcd", 4).Raw({0x12, 0x34}).Bytes());
    ASSERT_EQ(Form().ChunkInfos.size(), 1u);
    EXPECT_EQ(Form().ChunkInfos[0].Value, GetParam().Value);
}

INSTANTIATE_TEST_SUITE_P(ByteOrder, AnalyseAtTheEnd,
                         ::testing::Values(TEndCase{false, 0x00003412u}, TEndCase{true, 0x12340000u}));

TEST_F(AnalyseChunk, BigEndianReversesCharactersAndTheCodecLookup) {
    Layouts("[abcd]\n0=4\t1\ttype\n1=4\t10\t%s\n");
    OpenChunk("abcd", {'W', 'A', 'V', 'E', 'X', 'V', 'I', 'D'}, true);
    EXPECT_EQ(FieldLabels(), (std::vector<std::string>{"0x00000014,04:          EVAW : type",
                                                       "0x00000018,04:          DIVX : DivX"}));
}

TEST_F(AnalyseChunk, FaultyTemplateEndsTheRebuildWithAScanError) {
    Layouts("[abcd]\n0=1\t0\tfine\n1=1\t11\tRate %d\n2=1\t0\tnever\n");
    const std::string path =
        FDir.Write("bad.wav", TChunkBuilder().Chunk("abcd", COUNTING).Chunk("next", {}).Bytes());
    Form().OpenRiffFile(path);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "RIFF Scan Error");
    EXPECT_EQ(FMessages[0].Text, "The following error occured during chunk scanning of this file:\r\n\"" +
                                     path +
                                     "\"\r\n\r\n\"Format '%d' invalid or incompatible with argument\"");
    // The field before the faulty one keeps its node; the chunk keeps its icon; the rebuild ended there.
    const TNodeId chunk = FTree.GetNodeFromIndex(1);
    ASSERT_EQ(FTree.Count(chunk), 1u);
    EXPECT_EQ(FTree.Text(FTree.Child(chunk, 0)), "0x00000008,01:             1 : fine");
    EXPECT_EQ(FTree.ImageIndex(chunk), IMAGE_CHUNK);
    EXPECT_EQ(FTree.Count(FTree.GetNodeFromIndex(0)), 1u) << "\"next\" was never added";
    EXPECT_FALSE(FTree.Updating());
}

// A template may ask for a megabyte of blanks; the label keeps 64 KiB of them and says it was cut.
TEST_F(AnalyseChunk, AHugeTemplateWidthIsCutAndSaysSo) {
    Layouts("[abcd]\n0=1\t11\t%999999999s\n");
    OpenChunk("abcd", COUNTING);
    ASSERT_TRUE(FMessages.empty());
    const std::vector<std::string> labels = FieldLabels();
    ASSERT_EQ(labels.size(), 1u);
    const std::size_t description = labels[0].find("1 : ") + 4;
    ASSERT_EQ(labels[0].substr(0, description), "0x00000014,01:             1 : ");
    ASSERT_EQ(labels[0].size(),
              description + MAX_DESCRIPTION_TEXT + std::string(DESCRIPTION_CUT_NOTE).size());
    EXPECT_EQ(labels[0].substr(description, MAX_DESCRIPTION_TEXT), std::string(MAX_DESCRIPTION_TEXT, ' '));
    EXPECT_TRUE(labels[0].ends_with(std::string(DESCRIPTION_CUT_NOTE)));
}

TEST_F(AnalyseChunk, SecondConversionIsAnError) {
    Layouts("[abcd]\n0=1\t11\t%s and %s\n");
    OpenChunk("abcd", COUNTING);
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_NE(FMessages[0].Text.find("\"No argument for format '%s'\""), std::string::npos);
}

TEST_F(AnalyseChunk, DecodingAgainAppendsNewRecords) {
    Layouts("[fmt ]\n0=2\t11\tFormat: %s\n1=2\t0\tChannels\n");
    OpenChunk("fmt ", {1, 0, 2, 0});
    FTree.DeleteChildren(ChunkNode());
    const TRiffChunk* chunk = Form().ChunkAt(FTree.AbsoluteIndex(ChunkNode()));
    ASSERT_NE(chunk, nullptr);
    EXPECT_TRUE(Form().AnalyseChunk(*chunk, ChunkNode()));
    ASSERT_EQ(Form().ChunkInfos.size(), 4u);
    ASSERT_EQ(FTree.Count(ChunkNode()), 2u);
    for (std::uint32_t row = 0; row < 2; ++row) {
        const TNodeId field = FTree.Child(ChunkNode(), row);
        EXPECT_EQ(FTree.Data(field), static_cast<std::int32_t>(CHUNK_INFO_FLAG | (2 + row)));
        EXPECT_EQ(Form().ChunkInfoAt(FTree.AbsoluteIndex(field)), &Form().ChunkInfos[2 + row]);
    }
}

struct TWriteCase {
    bool BigEndian;
    std::uint8_t Size;
    std::uint64_t Offset;
    bool Written;
    std::vector<std::uint8_t> File;
};

class WriteChunkInfoTest : public AnalyseChunk, public ::testing::WithParamInterface<TWriteCase> {};

TEST_P(WriteChunkInfoTest, WritesTheValueInPlace) {
    const TWriteCase& c = GetParam();
    const std::string path = FDir.Write("w.bin", {0, 0, 0, 0});
    FMenu.SetChecked(TMenuItem::BigEndian1, c.BigEndian);
    Form().ScanAndBuild(path);
    const TChunkInfo asRead{c.Offset, c.Size, 0, 0, 0};
    EXPECT_EQ(Form().WriteChunkInfo(asRead, TChunkInfo{c.Offset, c.Size, 0, 0, 0x12345678u}).Result ==
                  TReplaceResult::Replaced,
              c.Written);
    EXPECT_EQ(ReadAllBytes(path), c.File);
}

INSTANTIATE_TEST_SUITE_P(Widths, WriteChunkInfoTest,
                         ::testing::Values(TWriteCase{false, 2, 0, true, {0x78, 0x56, 0, 0}},
                                           TWriteCase{true, 2, 0, true, {0x56, 0x78, 0, 0}},
                                           TWriteCase{false, 0, 0, false, {0, 0, 0, 0}},
                                           // Partly past the end: refused, not written in part.
                                           TWriteCase{false, 4, 2, false, {0, 0, 0, 0}},
                                           TWriteCase{false, 4, 4, false, {0, 0, 0, 0}}));

TEST_F(AnalyseChunk, WriteChunkInfoFailsOnAFileThatCannotBeOpened) {
    Form().OpenRiffFile(FDir.File("gone.bin"));
    EXPECT_EQ(Form().WriteChunkInfo(TChunkInfo{0, 2, 0, 0, 0}, TChunkInfo{0, 2, 0, 0, 1}).Result,
              TReplaceResult::Failed);
    EXPECT_FALSE(IsRegularFile(FDir.File("gone.bin")));
}

} // namespace
