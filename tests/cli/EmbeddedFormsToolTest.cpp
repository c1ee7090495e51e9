// WAVEs and an AVI of real writers held past the start of a file, as make-embedded-forms.py puts them
// inside random bytes and one after another: chunkwell-dump --find-forms lists exactly them (form IDs
// followed by anything but chained chunks are not), and chunkwell-edit --extract-form gives files that every
// decoder reads as it reads the originals.
#include "ChunkBuilder.h"
#include "Decoders.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const TTempDir& EmbeddedForms() {
    static const TTempDir dir;
    static const bool made = RunFixtureScript("make-embedded-forms.py", dir);
    EXPECT_TRUE(made);
    return dir;
}

struct TEmbeddedForm {
    std::uint64_t Offset = 0;
    std::string Wave; // the file it is a copy of: a WAVE, or an AVI
};

// The form's sub-type, as its file's bytes 8 to 11 hold it.
std::string EmbeddedSubType(const std::vector<std::uint8_t>& form) {
    return std::string(form.begin() + 8, form.begin() + 12);
}

// The chunks at the form's top level, walked by their sizes from its sub-type on.
std::size_t EmbeddedTopChunks(const std::vector<std::uint8_t>& form) {
    std::size_t chunks = 0;
    for (std::size_t at = 12; at + 8 <= form.size(); ++chunks) {
        const std::uint32_t size = LittleEndian32At(form, at + 4);
        at += 8 + size + (size % 2);
    }
    return chunks;
}

// The WAVEs make-embedded-forms.py put into Holder, in the order of their offsets.
std::vector<TEmbeddedForm> FormsHeldBy(const std::string& holder) {
    std::ifstream list(EmbeddedForms().File("out/forms.txt"));
    std::vector<TEmbeddedForm> forms;
    std::string file;
    TEmbeddedForm form;
    while (list >> file >> form.Offset >> form.Wave)
        if (file == holder)
            forms.push_back(form);
    return forms;
}

std::string HexOffsetOfForm(std::uint64_t offset) {
    std::ostringstream text;
    text << "0x" << std::uppercase << std::hex;
    text.width(8);
    text.fill('0');
    text << offset;
    return text.str();
}

// A holder of made forms (GetParam, a file the generator wrote) and the forms it holds.
class FormsHolder : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!FindProgram("python3"))
            GTEST_SKIP() << "python3 is not installed";
        Held = FormsHeldBy(GetParam());
        ASSERT_FALSE(Held.empty());
    }
    TTempDir Dir;
    std::vector<TEmbeddedForm> Held;
};

class FindFormsIn : public FormsHolder {};

