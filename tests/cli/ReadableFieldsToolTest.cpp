// chunkwell-dump on files that real tools wrote: each readable field shows what the writer was told,
// and what another reader (ffprobe, soxi, a Python reading of the bytes) reports of the same file.
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using TReadableField = std::pair<std::string, std::string>; // description, value as the label shows it

// The fields of a text dump: from "0x...,WW: VALUE : DESCRIPTION", the value trimmed of its padding.
std::vector<TReadableField> ReadableDumpFields(const std::string& dump) {
    // A list rather than a map, because descriptions repeat: a file with several labels gives
    // several fields called "Text", and a map would keep just one of them.
    std::vector<TReadableField> fields;
    std::istringstream lines(dump);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(' ');
        // The value lies between the first ": ", which ends the address and width, and the last "
        // : ", which starts the description. So "0x00000018,04:   8000 : Sample Rate (Hz)" gives
        // "8000" and "Sample Rate (Hz)". Searching from the right lets a value hold " : " itself,
        // and a description such as "Cue Point 1: Position (sample frame)" does not split, as its
        // colon has no blank before it.
        const std::size_t colon = line.find(": ");
        const std::size_t last = line.rfind(" : ");
        // The test for npos must come first, since compare() throws on a start past the end, as a
        // blank line would give. The comma has to stand before the first colon, as in "0x...,WW:".
        // The last condition drops a line whose only separator is the one that would open the
        // value, where the length computed below would wrap around.
        if (start == std::string::npos || line.compare(start, 2, "0x") != 0 ||
            line.find(',', start) > colon || last == std::string::npos || last < colon)
            continue;
        std::string value = line.substr(colon + 2, last - colon - 2);
        // Only leading blanks go. Trailing ones stay part of the value, which the padded sox
        // comment below relies on. If the value is all blanks, the search gives npos and erase()
        // empties the string.
        value.erase(0, value.find_first_not_of(' '));
        fields.emplace_back(line.substr(last + 3), value);
    }
    return fields;
}

// What a second reader reports: its values as (description, value) pairs; nothing when it is missing.
using TReadableReport =
    std::function<std::optional<std::vector<TReadableField>>(const TTempDir&, const std::string&)>;

// ffprobe's format tags, each under the description the dump gives it.
TReadableReport ReadableFfprobeTags(std::vector<std::pair<std::string, std::string>> tagToDescription) {
    // The list is captured by copy, because the returned function runs when the test does, long
    // after the argument of this factory is gone.
    return [tagToDescription](const TTempDir& dir,
                              const std::string& path) -> std::optional<std::vector<TReadableField>> {
        // A missing program gives nullopt, which the test turns into a skip. An empty list would
        // mean something else: the reader ran and reported nothing, which fails the test.
        const auto ffprobe = FindProgram("ffprobe");
        if (!ffprobe)
            return std::nullopt;
        const TToolRun run =
            RunTool(ffprobe->c_str(), dir,
                    {"-v", "error", "-show_entries", "format_tags", "-of", "default=nw=1", path});
        std::vector<TReadableField> fields;
        for (const auto& [tag, description] : tagToDescription) {
            // Prefix and equals sign are both part of the key, so that a tag matches by its whole
            // name: "TAG:title=" is not found in "TAG:subtitle=".
            const std::string key = "TAG:" + tag + "=";
            const std::size_t at = run.Out.find(key);
            // An absent tag must not pass unnoticed. The returned field replaces those gathered so
            // far, and its value is one the dump will not hold, so the comparison fails with a
            // message that names the tag.
            if (at == std::string::npos)
                return std::vector<TReadableField>{{description, "(ffprobe reports no " + tag + ")"}};
            // For "TAG:title=Readable Title" at offset 0 the key is 10 characters long and the
            // newline stands at 24, so 24 - 0 - 10 = 14 characters are taken. Without a final
            // newline the length comes out huge, and substr() stops at the end of the output.
            const std::size_t end = run.Out.find('\n', at);
            fields.emplace_back(description, run.Out.substr(at + key.size(), end - at - key.size()));
        }
        return fields;
    };
}

