// chunkwell-dump --check on what a form needs: mutants of clean files that decoders refuse (a damaged
// form, fmt or data ID, a file cut to nothing, a fmt chunk too short for its format tag, a missing COMM)
// each get their line, the clean files of tests/data and samples/ none, --strict reports as before, and
// a form of the user's own is judged by a [Needs] line added to RiffDef.ini.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

// The kinds of problem that tell what a form needs, as the JSON names them.
constexpr const char* NEED_KIND_NAMES[] = {"form-needs-chunk", "form-needs-size", "form-needs-order",
                                           "damaged-form-id", "empty-file"};

// The kinds above that a --check --json output holds.
std::vector<std::string> NeedKindsIn(const std::string& json) {
    // Each kind is listed once however many problems carry it, so a size of 1 means one kind, not
    // one problem.
    std::vector<std::string> found;
    for (const char* kind : NEED_KIND_NAMES) {
        // The closing quote is part of the search, so a kind whose name merely begins with this
        // one doesn't match.
        std::string quoted = "\"kind\":\"";
        quoted.append(kind).append("\"");
        if (json.find(quoted) != std::string::npos)
            found.emplace_back(kind);
    }
    return found;
}

// Finds Line only as a whole line. The break put before the text lets its first line match too,
// and the break after Line keeps a longer line from matching; a last line without a break is not
// found.
bool HasLine(const std::string& text, const std::string& line) {
    std::string withBreaks = "\n";
    withBreaks.append(text);
    std::string wanted = "\n";
    wanted.append(line).append("\n");
    return withBreaks.find(wanted) != std::string::npos;
}

// Overwrites the first occurrence of From in place. To should be as long as From, so that the
// chunk sizes and offsets around it stay right. The ASSERT leaves only this function, so a caller
// goes on with unchanged bytes when From is absent.
void ReplaceNeedId(std::vector<std::uint8_t>& bytes, const std::string& from, const std::string& to) {
    const auto at = std::search(bytes.begin(), bytes.end(), from.begin(), from.end());
    ASSERT_NE(at, bytes.end()) << from;
    std::copy(to.begin(), to.end(), at);
}

// Writes little-endian, low byte first. On a 32-bit chunk size it changes the low half only, which
// is enough for the fmt chunk here, as its upper half is zero.
void PutNeedU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// sox's mono WAVE: RIFF, fmt at 12 (16 bytes, its tag at 20), data at 36 (800 bytes) to the end.
constexpr char NEEDS_WAVE[] = "sox-pcm16-mono-8k.wav";
constexpr std::size_t NEEDS_WAVE_FMT_AT = 12;
constexpr std::size_t NEEDS_WAVE_DATA_AT = 36;

// The same WAVE with its data chunk before its fmt chunk.
void PutFmtAfterData(std::vector<std::uint8_t>& bytes) {
    // The rotation brings data to 12 and puts fmt behind it. Data takes 8 + 800 = 808 bytes, so
    // fmt lands at 820, the 0x00000334 that the FmtAfterData mutant expects.
    const auto fmtAt = bytes.begin() + NEEDS_WAVE_FMT_AT;
    std::rotate(fmtAt, bytes.begin() + NEEDS_WAVE_DATA_AT, bytes.end());
}

// A soundfont as small as its three lists allow.
std::vector<std::uint8_t> SmallSoundfont() {
    TChunkBuilder b;
    b.Begin("RIFF", "sfbk").Begin("LIST", "INFO").Chunk("ifil", {2, 0, 1, 0}).End();
    b.Begin("LIST", "sdta").Chunk("smpl", Zeros(8)).End();
    // The last two End calls close pdta and then the RIFF form, before the bytes are taken.
    return b.Begin("LIST", "pdta").Chunk("phdr", Zeros(38)).End().End().Bytes();
}

