#include "FormFixture.h"

namespace {

using BuildChunkTree = FormFixture;

TEST_F(BuildChunkTree, ShowsTheSmallWaveExample) {
    const std::string path = Open(SmallWave());
    EXPECT_EQ(TreeText(), "[" + path +
                              "]           144 : Input File\n"
                              "  0x00000000: [RIFF]           136 | [WAVE] : Wave Audio\n"
                              "    0x0000000C: [fmt ]            16 | Format\n"
                              "    0x00000024: [data]           100 | Sample Data\n");
    EXPECT_EQ(FStatus.Text(PANEL_PATH), path);
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: 3");
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 144");
    EXPECT_TRUE(FMessages.empty());
    // Root selected; root and its single child expanded.
    EXPECT_EQ(FTree.Selected(), FTree.GetNodeFromIndex(0));
    EXPECT_TRUE(FTree.Expanded(FTree.GetNodeFromIndex(0)));
    EXPECT_TRUE(FTree.Expanded(FTree.GetNodeFromIndex(1)));
    // Icons and tags.
    const std::vector<std::uint8_t> images{IMAGE_INPUT_FILE, IMAGE_CONTAINER, IMAGE_CHUNK, IMAGE_CHUNK};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(FTree.ImageIndex(FTree.GetNodeFromIndex(i)), images[i]);
        EXPECT_EQ(FTree.SelectedIndex(FTree.GetNodeFromIndex(i)), images[i]);
        EXPECT_EQ(FTree.Data(FTree.GetNodeFromIndex(i)), static_cast<std::int32_t>(i) - 1);
    }
}

TEST_F(BuildChunkTree, MainChunkSizeMismatchGivesTheTempError) {
    Open(SmallWave(140));
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_EQ(FMessages[0].Caption, "Temp Error");
    EXPECT_EQ(FMessages[0].Text, "Main Chunk + 8 = 148 bytes\r\nFile size = 144");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONERROR);
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 144");
}

TEST_F(BuildChunkTree, BothNoticesInTheirOrder) {
    // A trailing byte after a correct RIFF: the total is short of the file size, and so is the main chunk.
    auto bytes = SmallWave();
    bytes.push_back(0x55);
    Open(bytes);
    ASSERT_EQ(FMessages.size(), 2u);
    EXPECT_EQ(FMessages[0].Caption, "Chunk Size Notice");
    EXPECT_EQ(FMessages[0].Text,
              "The combined size of all chunks did not match the size of the input file.\r\n\r\n"
              "Total Chunk Size = 144\r\nFile size = 145");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONWARNING);
    EXPECT_EQ(FMessages[1].Caption, "Temp Error");
    EXPECT_EQ(FMessages[1].Text, "Main Chunk + 8 = 144 bytes\r\nFile size = 145");
}

TEST_F(BuildChunkTree, NestingFollowsTheLevels) {
    // Levels 0, 1, 1, 2, 1, 0 become tree levels 1, 2, 2, 3, 2, 1 below the root.
    const auto bytes = TChunkBuilder()
                           .Begin("RIFF", "WAVE")
                           .Chunk("aaaa", {})
                           .Begin("LIST", "INFO")
                           .Chunk("bbbb", {})
                           .End()
                           .Chunk("cccc", {})
                           .End()
                           .Chunk("dddd", {})
                           .Bytes();
    Open(bytes);
    EXPECT_EQ(Levels(), (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 2, 1}));
    EXPECT_EQ(FTree.Parent(FTree.GetNodeFromIndex(4)), FTree.GetNodeFromIndex(3));
    EXPECT_EQ(FTree.Parent(FTree.GetNodeFromIndex(5)), FTree.GetNodeFromIndex(1));
    // Two top-level chunks: only the root is expanded and no Temp Error, whatever the sizes.
    EXPECT_FALSE(FTree.Expanded(FTree.GetNodeFromIndex(1)));
    for (const TMessage& message : FMessages)
        EXPECT_NE(message.Caption, "Temp Error");
}

TEST_F(BuildChunkTree, EmptyListShowsOnlyTheRootAndNoNotice) {
    const std::string path = Open({'R', 'I', 'F', 'F', 1});
    EXPECT_EQ(TreeText(), "[" + path + "]             5 : Input File\n");
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: 0");
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 0");
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(FTree.Selected(), FTree.GetNodeFromIndex(0));
    EXPECT_TRUE(FTree.Expanded(FTree.GetNodeFromIndex(0)));
}

TEST_F(BuildChunkTree, UnopenablePathShowsTheRootWithTheUnreadableSize) {
    const std::string path = FDir.File("vanished.wav");
    Form().OpenRiffFile(path);
    EXPECT_EQ(TreeText(), "[" + path + "]    4294967295 : Input File\n");
    EXPECT_EQ(FStatus.Text(PANEL_COUNT), "Chunks: 0");
    EXPECT_TRUE(FMessages.empty());
}

struct TTotalCase {
    const char* Name;
    bool OddPadding;
    std::uint64_t Expected;
};

