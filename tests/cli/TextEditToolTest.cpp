// chunkwell-edit's text=: a WAVE's title that ffmpeg wrote made longer and shorter, a bext Description
// written over, and the texts refused. Sox, ffmpeg and Python's wave read the same audio after, and
// ffprobe reads the new text.
#include "Decoders.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

namespace {

// A WAVE that ffmpeg wrote with an INFO title and artist, or nothing when ffmpeg or ffprobe is not
// installed.
std::optional<std::string> TextEditFfmpegWave(const TTempDir& dir) {
    const std::optional<std::string> ffmpeg = FindProgram("ffmpeg");
    // ffprobe is required along with ffmpeg because the title test reads the tags back with it.
    if (!ffmpeg || !FindProgram("ffprobe"))
        return std::nullopt;
    const std::string path = dir.File("titled.wav");
    // The input is a generated tone, so no source file is needed: 0.25 s at 8000 Hz gives 2000
    // frames of 16 bits.
    const TToolRun run = RunTool(ffmpeg->c_str(), dir,
                                 {"-v", "error", "-y", "-f", "lavfi", "-i",
                                  "sine=frequency=440:sample_rate=8000:duration=0.25", "-c:a", "pcm_s16le",
                                  "-metadata", "title=First title", "-metadata", "artist=Someone", path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    return path;
}

// The offset of the first field of the first chunk with ID: its data's first byte.
std::string TextEditFieldOffset(const std::string& path, const std::string& id) {
    const std::vector<std::uint8_t> bytes = ReadAllBytes(path);
    // This is a plain byte search, not a walk over the chunks, so the ID must not turn up earlier
    // in the file by chance. The 8 added below steps over the four ID bytes and the four size
    // bytes.
    const auto found = std::search(bytes.begin(), bytes.end(), id.begin(), id.end());
    EXPECT_NE(found, bytes.end()) << id;
    return std::to_string(found - bytes.begin() + 8);
}

// The format tag Tag as ffprobe reads it.
std::string TextEditProbedTag(const TTempDir& dir, const std::string& path, const std::string& tag) {
    const TToolRun run =
        RunTool(FindProgram("ffprobe").value_or("ffprobe").c_str(), dir,
                {"-v", "error", "-show_entries", "format_tags=" + tag, "-of", "default=nw=1:nk=1", path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    std::string value = run.Out;
    // ffprobe ends the value with a newline, which would spoil the exact comparisons made by the
    // callers.
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// Every installed decoder that opens both reads the same audio from Edited as from Original; the count.
int TextEditSameAudio(const TTempDir& dir, const std::string& original, const std::string& edited) {
    int compared = 0;
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        // Only trouble with the original skips a decoder. Once it has decoded the original,
        // failing to open the edited file counts as a test failure.
        if (!Opens(decoder, original))
            continue;
        const std::optional<std::string> before = decoder.Decode(dir, original);
        if (!before)
            continue;
        const std::optional<std::string> after = decoder.Decode(dir, edited);
        EXPECT_TRUE(after) << decoder.Name << " does not open the edited file";
        EXPECT_TRUE(after && *after == *before) << decoder.Name << " reads other audio";
        // Two equal outputs prove little if both are silent, so the original has to hold audible
        // bytes.
        EXPECT_GT(AudibleBytes(*before), 0) << decoder.Name;
        ++compared;
    }
    return compared;
}

TEST(TextEditTool, TitleMadeLongerAndShorterKeepsTheAudio) {
    const TTempDir dir;
    const auto original = TextEditFfmpegWave(dir);
    if (!original)
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    // One offset serves all three texts, because each pass edits a fresh copy of the same
    // original.
    const std::string title = TextEditFieldOffset(*original, "INAM");
    for (const std::string text : {"A title a good deal longer than the one ffmpeg wrote", "Short", "Odd"}) {
        SCOPED_TRACE(text);
        const std::string edited = dir.File("edited.wav");
        // Each pass reuses the name edited.wav, and without overwrite_existing the second copy
        // would fail on the existing file.
        std::filesystem::copy_file(*original, edited, std::filesystem::copy_options::overwrite_existing);
        const TToolRun run = EditWithShippedDefs(dir, {edited, title, "text=" + text});
        ASSERT_EQ(run.ExitCode, 0) << run.Err;
        // A title of another length changes both its own chunk's size and that of the RIFF chunk
        // around it, so the tool's output must name both.
        EXPECT_NE(run.Out.find("size of [INAM]"), std::string::npos) << run.Out;
        EXPECT_NE(run.Out.find("size of [RIFF]"), std::string::npos) << run.Out;
        // The title with its zero byte and the pad byte an odd size calls for.
        const std::uint64_t grown = text.size() + 1 + (text.size() + 1) % 2;
        // "First title" took 12 bytes with its zero byte and needed no pad. "Short" takes 6, so
        // the file shrinks by 6; the 52-character title takes 53 and a pad byte, so it grows by
        // 42. Adding before subtracting keeps the unsigned sum from dropping below zero.
        EXPECT_EQ(std::filesystem::file_size(edited),
                  std::filesystem::file_size(*original) + grown - std::string("First title").size() - 1);
        EXPECT_EQ(TextEditProbedTag(dir, edited, "title"), text);
        EXPECT_EQ(TextEditProbedTag(dir, edited, "artist"), "Someone");
        // At least two decoders must have been compared, or the check could pass with none
        // installed.
        EXPECT_GE(TextEditSameAudio(dir, *original, edited), 2);
        const TToolRun dump = DumpWithShippedDefs(dir, {"--json", edited});
        EXPECT_NE(dump.Out.find("\"value\":\"" + text + "\""), std::string::npos);
    }
}

TEST(TextEditTool, DryRunPrintsThePlanAndWritesNothing) {
    const TTempDir dir;
    const auto original = TextEditFfmpegWave(dir);
    if (!original)
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    // Taken before the run, since the tool is given the original itself and not a copy.
    const std::vector<std::uint8_t> before = ReadAllBytes(*original);
    const TToolRun run = EditWithShippedDefs(
        dir, {"--dry-run", *original, TextEditFieldOffset(*original, "INAM"), "text=Longer title"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("Edit Text [INAM]"), std::string::npos) << run.Out;
    EXPECT_NE(run.Out.find("(dry run: nothing written)"), std::string::npos);
    EXPECT_EQ(ReadAllBytes(*original), before);
}

TEST(TextEditTool, FixedWidthDescriptionIsWrittenOverAndTheLengthStays) {
    const TTempDir dir;
    const std::string edited = dir.File("bext.wav");
    // The edit goes to a copy, because the fixture is also the reference for the audio comparison
    // at the end.
    std::filesystem::copy_file(FixturePath("ffmpeg-bext.wav"), edited);
    const std::vector<std::uint8_t> before = ReadAllBytes(edited);
    struct stat held {};
    ASSERT_EQ(stat(edited.c_str(), &held), 0);
    // Description is the first field of bext, so the chunk's first data byte is where it starts.
    const std::string description = TextEditFieldOffset(edited, "bext");
    const TToolRun run = EditWithShippedDefs(dir, {edited, description, "text=Take 2, room B"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    // Written in place: the file is the one it was, not a new version renamed over it.
    struct stat written {};
    ASSERT_EQ(stat(edited.c_str(), &written), 0);
    EXPECT_EQ(written.st_ino, held.st_ino);
    EXPECT_NE(run.Out.find("written over its 256 bytes, the rest zeros"), std::string::npos) << run.Out;
    const std::vector<std::uint8_t> after = ReadAllBytes(edited);
    ASSERT_EQ(after.size(), before.size());
    // Only the Description's 256 bytes changed: the text, zeros after it.
    const std::size_t at = std::stoul(description);
    std::vector<std::uint8_t> expected = before;
    const std::string shown = "Take 2, room B";
    // The zeros go in first and the text over them; the other way round would wipe the text. Here
    // 14 bytes of text leave 242 zeros.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), 256, 0);
    std::copy(shown.begin(), shown.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_EQ(after, expected);
    // ffprobe shows the Description under the tag "comment". The byte checks above need no
    // ffprobe, so the test still runs without it.
    if (FindProgram("ffprobe")) {
        EXPECT_EQ(TextEditProbedTag(dir, edited, "comment"), "Take 2, room B");
    }
    EXPECT_GE(TextEditSameAudio(dir, FixturePath("ffmpeg-bext.wav"), edited), 2);
}

TEST(TextEditTool, RefusalsWriteNothing) {
    const TTempDir dir;
    const auto original = TextEditFfmpegWave(dir);
    if (!original)
        GTEST_SKIP() << "ffmpeg or ffprobe is not installed";
    const std::string bext = dir.File("bext.wav");
    std::filesystem::copy_file(FixturePath("ffmpeg-bext.wav"), bext);
    struct TCase {
        std::string File;
        std::string Offset;
        std::string Setting;
        const char* Message;
    };
    // The first text is one byte over the 256 that Description holds. The Latin-1 refusal is tried
    // on both the resizable title and the fixed-width field. Offset 0 is the RIFF chunk itself,
    // and offset 20 is the first field of the fmt chunk: 12 bytes of RIFF header, then 8 of chunk
    // header.
    const TCase cases[] = {
        {bext, TextEditFieldOffset(bext, "bext"), "text=" + std::string(257, 'd'), "more than the 256 bytes"},
        {*original, TextEditFieldOffset(*original, "INAM"), "text=\xE6\x97\xA5\xE6\x9C\xAC",
         "beyond Latin-1"},
        {bext, TextEditFieldOffset(bext, "bext"), "text=\xE2\x82\xAC 5", "beyond Latin-1"},
        {*original, TextEditFieldOffset(*original, "INAM"), "value=7", "text= sets its text"},
        {*original, "0", "text=RIFF", "is a chunk"},
        {*original, "20", "text=2", "is no text"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Setting);
        // Read again for each case, as several cases share a file and each must leave it untouched
        // for the next.
        const std::vector<std::uint8_t> before = ReadAllBytes(test.File);
        const TToolRun run = EditWithShippedDefs(dir, {test.File, test.Offset, test.Setting});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_NE(run.Err.find(test.Message), std::string::npos) << run.Err;
        // A refusal speaks only on the error stream, so no part of a plan may have been printed
        // before it.
        EXPECT_TRUE(run.Out.empty()) << run.Out;
        EXPECT_EQ(ReadAllBytes(test.File), before);
    }
}

} // namespace
