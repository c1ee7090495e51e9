// Edit Chunk on a decoded text field: the whole text in the editor, a new title for a WAVE that ffmpeg
// wrote written with the confirmation and undo of a change of structure, the audio as sox, ffmpeg and
// Python's wave read it unchanged, and a text the field cannot hold refused with nothing written.
#include "ChunkBuilder.h"
#include "Decoders.h"
#include "StructureFixture.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

std::uint32_t TextEditLe32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
           std::uint32_t{bytes[at + 3]} << 24;
}

std::size_t TextEditIdAt(const std::vector<std::uint8_t>& bytes, const std::string& id) {
    const auto found = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
    EXPECT_NE(found, bytes.end()) << id;
    return static_cast<std::size_t>(found - bytes.begin());
}

// Original with its INAM text replaced by Title and a zero byte, the pad byte and the sizes of INAM, its
// LIST and the RIFF following: the file built by hand.
std::vector<std::uint8_t> TextEditRetitled(const std::vector<std::uint8_t>& original,
                                           const std::string& title) {
    const std::size_t inam = TextEditIdAt(original, "INAM");
    const std::size_t list = TextEditIdAt(original, "LIST");
    const std::uint32_t oldSize = TextEditLe32(original, inam + 4);
    const auto newSize = static_cast<std::uint32_t>(title.size() + 1);
    std::vector<std::uint8_t> data(title.begin(), title.end());
    data.resize(newSize + newSize % 2, 0);
    std::vector<std::uint8_t> bytes = Erased(original, inam + 8, inam + 8 + oldSize + oldSize % 2);
    bytes = Inserted(std::move(bytes), inam + 8, data);
    const auto delta = static_cast<std::uint32_t>(newSize + newSize % 2 - oldSize - oldSize % 2);
    bytes = WithSize(std::move(bytes), inam + 4, newSize);
    bytes = WithSize(std::move(bytes), list + 4, TextEditLe32(original, list + 4) + delta);
    return WithSize(std::move(bytes), 4, TextEditLe32(original, 4) + delta);
}

std::string TextEditUndoCaption(const std::vector<std::uint8_t>& original) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "0x%.8zX", TextEditIdAt(original, "INAM"));
    std::string caption = "&Undo Edit Text [INAM] at ";
    caption += offset;
    return caption;
}

class TextEditCommands : public StructureFixture {
protected:
    void SetUp() override {
        StructureFixture::SetUp();
        for (const char* name : {"RiffDef.ini", "KnownChunks.ini"})
            std::filesystem::copy_file(ShippedDataPath(name), FDir.File(name),
                                       std::filesystem::copy_options::overwrite_existing);
    }
    // The ffmpeg WAVE opened, or false when ffmpeg is not installed.
    bool OpenFfmpegWave() {
        const std::optional<std::string> ffmpeg = FindProgram("ffmpeg");
        if (!ffmpeg)
            return false;
        FOriginal = FDir.File("made.wav");
        const TToolRun run =
            RunTool(ffmpeg->c_str(), FDir,
                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                     "sine=frequency=330:sample_rate=8000:duration=0.25", "-c:a", "pcm_s16le", "-metadata",
                     "title=First title", "-metadata", "artist=Someone", FOriginal});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::filesystem::copy_file(FOriginal, FDir.File("edit.wav"));
        FPath = FDir.File("edit.wav");
        EditingCommands().FilesDropped({FPath});
        FMessages.clear();
        return true;
    }
    // The index of the first node whose label holds Text.
    std::uint32_t NodeLabelled(const std::string& text) const {
        for (std::uint32_t index = 0; FTree.GetNodeFromIndex(index) != NO_NODE; ++index)
            if (Label(index).find(text) != std::string::npos)
                return index;
        ADD_FAILURE() << "no node shows " << text;
        return 0;
    }

    std::string FOriginal;
};

TEST_F(TextEditCommands, TitleMadeLongerAndShorterIsWrittenAndUndoneByteForByte) {
    if (!OpenFfmpegWave())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<std::uint8_t> original = FileBytes();
    for (const std::string title : {"A title far longer than the one ffmpeg wrote into the file", "Hi"}) {
        SCOPED_TRACE(title);
        Edit(NodeLabelled("Name (Title)"), {{2, title}});
        EXPECT_EQ(FileBytes(), TextEditRetitled(original, title));
        ASSERT_EQ(FMessages.size(), 1u);
        EXPECT_NE(FMessages[0].Text.find("Edit Text [INAM]"), std::string::npos) << FMessages[0].Text;
        EXPECT_EQ(FMessages[0].Flags & MB_OKCANCEL, MB_OKCANCEL);
        EXPECT_NE(Label(NodeLabelled("Name (Title)")).find(title.substr(0, 20)), std::string::npos);
        int decoded = 0;
        for (const TNamedDecoder& decoder : InstalledDecoders()) {
            const std::optional<std::string> before = decoder.Decode(FDir, FOriginal);
            if (!Opens(decoder, FPath) || !before)
                continue;
            EXPECT_EQ(decoder.Decode(FDir, FPath), before) << decoder.Name;
            ++decoded;
        }
        EXPECT_GE(decoded, 2);
        EXPECT_EQ(UndoCaption(), TextEditUndoCaption(original));
        EditingCommands().UndoWrite_Click();
        EXPECT_EQ(FileBytes(), original);
        EXPECT_EQ(LeftBehind(), std::vector<std::string>());
        FMessages.clear();
    }
}