class TotalChunkSize : public FormFixture, public ::testing::WithParamInterface<TTotalCase> {};

TEST_P(TotalChunkSize, CountsContainersPaddingAndSkips) {
    FMenu.SetChecked(TMenuItem::OddChunkPadding1, GetParam().OddPadding);
    // A skipped container adds its whole size; an entered one 12 plus its children; odd sizes one more
    // with padding on, containers included.
    // The containers' sizes are odd (15 and 13); with padding on, a pad byte follows each.
    const std::vector<std::uint8_t> pad =
        GetParam().OddPadding ? std::vector<std::uint8_t>{0} : std::vector<std::uint8_t>{};
    const auto bytes = TChunkBuilder()
                           .Begin("LIST", "movi")
                           .Chunk("00dc", {1, 2, 3}, false)
                           .End()
                           .Raw(pad)
                           .Begin("RIFF", "WAVE")
                           .Chunk("odd ", {1}, false)
                           .End()
                           .Raw(pad)
                           .Bytes();
    Open(bytes);
    EXPECT_EQ(Form().TotalChunkSize(), GetParam().Expected);
    EXPECT_EQ(FTree.ItemsCount(), 4u) << "the skipped container has no child nodes";
}

INSTANTIATE_TEST_SUITE_P(Padding, TotalChunkSize,
                         ::testing::Values(TTotalCase{"on", true, (8 + 15 + 1) + (12 + 1) + (8 + 1 + 1)},
                                           TTotalCase{"off", false, (8 + 15) + 12 + (8 + 1)}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(BuildChunkTree, TotalPastFourGigabytesDoesNotWrap) {
    // Two skipped containers of 3 GiB each filling a sparse file: the 64-bit total is shown as it is.
    FDir.WriteText("RiffDef.ini", "[Containers]\nLIST=List\n[SkipContainers]\nbig =x\n");
    constexpr std::uint32_t Claimed = 3u << 30;
    constexpr std::uint64_t EachTotal = std::uint64_t{Claimed} + 8;
    const auto header = TChunkBuilder().Header("LIST", Claimed).Raw({'b', 'i', 'g', ' '}).Bytes();
    const std::string path = FDir.File("claims.bin");
    {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        bool written = true;
        for (const std::uint64_t offset : {std::uint64_t{0}, EachTotal})
            written = fseeko(out, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                      std::fwrite(header.data(), 1, header.size(), out) == header.size() && written;
        written = std::fclose(out) == 0 && written;
        ASSERT_TRUE(written);
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(2 * EachTotal)), 0);
    }
    Form().OpenRiffFile(path);
    EXPECT_EQ(Form().TotalChunkSize(), 2 * EachTotal);
    EXPECT_EQ(FStatus.Text(PANEL_TOTAL), "Total Chunk Size: 6,442,450,960");
    // The total equals the file size only if the comparison did not wrap either.
    for (const TMessage& message : FMessages)
        EXPECT_NE(message.Caption, "Chunk Size Notice");
}

TEST_F(BuildChunkTree, LookupsGiveNullForTheOtherKindOfNode) {
    Open(SmallWave());
    EXPECT_EQ(Form().ChunkAt(0), nullptr);
    EXPECT_EQ(Form().ChunkInfoAt(0), nullptr);
    ASSERT_NE(Form().ChunkAt(2), nullptr);
    EXPECT_EQ(Form().ChunkAt(2)->Offset, 12u);
    EXPECT_EQ(Form().ChunkAt(2), &Form().Document().Chunks()[1]);
    EXPECT_EQ(Form().ChunkInfoAt(2), nullptr);
    EXPECT_EQ(Form().ChunkAt(99), nullptr);
    // A field node: a chunk lookup gives nothing, a field lookup its record.
    Form().ChunkInfos.push_back(TChunkInfo{20, 2, 0, 0, 1});
    FTree.AddChildObject(FTree.GetNodeFromIndex(2), "field", static_cast<std::int32_t>(CHUNK_INFO_FLAG | 0));
    EXPECT_EQ(Form().ChunkAt(3), nullptr);
    ASSERT_NE(Form().ChunkInfoAt(3), nullptr);
    EXPECT_EQ(Form().ChunkInfoAt(3)->Offset, 20u);
    // Tags that no longer index the lists give nothing rather than reaching outside them.
    Form().ChunkInfos.clear();
    Form().Document().Chunks().clear();
    EXPECT_EQ(Form().ChunkInfoAt(3), nullptr);
    EXPECT_EQ(Form().ChunkAt(2), nullptr);
}

TEST_F(BuildChunkTree, WithoutDefinitionsChunksAreUnknown) {
    std::remove(FDir.File("RiffDef.ini").c_str());
    Open(SmallWave());
    EXPECT_EQ(FTree.Text(FTree.GetNodeFromIndex(1)), "0x00000000: [RIFF]           136 | Unknown Chunk");
    EXPECT_EQ(FTree.ItemsCount(), 2u);
}

} // namespace
