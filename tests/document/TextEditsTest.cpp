// A new text for a decoded text field: written over a fixed-width field, or taking the room it needs at
// the end of its chunk with every size around it following, the new file compared with one built by hand.
#include "TextEdits.h"
#include "ChunkBuilder.h"
#include "KsFile.h"
#include "TempDir.h"
#include "TestData.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::uint8_t> TextEditBytes(const std::string& text, bool zero) {
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (zero)
        bytes.push_back(0);
    return bytes;
}

// A bext whose Description is Description and whose other 346 bytes are zeros.
std::vector<std::uint8_t> TextEditBext(const std::string& description) {
    std::vector<std::uint8_t> bytes(description.begin(), description.end());
    bytes.resize(602, 0);
    return bytes;
}

// A WAVE with a bext, an INFO list (a title and an odd software name), an iXML and samples.
std::vector<std::uint8_t> TextEditWave(const std::string& title, const std::string& software,
                                       const std::string& ixml, const std::string& description) {
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0})
        .Chunk("bext", TextEditBext(description))
        .Begin("LIST", "INFO")
        .Chunk("INAM", TextEditBytes(title, true))
        .Chunk("ISFT", TextEditBytes(software, true))
        .End()
        .Chunk("iXML", TextEditBytes(ixml, false))
        .Chunk("data", {1, 2, 3, 4, 5, 6, 7, 8})
        .End()
        .Bytes();
}

class TextEditsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy_file(ShippedDataPath("RiffDef.ini"), FDir.File("RiffDef.ini"));
        std::filesystem::copy_file(ShippedDataPath("KnownChunks.ini"), FDir.File("KnownChunks.ini"));
    }
    void Open(const std::vector<std::uint8_t>& bytes, bool bigEndian = false) {
        FPath = FDir.Write("edited.wav", bytes);
        FDocument.SetScanOptions({bigEndian, true, true});
        FDocument.Scan(FPath);
        FDocument.DecodeAllFields(bigEndian);
    }
    // The first text field of the chunk with ID, and that chunk.
    std::pair<std::size_t, const TChunkInfo*> TextField(const char* id) {
        const TChunkList& chunks = FDocument.Chunks();
        for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
            if (std::string(chunks[chunk].ID, 4) != id)
                continue;
            const TFieldSpan span = FDocument.FieldsOf(chunk);
            for (std::uint32_t i = span.First; i < span.First + span.Count; ++i)
                if (FDocument.FieldDecoder().TextOf(FDocument.ChunkInfos[i]))
                    return {chunk, &FDocument.ChunkInfos[i]};
        }
        ADD_FAILURE() << "no text field in " << id;
        return {0, nullptr};
    }
    // The plan of Text for the first text field of the chunk with ID, to the chunk's end.
    TStructurePlan Plan(const char* id, const std::string& text) {
        const auto [chunk, info] = TextField(id);
        return info ? PlanTextEdit(FDocument, chunk, *info, text) : TStructurePlan{};
    }
    // Why the first text field of the chunk with ID takes no Text, planned as the field's width has it.
    std::string Refusal(const char* id, const std::string& text) {
        const auto [chunk, info] = TextField(id);
        if (!info)
            return {};
        if (IsFixedWidthText(FDocument, *info)) {
            const TFixedTextPlan fixed = PlanFixedText(FDocument, *info, text);
            return fixed.Change ? "" : fixed.Refusal;
        }
        const TStructurePlan plan = PlanTextEdit(FDocument, chunk, *info, text);
        return plan.Edit ? "" : plan.Refusal;
    }

    TTempDir FDir;
    std::string FPath;
    TChunkDocument FDocument{FDir.Path() + "/"};
};

TEST_F(TextEditsTest, TextToTheChunkEndResizesTheChunkAndItsContainersAndKeepsItsZero) {
    const std::vector<std::uint8_t> original = TextEditWave("Title", "Lavf60", "<a/>", "");
    struct TCase {
        const char* Id;
        std::string Text;
        std::vector<std::uint8_t> Expected;
    };
    const TCase cases[] = {
        {"INAM", "A much longer title", TextEditWave("A much longer title", "Lavf60", "<a/>", "")},
        {"INAM", "Hi", TextEditWave("Hi", "Lavf60", "<a/>", "")},
        {"INAM", "", TextEditWave("", "Lavf60", "<a/>", "")},
        {"ISFT", "Lavf", TextEditWave("Title", "Lavf", "<a/>", "")},
        {"ISFT", "Caf\xC3\xA9 \xC3\xA0 la carte", TextEditWave("Title", "Caf\xE9 \xE0 la carte", "<a/>", "")},
        // iXML held no zero, and gets none; its text is UTF-8 as typed.
        {"iXML", "<b>\xE6\x97\xA5</b>", TextEditWave("Title", "Lavf60", "<b>\xE6\x97\xA5</b>", "")},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(std::string(test.Id) + " = '" + test.Text + "'");
        Open(original);
        const TStructurePlan plan = Plan(test.Id, test.Text);
        ASSERT_TRUE(plan.Edit) << plan.Refusal;
        EXPECT_EQ(WriteStructureEdit(FDocument, *plan.Edit, "", {}).Outcome, TSpliceOutcome::Written);
        EXPECT_EQ(ReadAllBytes(FPath), test.Expected);
    }
}