TEST_F(TextEditCommands, EditorShowsTheWholeTextAndWritesNothingUnchanged) {
    if (!OpenFfmpegWave())
        GTEST_SKIP() << "ffmpeg is not installed";
    const std::vector<std::uint8_t> original = FileBytes();
    const std::string longTitle(120, 't');
    Edit(NodeLabelled("Name (Title)"), {{2, longTitle}});
    const std::vector<std::uint8_t> retitled = FileBytes();
    EXPECT_EQ(retitled, TextEditRetitled(original, longTitle));
    FEditors.Shown.clear();
    FMessages.clear();
    // The label cuts the text; the editor shows it whole (with its zero byte the field's 121 bytes), and
    // Write without a change writes nothing.
    Edit(NodeLabelled("Name (Title)"), {});
    ASSERT_EQ(FEditors.Shown.size(), 1u);
    const TShownEditor& shown = FEditors.Shown[0];
    ASSERT_EQ(shown.Rows.size(), 3u);
    EXPECT_EQ(shown.Rows[2].Caption, "Text");
    EXPECT_EQ(shown.Rows[2].Text, longTitle);
    EXPECT_FALSE(shown.Rows[2].ReadOnly);
    EXPECT_TRUE(shown.Rows[2].Multiline);
    EXPECT_EQ(shown.Rows[1].Text, "121 bytes, to the chunk's end");
    EXPECT_EQ(FileBytes(), retitled);
    EXPECT_TRUE(FMessages.empty());
    EXPECT_EQ(UndoCaption(), TextEditUndoCaption(original));
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
}

TEST_F(TextEditCommands, FixedWidthDescriptionAndRefusals) {
    const std::vector<std::uint8_t> original = OpenCopy("ffmpeg-bext.wav");
    const std::uint32_t description = NodeLabelled(": Description");
    struct TCase {
        std::string Typed;
        const char* Refusal; // null: written
    };
    const TCase cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", "beyond Latin-1"},
        {std::string(257, 'x'), "more than the 256 bytes"},
        {"Caf\xC3\xA9", nullptr},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Typed);
        FMessages.clear();
        Edit(description, {{2, test.Typed}});
        // Written in place, as a field's value is: no change of structure to confirm.
        ASSERT_EQ(FMessages.size(), test.Refusal ? 1u : 0u);
        if (test.Refusal) {
            EXPECT_NE(FMessages[0].Text.find(test.Refusal), std::string::npos) << FMessages[0].Text;
            EXPECT_NE(FMessages[0].Text.find("Nothing was written."), std::string::npos);
            EXPECT_EQ(FileBytes(), original);
            continue;
        }
        std::vector<std::uint8_t> expected = original;
        std::fill_n(expected.begin() + BEXT_AT + 8, 256, 0);
        const std::string latin1 = "Caf\xE9";
        std::copy(latin1.begin(), latin1.end(), expected.begin() + BEXT_AT + 8);
        EXPECT_EQ(FileBytes(), expected);
    }
    EditingCommands().UndoWrite_Click();
    EXPECT_EQ(FileBytes(), original);
}

TEST_F(TextEditCommands, ATextAfterItsCountIsRefusedBeforeTheEditorOpens) {
    // An AIFF marker named "abc": its count, ID, position, and the name after its length byte.
    const std::vector<std::uint8_t> aiff = TChunkBuilder(true)
                                               .Begin("FORM", "AIFF")
                                               .Chunk("MARK", {0, 1, 0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c'})
                                               .End()
                                               .Bytes();
    FPath = FDir.Write("marks.aiff", aiff);
    EditingCommands().FilesDropped({FPath});
    FMessages.clear();
    Edit(NodeLabelled(": Marker 1: Name"), {{2, "abcd"}});
    EXPECT_TRUE(FEditors.Shown.empty());
    ASSERT_EQ(FMessages.size(), 1u);
    EXPECT_NE(FMessages[0].Text.find("follows its length"), std::string::npos) << FMessages[0].Text;
    EXPECT_EQ(FileBytes(), aiff);
}

} // namespace