// Bytes is a function, not a vector, because the list of mutants is built while gtest sets up its
// parameters. The fixture is then read, and a failed ASSERT reported, inside the test that uses
// it.
struct TNeedMutant {
    const char* Name;
    std::function<std::vector<std::uint8_t>()> Bytes;
    const char* Line; // the line --check adds for it
};

// The lambda reads the fixture afresh on each call, so mutants never see each other's changes. It
// captures the pointer Fixture, not the text, so the name must outlive it, as a literal or
// NEEDS_WAVE does.
std::function<std::vector<std::uint8_t>()> Mutated(const char* fixture,
                                                   std::function<void(std::vector<std::uint8_t>&)> mutate) {
    return [fixture, mutate] {
        std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath(fixture));
        mutate(bytes);
        return bytes;
    };
}

std::function<std::vector<std::uint8_t>()> WithId(const char* fixture, std::string from, std::string to) {
    return Mutated(fixture, [from, to](std::vector<std::uint8_t>& bytes) { ReplaceNeedId(bytes, from, to); });
}

// The tag is at 12 + 8 = 20. The fmt chunk keeps its 16 bytes, so a tag that needs more makes the
// chunk too short.
std::function<std::vector<std::uint8_t>()> WithFmtTag(std::uint16_t tag) {
    return Mutated(NEEDS_WAVE, [tag](std::vector<std::uint8_t>& bytes) { PutNeedU16(bytes, 20, tag); });
}