// One line a program prints for the file, under Description.
TReadableReport ReadablePrintedBy(std::string program, std::vector<std::string> args,
                                  std::string description) {
    return [=](const TTempDir& dir, const std::string& path) -> std::optional<std::vector<TReadableField>> {
        const auto found = FindProgram(program);
        if (!found)
            return std::nullopt;
        // The captured arguments are const inside the lambda, so each call builds its own list and
        // puts the path last.
        std::vector<std::string> all = args;
        all.push_back(path);
        const TToolRun run = RunTool(found->c_str(), dir, all);
        // Everything after the first line is dropped. Blanks at either end are kept, so the value
        // has to equal the dump's exactly. No output gives an empty value, which the test still
        // looks for in the dump.
        std::string value = run.Out.substr(0, run.Out.find('\n'));
        return std::vector<TReadableField>{{description, value}};
    };
}

// Runs a tool that writes Name in Dir; the path, or nothing when the tool is not installed.
std::optional<std::string> ReadableMadeBy(const TTempDir& dir, const std::string& program,
                                          std::vector<std::string> args, const std::string& name) {
    const auto found = FindProgram(program);
    if (!found)
        return std::nullopt;
    // The output path goes last: ffmpeg applies the options that stand before an output name to
    // that output.
    args.push_back(dir.File(name));
    const TToolRun run = RunTool(found->c_str(), dir, args);
    // ASSERT_EQ cannot be used here, since it returns without a value. A failed run is recorded
    // and the path returned all the same, so the caller goes on to dump whatever the tool left
    // there.
    EXPECT_EQ(run.ExitCode, 0) << program << ": " << run.Err;
    return dir.File(name);
}

// Makes a short sine tone with sox. This cannot go through ReadableMadeBy, which puts the path
// last: sox wants the effect after the output name. The format options come between "-n", the null
// input, and the output name, so they describe the file written and not the input.
std::optional<std::string> ReadableSoxTone(const TTempDir& dir, const std::vector<std::string>& format,
                                           const std::string& name) {
    std::vector<std::string> args{"-n"};
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(dir.File(name));
    // A hundredth of a second is enough for tests of header fields: at 8000 Hz it makes 80 sample
    // frames.
    args.insert(args.end(), {"synth", "0.01", "sine", "440"});
    const auto sox = FindProgram("sox");
    if (!sox)
        return std::nullopt;
    const TToolRun run = RunTool(sox->c_str(), dir, args);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return dir.File(name);
}

// The rate stays a string all the way to the command line, so "11025.5" reaches sox unrounded.
// AIFF stores the rate as an 80-bit floating-point number, which can hold the half.
std::optional<std::string> ReadableSoxAiff(const TTempDir& dir, const std::string& rate) {
    return ReadableSoxTone(dir, {"-r", rate, "-b", "16", "-c", "1"}, "tone.aiff");
}

// The input is synthesized by ffmpeg's lavfi device, so no source file is needed: 0.1 seconds at
// 8000 Hz, 800 frames. "-y" keeps ffmpeg from asking before it overwrites a file.
const std::vector<std::string> READABLE_FFMPEG_TONE = {
    "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=0.1:sample_rate=8000"};

