// How chunks read with lenient sizes show in the tree: the label's size column holds the size the header
// means, the picture marks them, the total and the notices count the declared sizes, but the bytes read
// for a placeholder.
#include "FormFixture.h"

namespace {

class LenientTreeTest : public FormFixture {
protected:
    void SetUp() override {
        FormFixture::SetUp();
        FDir.WriteText("RiffDef.ini",
                       "[Containers]\nRIFF=RIFF File\nRF64=RF64 File\n"
                       "[Chunks]\nWAVE=Wave Audio\nfmt =Format\ndata=Sample Data\nds64=Sizes\n");
        FMenu.SetChecked(TMenuItem::OddChunkPadding1, true);
        FMenu.SetChecked(TMenuItem::LenientSizes1, true);
    }

    std::vector<std::uint8_t> StreamedWave() {
        TChunkBuilder b;
        b.Header("RIFF", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", std::vector<std::uint8_t>(16));
        b.Header("data", 0xFFFFFFFF).Raw(std::vector<std::uint8_t>(10));
        return b.Bytes();
    }

    std::vector<std::uint8_t> Rf64(std::uint64_t dataSize, std::size_t dataBytes) {
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Header("ds64", 28);
        const std::uint64_t riffSize = 4 + 36 + 8 + dataBytes;
        for (const std::uint64_t value : {riffSize, dataSize, std::uint64_t{0}}) {
            b.U32(static_cast<std::uint32_t>(value));
            b.U32(static_cast<std::uint32_t>(value >> 32));
        }
        b.U32(0).Header("data", 0xFFFFFFFF).Raw(std::vector<std::uint8_t>(dataBytes));
        return b.Bytes();
    }

    std::vector<std::uint8_t> Images() const {
        std::vector<std::uint8_t> images;
        for (std::uint32_t i = 0; i < FTree.ItemsCount(); ++i)
            images.push_back(FTree.ImageIndex(FTree.GetNodeFromIndex(i)));
        return images;
    }
};

TEST_F(LenientTreeTest, AStreamedFileShowsItsStructureWithMarkedSizes) {
    const std::string path = Open(StreamedWave());
    EXPECT_EQ(TreeText(), "[" + path +
                              "]            54 : Input File\n"
                              "  0x00000000: [RIFF]    4294967295 | [WAVE] : Wave Audio\n"
                              "    0x0000000C: [fmt ]            16 | Format\n"
                              "    0x00000024: [data]    4294967295 | Sample Data\n");
    EXPECT_EQ(Images(), (std::vector<std::uint8_t>{IMAGE_INPUT_FILE, IMAGE_SIZE_MARKED_CONTAINER, IMAGE_CHUNK,
                                                   IMAGE_SIZE_MARKED_CHUNK}));
    // A placeholder means "not known": the total counts the bytes read, and no notice comes up.
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 54");
    EXPECT_TRUE(FMessages.empty());
}

TEST_F(LenientTreeTest, AnRf64ShowsItsDs64SizesAndFitsTheFile) {
    const std::string path = Open(Rf64(6, 6));
    EXPECT_EQ(TreeText(), "[" + path +
                              "]            62 : Input File\n"
                              "  0x00000000: [RF64]            54 | [WAVE] : Wave Audio\n"
                              "    0x0000000C: [ds64]            28 | Sizes\n"
                              "    0x00000030: [data]             6 | Sample Data\n");
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 62");
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(FTree.ImageIndex(FTree.GetNodeFromIndex(3)), IMAGE_SIZE_MARKED_CHUNK);
}

TEST_F(LenientTreeTest, WithLenientSizesOffTheFileListsAsItAlwaysDid) {
    FMenu.SetChecked(TMenuItem::LenientSizes1, false);
    const std::string path = Open(StreamedWave());
    EXPECT_EQ(TreeText(), "[" + path + "]            54 : Input File\n");
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 0");
}

} // namespace