std::vector<TNeedMutant> NeedMutants() {
    using namespace std::string_literals;
    // The s suffix on the ID with a zero byte keeps all four characters; as a plain literal it
    // would end after RI, and the replacement would change nothing. The expected line shows the
    // unprintable byte as an underscore.
    return {
        {"RiffInLowerCase", WithId(NEEDS_WAVE, "RIFF", "RIFf"),
         "0x00000000: [RIFf] starts with RIFf: a damaged RIFF?"},
        {"RiffOneLetterOff", WithId(NEEDS_WAVE, "RIFF", "RIFE"),
         "0x00000000: [RIFE] starts with RIFE: a damaged RIFF?"},
        {"RiffWithAZeroByte", WithId(NEEDS_WAVE, "RIFF", "RI\0F"s),
         "0x00000000: [RI_F] starts with RI_F: a damaged RIFF?"},
        {"FormOneLetterOff", WithId("sox-stereo-8k.aiff", "FORM", "FORN"),
         "0x00000000: [FORN] starts with FORN: a damaged FORM?"},
        {"MidiHeaderOneLetterOff", WithId("abc2midi-two-voices.mid", "MThd", "MThD"),
         "0x00000000: [MThD] starts with MThD: a damaged MThd?"},
        {"FmtIdDamaged", WithId(NEEDS_WAVE, "fmt ", "fmu "),
         "0x00000000: [RIFF] the WAVE form needs [fmt ] and has none"},
        {"FmtIdUnprintable", WithId(NEEDS_WAVE, "fmt ", "fm\x01 "),
         "0x00000000: [RIFF] the WAVE form needs [fmt ] and has none"},
        {"DataIdDamaged", WithId(NEEDS_WAVE, "data", "daTa"),
         "0x00000000: [RIFF] the WAVE form needs [data] and has none"},
        {"CutToNothing", Mutated(NEEDS_WAVE, [](std::vector<std::uint8_t>& bytes) { bytes.clear(); }),
         "0x00000000: [] the file is empty"},
        {"FmtOf15Bytes",
         Mutated(NEEDS_WAVE,
                 [](std::vector<std::uint8_t>& bytes) { PutNeedU16(bytes, NEEDS_WAVE_FMT_AT + 4, 15); }),
         "0x0000000C: [fmt ] size 15 is below the 16 bytes the WAVE form needs"},
        {"AdpcmFmtWithoutCbSize", WithFmtTag(2),
         "0x0000000C: [fmt ] size 16 is below the 18 bytes format tag 0x0002 needs"},
        {"ExtensibleFmtWithoutExtension", WithFmtTag(0xFFFE),
         "0x0000000C: [fmt ] size 16 is below the 40 bytes format tag 0xFFFE needs"},
        {"FmtAfterData", Mutated(NEEDS_WAVE, PutFmtAfterData),
         "0x00000334: [fmt ] comes after [data], and the WAVE form needs it before"},
        {"AiffWithoutComm", WithId("sox-stereo-8k.aiff", "COMM", "COMn"),
         "0x00000000: [FORM] the AIFF form needs [COMM] and has none"},
        {"AiffWithoutSsnd", WithId("sox-stereo-8k.aiff", "SSND", "SSNd"),
         "0x00000000: [FORM] the AIFF form needs [SSND] and has none"},
        {"AifcWithoutComm", WithId("sox-mono-8k.aifc", "COMM", "CMM "),
         "0x00000000: [FORM] the AIFC form needs [COMM] and has none"},
        {"AviWithoutAvih", WithId("ffmpeg-mjpeg-pcm.avi", "avih", "avix"),
         "0x00000000: [RIFF] the AVI form needs [hdrl]/[avih] and has none"},
        {"AviWithoutMovi", WithId("ffmpeg-mjpeg-pcm.avi", "movi", "movl"),
         "0x00000000: [RIFF] the AVI form needs [movi] and has none"},
        {"WebpWithoutImage", WithId("img2webp-anim-8x6.webp", "VP8X", "VP8Z"),
         "0x00000000: [RIFF] the WEBP form needs [VP8 ], [VP8L] or [VP8X] and has none"},
        {"SoundfontWithoutPdta",
         [] {
             std::vector<std::uint8_t> bytes = SmallSoundfont();
             // The new list type has the old one's length, so the sizes stay right and the missing
             // pdta is the only need broken.
             ReplaceNeedId(bytes, "pdta", "pdtb");
             return bytes;
         },
         "0x00000000: [RIFF] the sfbk form needs [pdta] and has none"},
    };
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of TNeedMutant.
// Without it a failure would show the struct as raw bytes.
void PrintTo(const TNeedMutant& mutant, std::ostream* out) {
    *out << mutant.Name;
}

// The plain TESTs below bear the same suite name but don't use this fixture. gtest registers the
// parameterized tests as Mutants/NeedMutantCheck, so the two don't clash.
class NeedMutantCheck : public ::testing::TestWithParam<TNeedMutant> {};

TEST_P(NeedMutantCheck, GetsItsLineAndTheStrictReadingNone) {
    const TNeedMutant& mutant = GetParam();
    TTempDir dir;
    const std::string path = dir.Write("mutant.bin", mutant.Bytes());
    const TToolRun run = DumpWithShippedDefs(dir, {"--check", path});
    // Exit code 3 tells that problems were found.
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_TRUE(HasLine(run.Out, mutant.Line)) << run.Out;
    const TToolRun json = DumpWithShippedDefs(dir, {"--check", "--json", path});
    // One damage must give one kind only: a damaged form ID, for example, must not also be told as
    // a form that lacks its chunks.
    EXPECT_EQ(NeedKindsIn(json.Out).size(), 1u) << json.Out;
    const TToolRun strict = DumpWithShippedDefs(dir, {"--strict", "--check", "--json", path});
    // Only the kinds of NEED_KIND_NAMES are looked for, so other problems in the strict output
    // don't fail the test.
    EXPECT_TRUE(NeedKindsIn(strict.Out).empty()) << strict.Out;
}

// The mutant's Name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Mutants, NeedMutantCheck, ::testing::ValuesIn(NeedMutants()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(NeedMutantCheck, JsonNamesTheKindAndTheBytesNeeded) {
    TTempDir dir;
    std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath(NEEDS_WAVE));
    // An odd size is followed by a pad byte: 12 + 8 + 15 + 1 = 36, so data is still found where it
    // was and only the fmt size is at fault.
    PutNeedU16(bytes, NEEDS_WAVE_FMT_AT + 4, 15);
    const TToolRun run = DumpWithShippedDefs(dir, {"--check", "--json", dir.Write("fmt15.wav", bytes)});
    // The object is compared as text, so the order of its keys and the lack of spaces count. The
    // offset is decimal here, while the plain report gives 0x0000000C.
    EXPECT_NE(
        run.Out.find("{\"offset\":12,\"id\":\"fmt \",\"kind\":\"form-needs-size\",\"text\":\"size 15 is "
                     "below the 16 bytes the WAVE form needs\",\"found\":15,\"chunk\":1}"),
        std::string::npos)
        << run.Out;
}