TEST_P(FindFormsIn, ListsExactlyTheWavesHeld) {
    const TToolRun run =
        DumpWithShippedDefs(Dir, {"--find-forms", EmbeddedForms().File("out/" + GetParam())});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::string expected;
    for (const TEmbeddedForm& form : Held) {
        const std::vector<std::uint8_t> bytes = ReadAllBytes(EmbeddedForms().File("out/" + form.Wave));
        const std::string size = std::to_string(LittleEndian32At(bytes, 4));
        expected += HexOffsetOfForm(form.Offset);
        expected += "  RIFF " + EmbeddedSubType(bytes) + "  size " + size;
        expected += ", chunks read " + size;
        expected += ", " + std::to_string(EmbeddedTopChunks(bytes)) + " chunks\n";
    }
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
    EXPECT_EQ(listed, Held.size()) << run.Out;
    for (const TEmbeddedForm& form : Held) {
        std::string entry = "{\"offset\":" + std::to_string(form.Offset);
        entry += ",\"id\":\"RIFF\",\"subId\":\"";
        entry += EmbeddedSubType(ReadAllBytes(EmbeddedForms().File("out/" + form.Wave))) + "\"";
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
    garbage.Raw(std::vector<std::uint8_t>(5, 0x01)).Header("RIFF", 100).Raw(TextBytes("WAVE"));
    // No chunk ID: bytes outside the printable ones.
    garbage.Raw(std::vector<std::uint8_t>(100, 0xFF));
    cases.push_back({"IdThenGarbage", garbage.Bytes(), "0 forms\n"});

    TChunkBuilder cut;
    cut.Raw(std::vector<std::uint8_t>(3, 0x02)).Header("RIFF", 4 + 8 + 16 + 8 + 1000).Raw(TextBytes("WAVE"));
    cut.Chunk("fmt ", std::vector<std::uint8_t>(16, 0x11))
        .Chunk("data", std::vector<std::uint8_t>(400, 0x22));
    std::vector<std::uint8_t> cutBytes = cut.Bytes();
    cutBytes[3 + 12 + 8 + 16 + 4] = 0xE8; // data's size says 1000 (0x3E8): the file ends 600 bytes before
    cutBytes[3 + 12 + 8 + 16 + 5] = 0x03;
    cases.push_back(
        {"CutShort", cutBytes,
         "0x00000003  RIFF WAVE  size 1036, chunks read 436, 2 chunks, cut short by the file's end\n"
         "1 form\n"});

    // One chunk that runs past its form's end is as likely chance bytes as a form.
    TChunkBuilder lone;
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

namespace {

std::string DecodedPrefixMismatch(const std::string& extracted, const std::string& original) {
    if (extracted.empty() || extracted.size() > original.size())
        return "decoded " + std::to_string(extracted.size()) + " bytes of " + std::to_string(original.size());
    return original.compare(0, extracted.size(), extracted) == 0 ? "" : "the samples differ";
}

class ExtractFormFrom : public FormsHolder {};

// A WAVE whole in its holder comes out byte for byte; the one cut short by the next (overlapped.bin's
// first) comes out with the samples it still holds, which the decoders read as the original's first.
TEST_P(ExtractFormFrom, DecodersReadTheOriginalsSamples) {
    const std::vector<TNamedDecoder> decoders = InstalledDecoders();
    for (const TEmbeddedForm& form : Held) {
        const std::string original = EmbeddedForms().File("out/" + form.Wave);
        const std::string name = std::to_string(form.Offset) + "-" + form.Wave;
        const std::string out = Dir.File(name);
        const TToolRun run = EditWithShippedDefs(Dir, {EmbeddedForms().File("out/" + GetParam()),
                                                       std::to_string(form.Offset), "--extract-form", out});
        ASSERT_EQ(run.ExitCode, 0) << name << ": " << run.Err;
        const bool cut = GetParam() == "overlapped.bin" && form.Offset == 0;
        if (!cut) {
            EXPECT_EQ(ReadAllBytes(out), ReadAllBytes(original)) << name;
        }
        std::size_t decoded = 0;
        for (const TNamedDecoder& decoder : decoders) {
            if (!Opens(decoder, original))
                continue;
            const std::optional<std::string> before = decoder.Decode(Dir, original);
            const std::optional<std::string> after = decoder.Decode(Dir, out);
            ASSERT_TRUE(before && after) << decoder.Name << " on " << name;
            EXPECT_EQ(DecodedPrefixMismatch(*after, *before), "") << decoder.Name << " on " << name;
            if (!cut) {
                EXPECT_EQ(after->size(), before->size()) << decoder.Name << " on " << name;
            }
            ++decoded;
        }
        EXPECT_GE(decoded, 1U) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Holders, ExtractFormFrom,
                         ::testing::Values("image.bin", "joined.bin", "overlapped.bin"),
                         [](const auto& info) {
                             return info.param == "image.bin"    ? "Image"
                                    : info.param == "joined.bin" ? "Joined"
                                                                 : "Overlapped";
                         });

TEST(ExtractForm, RefusesWithNothingWritten) {
    if (!FindProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const TTempDir dir;
    const std::string image = EmbeddedForms().File("out/image.bin");
    const std::uint64_t held = FormsHeldBy("image.bin").front().Offset;
    const std::string folder = dir.File("a-folder");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir.File("a-fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct TRefusalCase {
        std::string Offset;
        std::string Out;
        std::string Message;
    };
    const std::vector<TRefusalCase> cases = {
        {std::to_string(held + 1), dir.File("none.wav"), "no form of [Forms] whose chunks chain starts at "},
        {"0", dir.File("start.wav"), "no form of [Forms] whose chunks chain starts at 0x00000000"},
        {std::to_string(held), folder, "was not written: it is a folder"},
        {std::to_string(held), fifo, "was not written: it is not a regular file"},
    };
    for (const TRefusalCase& refusal : cases) {
        const TToolRun run = EditWithShippedDefs(dir, {image, refusal.Offset, "--extract-form", refusal.Out});
        EXPECT_EQ(run.ExitCode, 1) << refusal.Offset;
        EXPECT_NE(run.Err.find(refusal.Message), std::string::npos) << run.Err;
        // The folder and the FIFO stay as they were; no file takes the name of a refused OUT.
        EXPECT_EQ(std::filesystem::is_directory(refusal.Out), refusal.Out == folder) << refusal.Out;
        EXPECT_EQ(std::filesystem::is_fifo(refusal.Out), refusal.Out == fifo) << refusal.Out;
        EXPECT_EQ(std::filesystem::exists(refusal.Out), refusal.Out == folder || refusal.Out == fifo)
            << refusal.Out;
    }
}

} // namespace

namespace {

// The lines --check gives of the forms in Holder: the forms after the first, or the forms of a holder
// that starts with none.
std::vector<std::string> FormPlaceLines(const std::string& holder) {
    const std::vector<TEmbeddedForm> held = FormsHeldBy(holder);
    std::vector<std::string> lines;
    if (held.front().Offset != 0) {
        std::string offsets;
        for (const TEmbeddedForm& form : held)
            offsets += (offsets.empty() ? "" : ", ") + HexOffsetOfForm(form.Offset);
        std::string line = "0x00000000: [RIFF] no form at the start; forms found at ";
        line += offsets;
        lines.push_back(line + "\n");
        return lines;
    }
    for (std::size_t i = 1; i < held.size(); ++i) {
        std::string line = HexOffsetOfForm(held[i].Offset);
        line += ": [RIFF] another RIFF form starts at ";
        line += HexOffsetOfForm(held[i].Offset);
        lines.push_back(line + " after the main form\n");
    }
    return lines;
}

TEST(CheckFormPlaces, TellsTheFormsTheMainFormLeaves) {
    if (!FindProgram("python3"))
        GTEST_SKIP() << "python3 is not installed";
    const TTempDir dir;
    for (const std::string holder : {"image.bin", "joined.bin"}) {
        const std::string path = EmbeddedForms().File("out/" + holder);
        const TToolRun lenient = DumpWithShippedDefs(dir, {"--check", path});
        EXPECT_EQ(lenient.ExitCode, 3) << holder;
        const TToolRun strict = DumpWithShippedDefs(dir, {"--strict", "--check", path});
        for (const std::string& line : FormPlaceLines(holder)) {
            EXPECT_NE(lenient.Out.find(line), std::string::npos) << holder << ": " << line << lenient.Out;
            EXPECT_EQ(strict.Out.find(line), std::string::npos) << holder << ": " << strict.Out;
        }
        EXPECT_EQ(strict.Out.find("form starts at"), std::string::npos) << strict.Out;
        EXPECT_EQ(strict.Out.find("no form at the start"), std::string::npos) << strict.Out;
    }
    // A WAVE alone is told of neither, nor is the RIFF AVIX form an OpenDML AVI goes on in.
    const TToolRun alone = DumpWithShippedDefs(dir, {"--check", EmbeddedForms().File("out/wave.wav")});
    EXPECT_EQ(alone.Out.find("form starts at"), std::string::npos) << alone.Out;
    TChunkBuilder openDml;
    openDml.Begin("RIFF", "AVI ").Begin("LIST", "movi").Chunk("00dc", {1, 2, 3, 4}).End().End();
    openDml.Begin("RIFF", "AVIX").Begin("LIST", "movi").Chunk("00dc", {5, 6, 7, 8}).End().End();
    const TToolRun avix = DumpWithShippedDefs(dir, {"--check", dir.Write("opendml.avi", openDml.Bytes())});
    EXPECT_EQ(avix.Out.find("form starts at"), std::string::npos) << avix.Out;
}

// The check looks through the first 64 MiB after the main form; --find-forms through the whole file.
TEST(CheckFormPlaces, LooksThroughTheFirst64MiBAfterTheMainForm) {
    const TTempDir dir;
    TChunkBuilder wave;
    wave.Begin("RIFF", "WAVE").Chunk("fmt ", {1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0});
    wave.Chunk("data", std::vector<std::uint8_t>(64, 0x05)).End();
    const std::vector<std::uint8_t> form = wave.Bytes();
    for (const std::uint64_t gap : {std::uint64_t{1024}, std::uint64_t{65} * 1024 * 1024}) {
        SCOPED_TRACE(gap);
        const std::string path = dir.Write("far.bin", form);
        // The gap a hole of the file, so that the test writes 65 MiB of nothing.
        {
            std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
            out.seekp(static_cast<std::streamoff>(form.size() + gap));
            out.write(reinterpret_cast<const char*>(form.data()), static_cast<std::streamsize>(form.size()));
        }
        const bool near = gap < 64 * 1024 * 1024;
        const TToolRun check = DumpWithShippedDefs(dir, {"--check", path});
        EXPECT_EQ(check.Out.find("another RIFF form starts at") != std::string::npos, near) << check.Out;
        const TToolRun find = DumpWithShippedDefs(dir, {"--find-forms", path});
        EXPECT_NE(find.Out.find("2 forms"), std::string::npos) << find.Out;
    }
}

} // namespace