TEST_F(TextEditsTest, ALongerTextThanTheDecodingKeepsEndsAsTheFileSaysAfterIt) {
    const std::string kept(70000, 'x');
    for (const bool zero : {false, true}) {
        SCOPED_TRACE(zero ? "a zero after the text" : "no zero");
        Open(TChunkBuilder().Begin("RIFF", "WAVE").Chunk("iXML", TextEditBytes(kept, zero)).End().Bytes());
        const TStructurePlan plan = Plan("iXML", "<short/>");
        ASSERT_TRUE(plan.Edit) << plan.Refusal;
        EXPECT_EQ(WriteStructureEdit(FDocument, *plan.Edit, "", {}).Outcome, TSpliceOutcome::Written);
        EXPECT_EQ(ReadAllBytes(FPath), TChunkBuilder()
                                           .Begin("RIFF", "WAVE")
                                           .Chunk("iXML", TextEditBytes("<short/>", zero))
                                           .End()
                                           .Bytes());
    }
}

// In place: the field's 256 bytes as the file holds them give way to the text and zeros, and no change of
// structure is planned for it.
TEST_F(TextEditsTest, FixedWidthTextIsWrittenOverItsFieldPaddedWithZeros) {
    const std::vector<std::uint8_t> original =
        TextEditWave("Title", "Lavf60", "<a/>", "An old and long description");
    Open(original);
    const auto [chunk, info] = TextField("bext");
    ASSERT_TRUE(info);
    ASSERT_TRUE(IsFixedWidthText(FDocument, *info));
    const TFixedTextPlan plan = PlanFixedText(FDocument, *info, "New");
    ASSERT_TRUE(plan.Change) << plan.Refusal;
    EXPECT_EQ(plan.Change->Offset, info->Offset);
    EXPECT_EQ(plan.Change->Expected,
              std::vector<std::uint8_t>(original.begin() + static_cast<std::ptrdiff_t>(info->Offset),
                                        original.begin() + static_cast<std::ptrdiff_t>(info->Offset) + 256));
    ASSERT_EQ(FDocument.ChunkReader->WriteChange(*plan.Change), TReplaceResult::Replaced);
    EXPECT_EQ(ReadAllBytes(FPath), TextEditWave("Title", "Lavf60", "<a/>", "New"));
    const TStructurePlan resized = PlanTextEdit(FDocument, chunk, *info, "New");
    EXPECT_FALSE(resized.Edit);
    EXPECT_NE(resized.Refusal.find("fixed width"), std::string::npos) << resized.Refusal;
}

TEST_F(TextEditsTest, RefusedTextsChangeNothing) {
    const std::vector<std::uint8_t> original = TextEditWave("Title", "Lavf60", "<a/>", "");
    struct TCase {
        const char* Id;
        std::string Text;
        const char* Reason;
    };
    const TCase cases[] = {
        {"bext", std::string(257, 'x'), "more than the 256 bytes"},
        {"INAM", "\xE6\x97\xA5\xE6\x9C\xAC", "beyond Latin-1"},
        {"bext", "\xE2\x82\xAC", "beyond Latin-1"},
        {"iXML", "\xC3(", "not valid UTF-8"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Id);
        Open(original);
        const std::string refusal = Refusal(test.Id, test.Text);
        EXPECT_NE(refusal.find(test.Reason), std::string::npos) << refusal;
        EXPECT_EQ(ReadAllBytes(FPath), original);
    }
}

TEST_F(TextEditsTest, ATextAfterItsCountIsRefused) {
    // An AIFF marker named "abc": its count, ID, position, and the name after its length byte.
    const std::vector<std::uint8_t> aiff = TChunkBuilder(true)
                                               .Begin("FORM", "AIFF")
                                               .Chunk("MARK", {0, 1, 0, 1, 0, 0, 0, 0, 3, 'a', 'b', 'c'})
                                               .End()
                                               .Bytes();
    Open(aiff, true);
    const TStructurePlan plan = Plan("MARK", "abcd");
    EXPECT_FALSE(plan.Edit);
    EXPECT_NE(plan.Refusal.find("follows its length"), std::string::npos) << plan.Refusal;
    EXPECT_EQ(ReadAllBytes(FPath), aiff);
}

} // namespace