// Every file in Folder.
std::vector<std::string> NeedsFilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> paths;
    // Subfolders are not entered. The order of directory_iterator is unspecified, hence the sort,
    // which keeps failures in the same order from run to run.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

TEST(NeedMutantCheck, CleanFilesGetNoNewProblem) {
    TTempDir dir;
    std::vector<std::string> paths = NeedsFilesIn(FixtureDir());
    // The first parent_path drops the file name, the second the folder of the definitions; samples
    // is that folder's sibling.
    const std::vector<std::string> samples = NeedsFilesIn(
        std::filesystem::path(ShippedDataPath("RiffDef.ini")).parent_path().parent_path() / "samples");
    ASSERT_FALSE(samples.empty());
    paths.insert(paths.end(), samples.begin(), samples.end());
    // Must stay the last path added, because the check after the loop takes it as paths.back().
    paths.push_back(dir.Write("small.sf2", SmallSoundfont()));
    for (const std::string& path : paths) {
        const TToolRun run = DumpWithShippedDefs(dir, {"--check", "--json", path});
        // A fixture may have problems of other kinds, so 3 is accepted as well as 0; any other
        // code means the check itself did not work.
        EXPECT_TRUE(run.ExitCode == 0 || run.ExitCode == 3) << path;
        EXPECT_TRUE(NeedKindsIn(run.Out).empty()) << path << "\n" << run.Out;
    }
    // The small soundfont must be free of every kind of problem, not just of those about needs, or
    // the pdta mutant would not start from a clean file.
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", paths.back()}).Out, "No problems found.\n");
}

// A WAVE a writer makes, and the fmt chunk it writes: its size and format tag.
struct TNeedsWriterCase {
    const char* Name;
    const char* Program;
    std::vector<std::string> Args; // "OUT" stands for the file it writes, "IN" for a sox-made tone
    // The size and tag are checked against the written file before the tool runs, so a writer that
    // changes its habits shows up as that and not as a fault of the check.
    std::uint32_t FmtSize;
    std::uint16_t FormatTag;
};