// The extra options are appended after "-i" and its source, which makes them options of the
// output. Metadata given here therefore ends up in the written file.
std::vector<std::string> ReadableFfmpegTone(std::vector<std::string> more) {
    std::vector<std::string> args = READABLE_FFMPEG_TONE;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// One file to make and two checks on its dump. Make returns the path, or nullopt when the writer
// or the file is not there, which skips the test. Reported may be an empty function, for fields
// that no second reader shows; the test then ends after Told.
struct TReadableToolCase {
    const char* Name;
    std::function<std::optional<std::string>(const TTempDir&)> Make;
    std::vector<TReadableField> Told; // what the writer was told, as the dump shows it
    TReadableReport Reported;         // what another reader makes of the file
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it a
// failing case would be shown as the raw bytes of the struct.
void PrintTo(const TReadableToolCase& readableCase, std::ostream* out) {
    *out << readableCase.Name;
}

class ReadableFieldsTool : public ::testing::TestWithParam<TReadableToolCase> {};

// Dumps the file once and compares that one list of fields twice, first with what the writer was
// told and then with the second reader's report.
TEST_P(ReadableFieldsTool, ShowsWhatTheWriterWasToldAndOthersRead) {
    TTempDir dir;
    // The folder is declared first, so it outlives every path and program run that uses it.
    const std::optional<std::string> path = GetParam().Make(dir);
    if (!path)
        GTEST_SKIP() << "the writing tool is not installed";
    const TToolRun run = DumpWithShippedDefs(dir, {*path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const std::vector<TReadableField> fields = ReadableDumpFields(run.Out);
    // A field is looked for anywhere in the dump, by exact description and value. Order does not
    // matter and further fields are ignored, so a case lists only what it cares about.
    for (const TReadableField& told : GetParam().Told)
        EXPECT_NE(std::find(fields.begin(), fields.end(), told), fields.end())
            << told.first << " = " << told.second << "\n"
            << run.Out;
    if (!GetParam().Reported)
        return;
    // A skip from here on does not hide a mismatch found above: GoogleTest still counts a test
    // with a recorded failure as failed.
    const std::optional<std::vector<TReadableField>> reported = GetParam().Reported(dir, *path);
    if (!reported)
        GTEST_SKIP() << "the second reader is not installed";
    // With an empty report the loop below would compare nothing and the test would pass.
    ASSERT_FALSE(reported->empty());
    for (const TReadableField& other : *reported)
        EXPECT_NE(std::find(fields.begin(), fields.end(), other), fields.end())
            << other.first << " = " << other.second << "\n"
            << run.Out;
}

// The soundfont's first presets and their count as Python reads the bytes, against the dump's records.
TReadableReport ReadablePythonPresets() {
    // The script prints tab-separated lines, told apart by their number of columns: three for a
    // preset, one for the count of presets, two for the first instrument.
    return [](const TTempDir& dir, const std::string& path) -> std::optional<std::vector<TReadableField>> {
        const auto python = FindProgram("python3");
        if (!python)
            return std::nullopt;
        const std::string script = std::string(CHUNKWELL_TEST_DATA_DIR) + "/../cli/make-readable-fields.py";
        const TToolRun run = RunTool(python->c_str(), dir, {script, dir.File("out"), "presets", path});
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        std::vector<TReadableField> fields;
        std::istringstream lines(run.Out);
        // Counts only the three-column lines, starting at 1 as the dump numbers its records.
        int number = 1;
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> parts;
            std::istringstream split(line);
            // Splitting with getline keeps an empty column in the middle but drops one at the end
            // of the line, so "a", tab, "b", tab counts as two parts.
            for (std::string part; std::getline(split, part, '\t');)
                parts.push_back(part);
            if (parts.size() == 3) {
                // The number goes up once per line, so the three fields of a preset share one
                // prefix: the second such line gives "Preset 2: Name", "Preset 2: Preset Number"
                // and "Preset 2: Bank".
                const std::string prefix = "Preset " + std::to_string(number++) + ": ";
                fields.emplace_back(prefix + "Name", parts[0]);
                fields.emplace_back(prefix + "Preset Number", parts[1]);
                fields.emplace_back(prefix + "Bank", parts[2]);
            } else if (parts.size() == 1) {
                // The count of records: the last one has that number (the terminal record, bank 0).
                fields.emplace_back("Preset " + parts[0] + ": Bank", "0");
            } else if (parts.size() == 2) {
                // The record number is fixed at 1, so the script's two-column line has to describe
                // the first instrument.
                fields.emplace_back("Instrument 1: Name", parts[0]);
                fields.emplace_back("Instrument 1: First Zone Index", parts[1]);
            }
        }
        return fields;
    };
}

// A file of the system and not of the test data: where it is not installed, the case is skipped.
const char READABLE_SOUNDFONT[] = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";

INSTANTIATE_TEST_SUITE_P(
    Writers, ReadableFieldsTool,
    ::testing::Values(
        TReadableToolCase{"FfmpegWaveWithInfoAndBext",
                          [](const TTempDir& dir) {
                              // "-write_bext 1" is needed for the bext chunk, which holds the
                              // description, originator, time reference and coding history. The
                              // encoder's name is not among the told fields, because it changes
                              // with the installed ffmpeg; it is only compared with what ffprobe
                              // reads.
                              return ReadableMadeBy(
                                  dir, "ffmpeg",
                                  ReadableFfmpegTone(
                                      {"-metadata", "title=Readable Title", "-metadata", "artist=Some Artist",
                                       "-write_bext", "1", "-metadata", "description=Bext Description",
                                       "-metadata", "originator=Chunkwell Test", "-metadata",
                                       "time_reference=12345", "-metadata", "coding_history=A=PCM,F=8000"}),
                                  "tagged.wav");
                          },
                          {{"Name (Title)", "Readable Title"},
                           {"Artist", "Some Artist"},
                           {"Description", "Bext Description"},
                           {"Originator", "Chunkwell Test"},
                           {"Time Reference (samples since midnight)", "12345"},
                           {"Coding History", "A=PCM,F=8000"}},
                          ReadableFfprobeTags({{"title", "Name (Title)"},
                                               {"artist", "Artist"},
                                               {"encoder", "Software"},
                                               {"comment", "Description"},
                                               {"coding_history", "Coding History"}})},
        // libsndfile writes a version 2 bext with the loudness values it is given.
        TReadableToolCase{"LibsndfileBwfWithLoudness",
                          [](const TTempDir& dir) -> std::optional<std::string> {
                              // Two tools work in turn: sox writes a plain WAVE, and
                              // sndfile-metadata-set copies it to a new file with the bext added.
                              // The case is skipped if either is missing.
                              const std::optional<std::string> plain =
                                  ReadableSoxTone(dir, {"-r", "8000", "-b", "16", "-c", "1"}, "plain.wav");
                              const auto set = FindProgram("sndfile-metadata-set");
                              if (!plain || !set)
                                  return std::nullopt;
                              // The loudness values are given with differing numbers of decimals,
                              // while the dump shows two and a unit: "7.5" becomes "7.50 LU" and
                              // "-1.2" becomes "-1.20 dBTP". The last two arguments are the input
                              // and the output, in that order.
                              const TToolRun run = RunTool(set->c_str(), dir,
                                                           {"--bext-description",
                                                            "Loud take",
                                                            "--bext-originator",
                                                            "libsndfile",
                                                            "--bext-orig-date",
                                                            "2024-05-17",
                                                            "--bext-orig-time",
                                                            "13:45:30",
                                                            "--bext-loudness-value",
                                                            "-23.00",
                                                            "--bext-loudness-range",
                                                            "7.5",
                                                            "--bext-max-truepeak",
                                                            "-1.2",
                                                            "--bext-max-momentary",
                                                            "-18.25",
                                                            "--bext-max-shortterm",
                                                            "-20.5",
                                                            "--bext-time-ref",
                                                            "480000",
                                                            *plain,
                                                            dir.File("bwf.wav")});
                              EXPECT_EQ(run.ExitCode, 0) << run.Err;
                              return dir.File("bwf.wav");
                          },
                          {{"Description", "Loud take"},
                           {"Originator", "libsndfile"},
                           {"Origination Date (yyyy-mm-dd)", "2024-05-17"},
                           {"Origination Time (hh:mm:ss)", "13:45:30"},
                           {"Time Reference (samples since midnight)", "480000"},
                           {"Version", "2"},
                           {"Loudness Value", "-23.00 LUFS"},
                           {"Loudness Range", "7.50 LU"},
                           {"Max True Peak Level", "-1.20 dBTP"},
                           {"Max Momentary Loudness", "-18.25 LUFS"},
                           {"Max Short Term Loudness", "-20.50 LUFS"}},
                          ReadableFfprobeTags({{"comment", "Description"}, {"encoded_by", "Originator"}})},
        TReadableToolCase{
            "SoxExtensible24Bit6Channels",
            [](const TTempDir& dir) {
                // Six channels of 24 bits make sox write the extensible format, whose tag 0xFFFE
                // is the 65534 expected below. The real encoding is then in the SubFormat GUID,
                // where the leading 00000001 means PCM.
                return ReadableSoxTone(dir, {"-r", "48000", "-b", "24", "-c", "6"}, "surround.wav");
            },
            {{"Format: Extensible (see SubFormat)", "65534"},
             {"Extensible: Valid Bits per Sample (or Samples per Block)", "24"},
             {"Extensible: Channel Mask", "FL FR FC LFE BL BR"},
             {"Extensible: SubFormat GUID", "00000001-0000-0010-8000-00AA00389B71"}},
            ReadablePrintedBy("soxi", {"-c"}, "Channels")},
        TReadableToolCase{"SoxAiff44100",
                          [](const TTempDir& dir) { return ReadableSoxAiff(dir, "44100"); },
                          {{"Sample Rate (Hz)", "44100"}},
                          ReadablePrintedBy("soxi", {"-r"}, "Sample Rate (Hz)")},
        TReadableToolCase{"SoxAiff48000",
                          [](const TTempDir& dir) { return ReadableSoxAiff(dir, "48000"); },
                          {{"Sample Rate (Hz)", "48000"}},
                          ReadablePrintedBy("soxi", {"-r"}, "Sample Rate (Hz)")},
        TReadableToolCase{"SoxAiff22050",
                          [](const TTempDir& dir) { return ReadableSoxAiff(dir, "22050"); },
                          {{"Sample Rate (Hz)", "22050"}},
                          ReadablePrintedBy("soxi", {"-r"}, "Sample Rate (Hz)")},
        TReadableToolCase{"SoxAiff8000",
                          [](const TTempDir& dir) { return ReadableSoxAiff(dir, "8000"); },
                          {{"Sample Rate (Hz)", "8000"}},
                          ReadablePrintedBy("soxi", {"-r"}, "Sample Rate (Hz)")},
        // sox writes a fractional rate as it is given.
        TReadableToolCase{"SoxAiffFractionalRate",
                          [](const TTempDir& dir) { return ReadableSoxAiff(dir, "11025.5"); },
                          {{"Sample Rate (Hz)", "11025.5"}},
                          ReadablePrintedBy("soxi", {"-r"}, "Sample Rate (Hz)")},
        TReadableToolCase{"FfmpegAiff",
                          [](const TTempDir& dir) {
                              // Spelled out in full because ReadableFfmpegTone fixes the rate at
                              // 8000. The reader's "nk=1" leaves out the key, so the first line
                              // ffprobe prints is the bare number that ReadablePrintedBy needs.
                              return ReadableMadeBy(dir, "ffmpeg",
                                                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "sine=frequency=440:duration=0.05:sample_rate=44100"},
                                                    "tone.aiff");
                          },
                          {{"Sample Rate (Hz)", "44100"}, {"Channels", "1"}},
                          ReadablePrintedBy("ffprobe",
                                            {"-v", "error", "-show_entries", "stream=sample_rate", "-of",
                                             "default=nw=1:nk=1"},
                                            "Sample Rate (Hz)")},
        TReadableToolCase{"FfmpegAiffWithTexts",
                          [](const TTempDir& dir) {
                              // Three of the four texts have an odd length (11, 11 and 13
                              // characters), which IFF pads to even. The told values carry no
                              // extra character, so the padding must not show in the dump.
                              return ReadableMadeBy(dir, "ffmpeg",
                                                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     "sine=frequency=440:duration=0.05:sample_rate=44100", "-metadata",
                                                     "title=Aiff Title", "-metadata", "author=Aiff Author", "-metadata",
                                                     "copyright=2027 Nobody", "-metadata", "comment=An annotation"},
                                                    "texts.aiff");
                          },
                          {{"Name", "Aiff Title"},
                           {"Author", "Aiff Author"},
                           {"Copyright", "2027 Nobody"},
                           {"Annotation", "An annotation"}},
                          ReadableFfprobeTags({{"title", "Name"},
                                               {"author", "Author"},
                                               {"copyright", "Copyright"},
                                               {"comment", "Annotation"}})},
        // sox pads an odd comment with a blank, as soxi shows it.
        TReadableToolCase{"SoxAiffComment",
                          [](const TTempDir& dir) {
                              // The text has 13 characters and so gets the blank. That is why it
                              // is not among the told fields: it is compared with soxi's line, and
                              // both sides keep the trailing blank.
                              return ReadableSoxTone(dir, {"-r", "8000", "-b", "16", "-c", "1", "--comment", "A sox comment"},
                                                     "comment.aiff");
                          },
                          {{"Number of Comments", "1"}, {"Comment 1: Marker ID", "0"}},
                          ReadablePrintedBy("soxi", {"-a"}, "Comment 1: Text")},
        // No installed tool writes cue points, and none reads them: Python's struct writes them, and the dump
        // shows what it was told.
        TReadableToolCase{"PythonWaveWithCuesAndLabels",
                          [](const TTempDir& dir) -> std::optional<std::string> {
                              // The script writes into the "out" folder within the test's own
                              // folder. A false result skips the case like a missing writer.
                              if (!RunFixtureScript("make-readable-fields.py", dir))
                                  return std::nullopt;
                              return dir.File("out/cues.wav");
                          },
                          {{"Number of Cue Points", "3"},
                           {"Cue Point 1: Position (sample frame)", "100"},
                           {"Cue Point 2: Position (sample frame)", "400"},
                           {"Cue Point 3: ID", "3"},
                           {"Cue Point 3: Position (sample frame)", "1234"},
                           {"Cue Point 3: Data Chunk ID", "data"},
                           {"Text", "Intro"},
                           {"Text", "Verse"},
                           {"Text", "Chorus begins"},
                           {"Text", "Sung an octave down"}},
                          nullptr},
        TReadableToolCase{"DebianSoundfont",
                          [](const TTempDir&) -> std::
                                                  optional<std::string> {
                                                      // Nothing is made here. The existence check stands
                                                      // where the other cases look for their program, and
                                                      // the folder is unused as the file is read in place.
                                                      if (!std::filesystem::exists(READABLE_SOUNDFONT))
                                                          return std::nullopt;
                                                      return std::string(READABLE_SOUNDFONT);
                                                  },
                          {{"Name (Title)", "FluidR3Mono_GM.sf3"}, {"Software", "Polyphone"}},
                          ReadablePythonPresets()},
        TReadableToolCase{
            "FfmpegAviIndex",
            [](const TTempDir& dir) {
                // 0.6 seconds at 5 frames a second make 3 frames, hence the expected third index
                // entry. Motion JPEG codes each frame on its own, so the entries are key frames.
                return ReadableMadeBy(dir, "ffmpeg",
                                      {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=16x8:rate=5",
                                       "-t", "0.6", "-c:v", "mjpeg"},
                                      "frames.avi");
            },
            {{"Index Entry 1: Chunk ID", "00dc"},
             {"Index Entry 1: Flags", "Key-Frame"},
             {"Index Entry 3: Chunk ID", "00dc"}},
            [](const TTempDir& dir, const std::string& path) -> std::optional<std::vector<TReadableField>> {
                const auto ffprobe = FindProgram("ffprobe");
                if (!ffprobe)
                    return std::nullopt;
                // "-count_packets" makes ffprobe read through the stream; without it
                // nb_read_packets has no number to show.
                const TToolRun run = RunTool(ffprobe->c_str(), dir,
                                             {"-v", "error", "-count_packets", "-show_entries",
                                              "stream=nb_read_packets", "-of", "default=nw=1:nk=1", path});
                // Each packet has its index entry: the last one numbered as ffprobe counts.
                const std::string packets = run.Out.substr(0, run.Out.find('\n'));
                // The count is used as text: "3" asks the dump for "Index Entry 3: Chunk ID". If
                // ffmpeg wrote more frames, a later entry would be asked for.
                return std::vector<TReadableField>{{"Index Entry " + packets + ": Chunk ID", "00dc"}};
            }}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace

namespace {

// The JSON gives a readable number as a number, any other readable value as a string, and a field of
// the earlier kinds as the unsigned number it always gave.
TEST(ReadableFieldsJson, NumbersAsNumbersAndTextsAsStrings) {
    TTempDir dir;
    const TToolRun run = DumpWithShippedDefs(dir, {"--json", FixturePath("ffmpeg-bext.wav")});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Each fragment runs from the size to the comma after the value. So 12345 matches neither a
    // quoted "12345" nor a longer number that starts the same.
    for (const char* expected :
         {"\"size\":8,\"kind\":201,\"value\":12345,", "\"size\":2,\"kind\":210,\"value\":\"0.00 LUFS\",",
          "\"size\":32,\"kind\":204,\"value\":\"ffmpeg\",", "\"size\":2,\"kind\":0,\"value\":1,"})
        EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
    // With --strict the same file must still dump without error, but with no readable kind. The
    // text searched for matches every kind whose number starts with 2, and so covers 201, 204 and
    // 210 from above.
    const TToolRun strict = DumpWithShippedDefs(dir, {"--strict", "--json", FixturePath("ffmpeg-bext.wav")});
    ASSERT_EQ(strict.ExitCode, 0) << strict.Err;
    EXPECT_EQ(strict.Out.find("\"kind\":2"), std::string::npos) << strict.Out;
}

} // namespace
