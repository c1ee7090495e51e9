// Opening a file chooses the byte order and padding its first four bytes call for; a rescan keeps the
// options as the user left them.
#include "CommandsFixture.h"

namespace {

constexpr char DEFINITIONS_WITH_FORMS[] = "[Containers]\nRIFF=RIFF File\nFORM=IFF Form\n"
                                          "[Chunks]\nAIFF=Audio IFF\nCOMM=Common\n"
                                          "[Forms]\nRIFF=little-endian padded\nFORM=big-endian padded\n"
                                          "MThd=big-endian unpadded\n";

class ByteOrderDetectionTest : public CommandsFixture {
protected:
    void SetUp() override {
        CommandsFixture::SetUp();
        FDir.WriteText("RiffDef.ini", DEFINITIONS_WITH_FORMS);
        FMenu.SetChecked(TMenuItem::DetectByteOrder1, true);
        FMenu.SetChecked(TMenuItem::OddChunkPadding1, true);
    }

    static std::vector<std::uint8_t> Aiff() {
        TChunkBuilder b(true);
        b.Begin("FORM", "AIFF").Chunk("COMM", std::vector<std::uint8_t>(18)).End();
        return b.Bytes();
    }
    static std::vector<std::uint8_t> Midi() {
        TChunkBuilder b(true);
        b.Chunk("MThd", std::vector<std::uint8_t>(6)).Chunk("MTrk", std::vector<std::uint8_t>(3), false);
        b.Chunk("MTrk", std::vector<std::uint8_t>(4));
        return b.Bytes();
    }

    std::string OpenByDialog(const std::vector<std::uint8_t>& bytes, const std::string& name) {
        FDialog.Answer = FDir.Write(name, bytes);
        Commands().OpenFile_Click();
        return *FDialog.Answer;
    }
};

TEST_F(ByteOrderDetectionTest, EachWayOfOpeningDetects) {
    const std::string aiff = FDir.Write("a.aiff", Aiff());
    const std::vector<std::function<void()>> opens = {
        [&] { OpenByDialog(Aiff(), "a.aiff"); },
        [&] { Commands().FilesDropped({aiff}); },
        [&] {
            Commands().FormCreate({"chunkwell", aiff});
        },
        // The file the ways above opened, now the first of Recent Files.
        [&] { Commands().RecentFile_Click(0); },
    };
    for (const auto& open : opens) {
        Form().Document().Chunks().clear();
        FMenu.SetChecked(TMenuItem::BigEndian1, false);
        open();
        EXPECT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
        EXPECT_TRUE(FMenu.Checked(TMenuItem::OddChunkPadding1));
        EXPECT_EQ(FStatus.Text(PANEL_FORM), "Detected FORM: big-endian, padded");
        ASSERT_EQ(Form().Document().Chunks().size(), 2u);
        EXPECT_EQ(Form().Document().Chunks()[1].Size, 18u);
    }
}

TEST_F(ByteOrderDetectionTest, AMidiFileIsBigEndianWithoutPadding) {
    OpenByDialog(Midi(), "song.mid");
    EXPECT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
    EXPECT_FALSE(FMenu.Checked(TMenuItem::OddChunkPadding1));
    EXPECT_EQ(FStatus.Text(PANEL_FORM), "Detected MThd: big-endian, unpadded");
    // Unpadded, the odd-sized first track is followed at once by the second.
    ASSERT_EQ(Form().Document().Chunks().size(), 3u);
    EXPECT_EQ(Form().Document().Chunks()[2].Offset, 14u + 11u);
}

TEST_F(ByteOrderDetectionTest, UnlistedFormsShortFilesAndTheOptionOffLeaveTheOptions) {
    OpenByDialog(Aiff(), "first.aiff");
    ASSERT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
    TChunkBuilder other;
    other.Chunk("abcd", {1, 2});
    OpenByDialog(other.Bytes(), "other.bin");
    EXPECT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
    EXPECT_EQ(FStatus.Text(PANEL_FORM), "");
    OpenByDialog({'R', 'I'}, "short.bin");
    EXPECT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));

    FMenu.SetChecked(TMenuItem::DetectByteOrder1, false);
    TChunkBuilder riff;
    riff.Begin("RIFF", "WAVE").End();
    OpenByDialog(riff.Bytes(), "little.wav");
    EXPECT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
}

TEST_F(ByteOrderDetectionTest, ARescanKeepsTheUsersChoice) {
    OpenByDialog(Aiff(), "a.aiff");
    ASSERT_TRUE(FMenu.Checked(TMenuItem::BigEndian1));
    Commands().ToggleCheck_Click(TMenuItem::BigEndian1);
    Commands().ReanalyseFile();
    EXPECT_FALSE(FMenu.Checked(TMenuItem::BigEndian1));
    EXPECT_FALSE(Form().ChunkReader->FBigEndian);
    // The order on show is the user's now, not the detected one.
    EXPECT_EQ(FStatus.Text(PANEL_FORM), "");
}

TEST_F(ByteOrderDetectionTest, ChangingTheOrderOrPaddingByHandClearsWhatWasDetected) {
    for (const TMenuItem item : {TMenuItem::BigEndian1, TMenuItem::OddChunkPadding1}) {
        OpenByDialog(Aiff(), "a.aiff");
        ASSERT_EQ(FStatus.Text(PANEL_FORM), "Detected FORM: big-endian, padded");
        Commands().ToggleCheck_Click(item);
        EXPECT_EQ(FStatus.Text(PANEL_FORM), "");
    }
    // The other options leave it.
    OpenByDialog(Aiff(), "a.aiff");
    Commands().ToggleCheck_Click(TMenuItem::LenientSizes1);
    EXPECT_EQ(FStatus.Text(PANEL_FORM), "Detected FORM: big-endian, padded");
}

// The path keeps the client width less the count's and the total's 340, whether detection is on or off.
TEST_F(ByteOrderDetectionTest, TheFormPanelTakesNoRoomFromThePath) {
    FStatus.SetClientWidth(1000);
    Commands().Main_StatusResize();
    EXPECT_EQ(FStatus.Width(PANEL_PATH), 660);
    EXPECT_EQ(FStatus.Width(PANEL_FORM), 0);
    Commands().ToggleCheck_Click(TMenuItem::DetectByteOrder1);
    EXPECT_EQ(FStatus.Width(PANEL_PATH), 660);
    EXPECT_EQ(FStatus.Width(PANEL_FORM), 0);
}

} // namespace
