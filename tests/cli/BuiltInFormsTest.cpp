// Definitions kept from an installation older than the [Forms] section: byte order detection falls back
// to the forms data/RiffDef.ini lists, in FindFileForm and in chunkwell-dump; a [Forms] section of its
// own, even one that leaves a form out, is taken as it is.
#include "ChunkBuilder.h"
#include "FileForms.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Text split at the line that opens the [Forms] section and at the next section line after it.
struct TFormsCut {
    std::string Before;
    std::string Forms; // from "[Forms]" to the next section
    std::string After;
};

TFormsCut CutForms(const std::string& text) {
    const std::size_t start = text.find("\n[Forms]");
    if (start == std::string::npos)
        return {text, "", ""};
    std::size_t end = text.find("\n[", start + 1);
    if (end == std::string::npos)
        end = text.size();
    return {text.substr(0, start + 1), text.substr(start + 1, end - start - 1), text.substr(end)};
}

// The keys of the [Forms] section text, as its lines give them (comments left out).
std::vector<std::string> FormIds(const std::string& forms) {
    std::vector<std::string> ids;
    std::istringstream lines(forms);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != ';' && line[0] != '[' && line.find('=') == 4)
            ids.push_back(line.substr(0, 4));
    return ids;
}

void ExpectSameForm(const std::optional<TFileForm>& got, const std::optional<TFileForm>& expected,
                    const std::string& id) {
    ASSERT_EQ(got.has_value(), expected.has_value()) << id;
    if (got) {
        EXPECT_EQ(got->ID, expected->ID) << id;
        EXPECT_EQ(got->BigEndian, expected->BigEndian) << id;
        EXPECT_EQ(got->OddPadding, expected->OddPadding) << id;
    }
}

TEST(BuiltInForms, AreTheOnesTheShippedDefinitionsList) {
    const std::string shipped = ReadAllText(ShippedDataPath("RiffDef.ini"));
    const TFormsCut cut = CutForms(shipped);
    const std::vector<std::string> ids = FormIds(cut.Forms);
    ASSERT_EQ(ids.size(), 8u) << cut.Forms;

    const TProfileSnapshot full = TProfileSnapshot::Parse(shipped);
    const TProfileSnapshot withoutForms = TProfileSnapshot::Parse(cut.Before + cut.After);
    ASSERT_FALSE(withoutForms.HasSection("Forms"));
    ASSERT_TRUE(withoutForms.HasSection("Containers")) << "the cut took more than the section";
    for (const std::string& id : ids) {
        ASSERT_TRUE(FindFileForm(full, id)) << id;
        ExpectSameForm(FindFileForm(withoutForms, id), FindFileForm(full, id), id);
    }
    // Keys match as in any section: letter case and trailing blanks do not matter; an ID not listed is
    // not guessed.
    for (const std::string id : {"riff", "CAT ", "form", "WAVE", "MTrk"})
        ExpectSameForm(FindFileForm(withoutForms, id), FindFileForm(full, id), id);
    EXPECT_FALSE(FindFileForm(withoutForms, "AIFF"));

    const std::optional<TFileForm> midi = FindFileForm(TProfileSnapshot(), "MThd");
    ASSERT_TRUE(midi) << "no definitions at all";
    EXPECT_EQ(FileFormText(*midi), "MThd: big-endian, unpadded");
}

TEST(BuiltInForms, AreNotUsedBesideAFormsSection) {
    for (const char* text : {"[Forms]\n", "[Forms]\nRIFF=little-endian padded\n",
                             "[Forms]\nFORM=sideways padded\n[Containers]\nFORM=IFF File\n"}) {
        const TProfileSnapshot definitions = TProfileSnapshot::Parse(text);
        EXPECT_FALSE(FindFileForm(definitions, "FORM")) << text;
        EXPECT_FALSE(FindFileForm(definitions, "MThd")) << text;
    }
}

// The detected form in chunkwell-dump's JSON, as it prints it.
std::string DetectedForm(const std::string& json) {
    const std::size_t start = json.find("\"detectedForm\":");
    if (start == std::string::npos)
        return "";
    return json.substr(start, json.find('}', start) + 1 - start);
}

TEST(BuiltInForms, DetectTheByteOrderInTheDump) {
    TTempDir dir;
    const TFormsCut cut = CutForms(ReadAllText(ShippedDataPath("RiffDef.ini")));
    ASSERT_FALSE(cut.Forms.empty());
    dir.WriteText("RiffDef.ini", cut.Before + cut.After);
    dir.WriteText("KnownChunks.ini", ReadAllText(ShippedDataPath("KnownChunks.ini")));
    const std::string rifx = dir.Write(
        "big.rifx", TChunkBuilder(true).Begin("RIFX", "WAVE").Chunk("data", {1, 2, 3}).End().Bytes());

    struct TCase {
        std::string File;
        const char* Form;
    };
    const TCase cases[] = {
        {FixturePath("sox-stereo-8k.aiff"),
         R"("detectedForm":{"id":"FORM","bigEndian":true,"padding":true})"},
        {rifx, R"("detectedForm":{"id":"RIFX","bigEndian":true,"padding":true})"},
        {FixturePath("abc2midi-two-voices.mid"),
         R"("detectedForm":{"id":"MThd","bigEndian":true,"padding":false})"},
        {FixturePath("sox-pcm16-mono-8k.wav"),
         R"("detectedForm":{"id":"RIFF","bigEndian":false,"padding":true})"},
    };
    for (const TCase& c : cases) {
        const TToolRun run = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--json", "--defs", dir.Path(), c.File});
        EXPECT_EQ(run.ExitCode, 0) << c.File << ": " << run.Err;
        EXPECT_EQ(DetectedForm(run.Out), c.Form) << c.File;
    }

    // A [Forms] section that leaves FORM out detects no form for an AIFF file.
    dir.WriteText("RiffDef.ini", cut.Before + "[Forms]\nRIFF=little-endian padded\n" + cut.After);
    const TToolRun aiff = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--json", "--defs", dir.Path(), cases[0].File});
    EXPECT_EQ(aiff.ExitCode, 0) << aiff.Err;
    EXPECT_EQ(DetectedForm(aiff.Out), "");
    EXPECT_NE(aiff.Out.find("\"chunks\":["), std::string::npos) << "the dump ran";
}

} // namespace