// What real writers put in the fmt chunk of float, A-law, mu-law and compressed audio: libsndfile and
// GStreamer's wavenc write float and mu-law with 16 bytes, without cbSize, and decoders read them.
TEST(NeedMutantCheck, FmtChunksOfRealWritersGetNoNewProblem) {
    TTempDir dir;
    const std::vector<TNeedsWriterCase> cases = {
        {"sox float",
         "sox",
         {"-n", "-e", "floating-point", "-b", "32", "-r", "8000", "OUT", "synth", "0.01", "sine", "440"},
         18,
         3},
        {"sox ima-adpcm",
         "sox",
         {"-n", "-e", "ima-adpcm", "-r", "8000", "OUT", "synth", "0.01", "sine", "440"},
         20,
         0x11},
        {"sox gsm",
         "sox",
         {"-n", "-e", "gsm", "-r", "8000", "OUT", "synth", "0.01", "sine", "440"},
         20,
         0x31},
        {"ffmpeg float",
         "ffmpeg",
         {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=d=0.01", "-c:a", "pcm_f32le", "OUT"},
         40,
         0xFFFE},
        {"ffmpeg mu-law",
         "ffmpeg",
         {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=d=0.01", "-c:a", "pcm_mulaw", "OUT"},
         18,
         7},
        {"ffmpeg ms-adpcm",
         "ffmpeg",
         {"-v", "error", "-nostdin", "-f", "lavfi", "-i", "sine=d=0.01", "-c:a", "adpcm_ms", "OUT"},
         50,
         2},
        {"libsndfile float", "sndfile-convert", {"-float32", "IN", "OUT"}, 16, 3},
        {"libsndfile a-law", "sndfile-convert", {"-alaw", "IN", "OUT"}, 18, 6},
        {"wavenc float",
         "gst-launch-1.0",
         {"-q", "audiotestsrc", "num-buffers=1", "!", "audio/x-raw,format=F32LE", "!", "wavenc", "!",
          "filesink", "location=OUT"},
         16,
         3},
        {"wavenc mu-law",
         "gst-launch-1.0",
         {"-q", "audiotestsrc", "num-buffers=1", "!", "mulawenc", "!", "wavenc", "!", "filesink",
          "location=OUT"},
         16,
         7},
    };
    // sox has two parts here: it is a writer under test, and it makes the tone that the
    // sndfile-convert cases read as IN.
    const std::optional<std::string> sox = FindProgram("sox");
    const std::string tone = dir.File("tone.wav");
    if (sox) {
        const TToolRun made =
            RunTool(sox->c_str(), dir, {"-n", "-r", "8000", tone, "synth", "0.01", "sine", "440"});
        ASSERT_EQ(made.ExitCode, 0) << made.Err;
    }
    std::size_t made = 0;
    for (const TNeedsWriterCase& c : cases) {
        const std::optional<std::string> program = FindProgram(c.Program);
        // A missing writer skips its own cases only. Cases with IN are skipped without sox too,
        // since there is no tone to convert.
        if (!program || (!sox && std::find(c.Args.begin(), c.Args.end(), "IN") != c.Args.end()))
            continue;
        const std::string out = dir.File("written.wav");
        std::vector<std::string> args;
        // IN must be the whole argument, while OUT is also replaced within one, as "location=OUT"
        // needs.
        for (const std::string& arg : c.Args)
            args.push_back(arg == "IN" ? tone : Replaced(arg, "OUT", out));
        // All cases write to the same name. A file left by the case before could pass for this
        // one's output, and ffmpeg with -nostdin refuses to overwrite a file.
        std::filesystem::remove(out);
        ASSERT_EQ(RunTool(program->c_str(), dir, args).ExitCode, 0) << c.Name;
        const std::vector<std::uint8_t> bytes = ReadAllBytes(out);
        // The reads below go up to byte 21, the high byte of the format tag.
        ASSERT_GE(bytes.size(), 22u) << c.Name;
        // This relies on fmt being the first chunk, at 12: its size is then at 16 and its tag at
        // 20.
        EXPECT_EQ(LittleEndian32At(bytes, 16), c.FmtSize) << c.Name;
        // The shift binds tighter than the bitwise or, so bytes FE FF give 0xFFFE.
        EXPECT_EQ(bytes[20] | bytes[21] << 8, c.FormatTag) << c.Name;
        const TToolRun run = DumpWithShippedDefs(dir, {"--check", "--json", out});
        EXPECT_TRUE(NeedKindsIn(run.Out).empty()) << c.Name << "\n" << run.Out;
        ++made;
    }
    if (made == 0)
        GTEST_SKIP() << "none of sox, ffmpeg, sndfile-convert and gst-launch-1.0 is installed";
}

// The shipped definitions with Lines put at the start of their [Needs] and [Forms] sections.
std::string NeedsDefinitions(const TTempDir& dir, const std::string& needs, const std::string& forms) {
    std::string text = ReadAllText(ShippedDataPath("RiffDef.ini"));
    // The section names are searched with their line breaks, so a mention within a line doesn't
    // match. The new lines go right below the section's heading and must end with a break of their
    // own, or they would run into the next line.
    for (const auto& [section, lines] : {std::pair{"\n[Needs]\n", needs}, std::pair{"\n[Forms]\n", forms}}) {
        const std::size_t at = text.find(section);
        EXPECT_NE(at, std::string::npos) << section;
        text.insert(at + std::string(section).size(), lines);
    }
    std::filesystem::create_directory(dir.File("defs"));
    dir.WriteText("defs/RiffDef.ini", text);
    // The tool is given a folder of definitions, so the chunk list goes there unchanged beside the
    // edited file.
    dir.WriteText("defs/KnownChunks.ini", ReadAllText(ShippedDataPath("KnownChunks.ini")));
    return dir.File("defs");
}

// Report is the tool's whole output, unlike the Line of a TNeedMutant, which may stand among
// others.
struct TOwnFormCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Report;
};

// Builds a RIFF form of type ABCD. Its first chunk is at 12; with bodyFirst that is the body,
// which takes 8 + 2 = 10 bytes and moves head to 22, the 0x00000016 of the "head after body" case.
// Body and Item are parameters so that a case can leave out a needed ID by giving another.
std::vector<std::uint8_t> OwnForm(const std::vector<std::uint8_t>& head, bool bodyFirst, const char* body,
                                  const char* item) {
    TChunkBuilder b;
    b.Begin("RIFF", "ABCD");
    if (bodyFirst)
        b.Chunk(body, Zeros(2));
    b.Chunk("head", head).Begin("LIST", "info").Chunk(item, {'x', 0}).End();
    if (!bodyFirst)
        b.Chunk(body, Zeros(2));
    return b.End().Bytes();
}

TEST(NeedMutantCheck, AFormOfTheUsersOwnIsJudgedByItsNeedsLine) {
    TTempDir dir;
    // The [Needs] line holds three needs, parted by commas: head of at least 4 bytes and ahead of
    // body, either body or tail, and name within the info list. The cases below break them one at
    // a time.
    const std::string defs = NeedsDefinitions(dir, "ABCD=head min 4 before body, body|tail, info/name\n",
                                              "ABCD=little-endian padded\n");
    const std::vector<std::uint8_t> head = {1, 2, 3, 4};
    std::vector<std::uint8_t> nearForm = OwnForm(head, false, "body", "name");
    // The file now starts with ABCE, one letter off ABCD. The added [Forms] line makes ABCD a form
    // ID, so the report suggests that and not RIFF.
    ReplaceNeedId(nearForm, "RIFF", "ABCE");
    const TOwnFormCase cases[] = {
        {"clean", OwnForm(head, false, "body", "name"), "No problems found.\n"},
        {"the other choice", OwnForm(head, false, "tail", "name"), "No problems found.\n"},
        {"short head", OwnForm({1, 2}, false, "body", "name"),
         "0x0000000C: [head] size 2 is below the 4 bytes the ABCD form needs\n"},
        {"head after body", OwnForm(head, true, "body", "name"),
         "0x00000016: [head] comes after [body], and the ABCD form needs it before\n"},
        {"neither choice", OwnForm(head, false, "feet", "name"),
         "0x00000000: [RIFF] the ABCD form needs [body] or [tail] and has none\n"},
        {"no name in info", OwnForm(head, false, "body", "nick"),
         "0x00000000: [RIFF] the ABCD form needs [info]/[name] and has none\n"},
        {"its own form ID damaged", nearForm, "0x00000000: [ABCE] starts with ABCE: a damaged ABCD?\n"},
    };
    for (const TOwnFormCase& c : cases) {
        const std::string path = dir.Write("own.bin", c.Bytes);
        // Run directly and not through DumpWithShippedDefs, so that --defs names the edited
        // folder.
        const TToolRun run = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--check", "--defs", defs, path});
        EXPECT_EQ(run.Out, c.Report) << c.Name;
        // Leaves out the file that starts with ABCE: the check below is for RIFF files, whose ABCD
        // type the shipped definitions set no needs for.
        if (c.Bytes[0] != 'R')
            continue;
        // The shipped definitions know no needs of the form.
        EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", path}).Out, "No problems found.\n") << c.Name;
    }
}

} // namespace
