// Main / Convert to RF64... and Convert to RIFF... through the window's commands, on sox's 16-bit mono
// take (RIFF 836: "fmt " 16 at 0x0C, "data" 800 at 0x24): grown by a hole of 4 GiB its sizes wrap, the
// Problems panel offers the conversion on both wrapped sizes and makes it by copy; an RF64 of the same
// take goes back to RIFF in place. A Cancel of the box or of the copy's progress, and a refusal, leave the
// file byte-identical and nothing beside it.
#include "StructureFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace {

using TBytes = std::vector<std::uint8_t>;

constexpr std::uint64_t CONVERSION_HOLE = 1ULL << 32;
constexpr std::size_t CONVERSION_TAKE_SIZE = 844;
constexpr std::size_t CONVERSION_DATA_SIZE_AT = 0x28;

TBytes ConversionLittleEndian(std::uint64_t value, unsigned length) {
    TBytes bytes;
    for (unsigned i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

std::uint64_t ConversionFileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

// The Count bytes at At, or fewer at the end of the file, read without the hole before them.
TBytes ConversionBytesAt(const std::string& path, std::uint64_t at, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    TBytes bytes(count);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// The take as an RF64 of its own size: its ds64 chunk at 0x0C, its chunks 36 bytes on.
TBytes ConversionRf64Take() {
    const TBytes take = TestDataFile("sox-pcm16-mono-8k.wav");
    TBytes bytes{'R', 'F', '6', '4', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A',
                 'V', 'E', 'd', 's', '6',  '4',  28,   0,    0,   0};
    for (const TBytes& field : {ConversionLittleEndian(836 + 36, 8), ConversionLittleEndian(800, 8),
                                ConversionLittleEndian(400, 8), ConversionLittleEndian(0, 4)})
        bytes.insert(bytes.end(), field.begin(), field.end());
    bytes.insert(bytes.end(), take.begin() + 12, take.end());
    return WithSize(bytes, CONVERSION_DATA_SIZE_AT + 36, 0xFFFFFFFF);
}

// The fixture's definitions with RF64 among the containers, as the shipped ones have it.
constexpr char CONVERSION_DEFINITIONS[] = "[Containers]\nRIFF=RIFF File\nRF64=RF64 File\nLIST=List\n"
                                          "[Chunks]\nWAVE=Wave Audio\nfmt =Format\ndata=Sample Data\n"
                                          "ds64=64-bit Data Sizes\nJUNK=Junk\n"
                                          "[SoundFmt]\n1=PCM\n";

class ConversionCommands : public StructureFixture {
protected:
    void SetUp() override {
        StructureFixture::SetUp();
        FDir.WriteText("RiffDef.ini", CONVERSION_DEFINITIONS);
    }

    // The take grown by a hole of 4 GiB, opened: its RIFF and data sizes hold the true ones less 2^32.
    void OpenWrappedTake() {
        FPath = FDir.Write("long.wav", TestDataFile("sox-pcm16-mono-8k.wav"));
        ASSERT_EQ(truncate(FPath.c_str(), static_cast<off_t>(CONVERSION_TAKE_SIZE + CONVERSION_HOLE)), 0);
        EditingCommands().FilesDropped({FPath});
        FMessages.clear();
    }

    // What the tests hold the big file to: its size, its first bytes and its last.
    struct TPrint {
        std::uint64_t Size;
        TBytes Head;
        TBytes Tail;
        bool operator==(const TPrint&) const = default;
    };
    TPrint Print() const {
        const std::uint64_t size = ConversionFileSize(FPath);
        return {size, ConversionBytesAt(FPath, 0, 80), ConversionBytesAt(FPath, size - 80, 80)};
    }

    // The take turned back into RIFF in place, as the box said, and rescanned.
    void ExpectRiffFromRf64(const TBytes& rf64);

    std::optional<std::size_t> RowAt(const std::string& offset) const {
        for (std::size_t row = 0; row < FProblemsPanel.Rows.size(); ++row)
            if (FProblemsPanel.Rows[row].Columns[0] == offset)
                return row;
        return std::nullopt;
    }
};

TEST_F(ConversionCommands, TheProblemsPanelConvertsAWrappedTakeToRf64ByCopy) {
    OpenWrappedTake();
    for (const char* offset : {"0x00000000", "0x00000024"}) {
        const std::optional<std::size_t> row = RowAt(offset);
        ASSERT_TRUE(row) << offset;
        EXPECT_EQ(EditingCommands().ProblemMend(*row), TMenuItem::ConvertToRf64_1) << offset;
    }
    const TBytes take = TestDataFile("sox-pcm16-mono-8k.wav");
    EditingCommands().MendProblem(*RowAt("0x00000024"));

    ASSERT_EQ(FMessages.size(), 1u) << FMessages.back().Text;
    EXPECT_EQ(FMessages[0].Caption, "Convert to RF64");
    EXPECT_EQ(FMessages[0].Flags, MB_ICONINFORMATION | MB_OKCANCEL);
    EXPECT_NE(FMessages[0].Text.find("RF64 by copy: RIFF size 4294968168, data size 4294968096"),
              std::string::npos)
        << FMessages[0].Text;
    EXPECT_NE(FMessages[0].Text.find("A new version is written beside the file"), std::string::npos);
    TBytes expected = ConversionRf64Take();
    for (const auto& [at, value] : {std::pair{20u, 836 + 36 + CONVERSION_HOLE},
                                    {28u, 800 + CONVERSION_HOLE},
                                    {36u, (800 + CONVERSION_HOLE) / 2}}) {
        const TBytes field = ConversionLittleEndian(value, 8);
        std::copy(field.begin(), field.end(), expected.begin() + at);
    }
    EXPECT_EQ(ConversionBytesAt(FPath, 0, expected.size()), expected);
    EXPECT_EQ(ConversionFileSize(FPath), CONVERSION_TAKE_SIZE + 36 + CONVERSION_HOLE);
    // Rescanned: the wrapped sizes are gone with the RIFF form.
    EXPECT_EQ(Form().Document().Chunks().front().WalkSize(), 836 + 36 + CONVERSION_HOLE);
    EXPECT_FALSE(RowAt("0x00000024"));
    EXPECT_EQ(LeftBehind(), std::vector<std::string>());
}

// From the Main menu and from the note the Problems panel lists for it (the check lists none).
TEST_F(ConversionCommands, AnRf64WhoseSizesFitGoesBackToRiffInPlace) {
    for (const bool fromPanel : {false, true}) {
        SCOPED_TRACE(fromPanel ? "Problems panel" : "Main menu");
        const TBytes rf64 = ConversionRf64Take();
        FPath = FDir.Write("take.wav", rf64);
        EditingCommands().FilesDropped({FPath});
        FMessages.clear();
        ASSERT_EQ(FProblemsPanel.Rows.size(), 1u);
        EXPECT_EQ(FProblemsPanel.Rows[0].Columns[0], "0x00000000");
        EXPECT_EQ(FProblemsPanel.Rows[0].Columns[2],
                  "RF64 form whose sizes all fit in 32 bits: as RIFF it plays in programs that read no RF64");
        EXPECT_EQ(EditingCommands().ProblemMend(0), TMenuItem::ConvertToRiff_1);
        if (fromPanel)
            EditingCommands().MendProblem(0);
        else
            EditingCommands().Choose(TMenuItem::ConvertToRiff_1);
        ExpectRiffFromRf64(rf64);
    }
}

void ConversionCommands::ExpectRiffFromRf64(const TBytes& rf64) {
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_NE(FMessages[0].Text.find("0x0000000C: ds64 of 28 bytes -> JUNK of 28 bytes"), std::string::npos)
        << FMessages[0].Text;
    EXPECT_NE(FMessages[0].Text.find("Only headers are written, in place"), std::string::npos);
    TBytes expected = WithSize(WithSize(rf64, 4, 836 + 36), CONVERSION_DATA_SIZE_AT + 36, 800);
    std::copy_n("RIFF", 4, expected.begin());
    std::copy_n("JUNK", 4, expected.begin() + 12);
    EXPECT_EQ(FileBytes(), expected);
    EXPECT_EQ(std::string(Form().Document().Chunks()[1].ID, 4), "JUNK");
    EXPECT_TRUE(FProblemsPanel.Rows.empty());
}

class ConversionCancellingProgress : public IProgress {
public:
    void Begin(const std::string& caption, std::uint64_t) override { Captions.push_back(caption); }
    bool Step(std::uint64_t) override { return Captions.back() != "Writing"; }
    void End() override { ++Ends; }
    std::vector<std::string> Captions;
    int Ends = 0;
};

// The box cancelled, the copy's progress cancelled, a conversion refused: the file stays as it was.
TEST_F(ConversionCommands, ACancelOrARefusalLeavesTheFileAsItWas) {
    const struct {
        const char* Name;
        TMenuItem Item;
        bool CancelTheBox;
        bool CancelTheCopy;
        const char* Message; // of the last box
        std::uint32_t Flags;
    } cases[] = {
        {"the box cancelled", TMenuItem::ConvertToRf64_1, true, false, "RF64 by copy",
         MB_ICONINFORMATION | MB_OKCANCEL},
        {"the copy cancelled", TMenuItem::ConvertToRf64_1, false, true,
         "The conversion was cancelled. The file is as it was", MB_ICONINFORMATION},
        {"no RF64 to turn into RIFF", TMenuItem::ConvertToRiff_1, false, false,
         "Not an RF64 or BW64 WAVE with a ds64 chunk: nothing to turn into RIFF. Nothing was written.",
         MB_ICONWARNING},
    };
    for (const auto& c : cases) {
        OpenWrappedTake();
        const TPrint before = Print();
        if (c.CancelTheBox)
            FAnswers.push_back(IDCANCEL);
        ConversionCancellingProgress progress;
        if (c.CancelTheCopy)
            Form().SetProgress(&progress);
        EditingCommands().Choose(c.Item);
        Form().SetProgress(nullptr);

        ASSERT_FALSE(FMessages.empty()) << c.Name;
        EXPECT_NE(FMessages.back().Text.find(c.Message), std::string::npos)
            << c.Name << ": " << FMessages.back().Text;
        EXPECT_EQ(FMessages.back().Flags, c.Flags) << c.Name;
        EXPECT_EQ(Print(), before) << c.Name;
        EXPECT_EQ(LeftBehind(), std::vector<std::string>()) << c.Name;
        if (c.CancelTheCopy) {
            EXPECT_EQ(progress.Captions, std::vector<std::string>{"Writing"}) << c.Name;
            EXPECT_EQ(progress.Ends, 1) << c.Name;
        }
        FAnswers.clear();
    }
}

} // namespace
