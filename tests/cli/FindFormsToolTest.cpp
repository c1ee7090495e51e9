// chunkwell-dump --find-forms on WAVEs of real writers held past the start of a file, as
// make-embedded-forms.py puts them inside random bytes and one after another: exactly they are listed.
// Form IDs followed by anything but chained chunks are not.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Checks the forms that chunkwell-dump --find-forms lists against a list the fixture script leaves
// beside its files. The script runs on the first call of EmbeddedForms, and later calls share its
// folder. FormsHeldBy reads the rows of one holder from out/forms.txt, SetUp keeps them in Held,
// and the two parameterized tests build the expected text and JSON from them. The last test needs
// no script: it builds small byte sequences with TChunkBuilder and compares the whole listing.
const TTempDir& EmbeddedForms() {
    static const TTempDir dir;
    // Initialized once, after dir, which the script writes into. A failed run is not repeated, but
    // the EXPECT below reports it at each call.
    static const bool made = RunFixtureScript("make-embedded-forms.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

struct TEmbeddedForm {
    std::uint64_t Offset = 0;
    std::string Wave; // the file it is a copy of
};

// The WAVEs make-embedded-forms.py put into Holder, in the order of their offsets.
std::vector<TEmbeddedForm> FormsHeldBy(const std::string& holder) {
    std::ifstream list(EmbeddedForms().File("out/forms.txt"));
    std::vector<TEmbeddedForm> forms;
    std::string file;
    TEmbeddedForm form;
    // A row is holder, offset, source file. Reading stops at the first row that doesn't parse, and
    // an unreadable list gives no forms, which SetUp turns into a failure.
    while (list >> file >> form.Offset >> form.Wave)
        if (file == holder)
            forms.push_back(form);
    return forms;
}

std::string HexOffsetOfForm(std::uint64_t offset) {
    std::ostringstream text;
    text << "0x" << std::uppercase << std::hex;
    // The width holds for the next output only, so it is set after "0x" is out: 3 becomes
    // 0x00000003. A longer offset is not cut.
    text.width(8);
    text.fill('0');
    text << offset;
    return text.str();
}

class FindFormsIn : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!FindProgram("python3"))
            GTEST_SKIP() << "python3 is not installed";
        Held = FormsHeldBy(GetParam());
        // Without forms the loops over Held would check nothing. A fatal failure here keeps the
        // test body from running.
        ASSERT_FALSE(Held.empty());
    }
    TTempDir Dir;
    std::vector<TEmbeddedForm> Held;
};

TEST_P(FindFormsIn, ListsExactlyTheWavesHeld) {
    const TToolRun run =
        DumpWithShippedDefs(Dir, {"--find-forms", EmbeddedForms().File("out/" + GetParam())});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string expected;
    for (const TEmbeddedForm& form : Held) {
        // The RIFF size at byte 4 leaves out the 8 header bytes. Each form is whole, so "chunks
        // read" must equal it.
        const std::string size =
            std::to_string(LittleEndian32At(ReadAllBytes(EmbeddedForms().File("out/" + form.Wave)), 4));
        expected += HexOffsetOfForm(form.Offset);
        expected += "  RIFF WAVE  size " + size;
        expected += ", chunks read " + size;
        expected += form.Wave == "ffmpeg.wav" ? ", 3 chunks\n" : ", 2 chunks\n";
    }
    // The plural is fixed, so a holder must hold at least two forms; a single one is listed as "1
    // form".
    expected += std::to_string(Held.size()) + " forms\n";
    EXPECT_EQ(run.Out, expected);
}

TEST_P(FindFormsIn, JsonListsEachOffset) {
    const TToolRun run =
        DumpWithShippedDefs(Dir, {"--find-forms", "--json", EmbeddedForms().File("out/" + GetParam())});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::size_t listed = 0;
    for (std::size_t at = run.Out.find("\"offset\":"); at != std::string::npos;
         at = run.Out.find("\"offset\":", at + 1))
        ++listed;
    // The equal count rules out extra entries, and the loop below rules out wrong ones.
    EXPECT_EQ(listed, Held.size()) << run.Out;
    for (const TEmbeddedForm& form : Held) {
        std::string entry = "{\"offset\":" + std::to_string(form.Offset);
        entry += ",\"id\":\"RIFF\",\"subId\":\"WAVE\"";
        EXPECT_NE(run.Out.find(entry), std::string::npos) << entry << '\n' << run.Out;
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, FindFormsIn, ::testing::Values("image.bin", "joined.bin"),
                         [](const auto& info) { return info.param == "image.bin" ? "Image" : "Joined"; });

struct TFindFormsCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::string Listing;
};

std::vector<TFindFormsCase> FindFormsCases() {
    std::vector<TFindFormsCase> cases;
    TChunkBuilder garbage;
    // The form claims 100 bytes, and they are there, but no chunk header can be read after WAVE.
    garbage.Raw(std::vector<std::uint8_t>(5, 0x01)).Header("RIFF", 100).Raw(TextBytes("WAVE"));
    // No chunk ID: bytes outside the printable ones.
    garbage.Raw(std::vector<std::uint8_t>(100, 0xFF));
    cases.push_back({"IdThenGarbage", garbage.Bytes(), "0 forms\n"});

    TChunkBuilder cut;
    cut.Raw(std::vector<std::uint8_t>(3, 0x02)).Header("RIFF", 4 + 8 + 16 + 8 + 1000).Raw(TextBytes("WAVE"));
    cut.Chunk("fmt ", std::vector<std::uint8_t>(16, 0x11))
        .Chunk("data", std::vector<std::uint8_t>(400, 0x22));
    std::vector<std::uint8_t> cutBytes = cut.Bytes();
    // The data header is at 3 + 12 + 24 = 39, its size at 43. What is left to read is 4 + 24 + 8 +
    // 400 = 436 of 1036 bytes.
    cutBytes[3 + 12 + 8 + 16 + 4] = 0xE8; // data's size says 1000 (0x3E8): the file ends 600 bytes before
    cutBytes[3 + 12 + 8 + 16 + 5] = 0x03;
    cases.push_back(
        {"CutShort", cutBytes,
         "0x00000003  RIFF WAVE  size 1036, chunks read 436, 2 chunks, cut short by the file's end\n"
         "1 form\n"});

    // One chunk that runs past its form's end is as likely chance bytes as a form.
    TChunkBuilder lone;
    // The form's size is 2012. The file does hold all 3000 data bytes, so the chunk passes the
    // form's end but not the file's.
    lone.Raw(std::vector<std::uint8_t>(7, 0x03)).Header("RIFF", 4 + 8 + 2000).Raw(TextBytes("WAVE"));
    lone.Header("data", 3000).Raw(std::vector<std::uint8_t>(3000, 0x33));
    cases.push_back({"OneChunkPastItsForm", lone.Bytes(), "0 forms\n"});
    return cases;
}

TEST(FindForms, ListsOnlyChainedChunks) {
    const TTempDir dir;
    for (const TFindFormsCase& testCase : FindFormsCases()) {
        const std::string path = dir.Write(std::string(testCase.Name) + ".bin", testCase.Bytes);
        const TToolRun run = DumpWithShippedDefs(dir, {"--find-forms", path});
        EXPECT_EQ(run.ExitCode, 0) << testCase.Name << ": " << run.Err;
        EXPECT_EQ(run.Out, testCase.Listing) << testCase.Name;
    }
}

} // namespace
