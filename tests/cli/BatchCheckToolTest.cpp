// chunkwell-dump --check of several files and folders: which files of a folder are read, the line per
// file and the summary, in text and JSON Lines, the exit status, and an order that does not depend on
// the threads.
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace {

// The tool's output is caught in files of a folder of its own, which the batch never reads.
TToolRun RunCheckWithOwnCapture(std::vector<std::string> args) {
    // The folder must outlive the run, since the tool's output is caught there. RunTool returns it
    // in a TToolRun, so the folder may go when this function ends.
    const TTempDir capture;
    // The options go in front of the caller's own, so a test passes only what differs, such as
    // --json or a path. The vector is taken by value, so the caller's list stays as it was.
    args.insert(args.begin(), {"--check", "--defs", CHUNKWELL_DATA_DIR});
    return RunTool(CHUNKWELL_DUMP_EXE, capture, args);
}

// A newline at the end of the text adds no empty line: "a\nb\n" gives two entries and an empty
// text gives none. An empty line in the middle is kept and would fail a comparison.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// copy_file throws when the target exists, so each copy needs a name not yet used in its folder.
void CopyFixture(const std::string& fixture, const std::string& to) {
    std::filesystem::copy_file(FixturePath(fixture), to);
}

// A folder of every kind of entry a batch meets: files with and without problems, files that are no
// chunk files, entries that cannot be read, and a sub-folder.
class BatchCheck : public ::testing::Test {
protected:
    // The names are chosen so that entries of different kinds alternate once sorted: broken, gone,
    // good, junk-after, notes, pipe, sub, tiny. The expected lists below rely on that order.
    void SetUp() override {
        CopyFixture("ffmpeg-truncated-stereo-8k.wav", FDir.File("broken.wav"));
        CopyFixture("sox-pcm16-mono-8k.wav", FDir.File("good.wav"));
        CopyFixture("sox-pcm16-mono-8k.wav", FDir.File("junk-after.wav"));
        std::vector<std::uint8_t> junk = ReadAllBytes(FDir.File("junk-after.wav"));
        // The intact file is 844 bytes, a RIFF size of 836 plus its 8-byte header, so the junk
        // starts at 844, or 0x34C. Four bytes are too few for a chunk's ID and size.
        junk.insert(junk.end(), {'j', 'u', 'n', 'k'});
        FDir.Write("junk-after.wav", junk);
        FDir.WriteText("notes.txt", "plain notes\n");
        // Two bytes, fewer than a four-character ID takes, though they begin as "RIFF" does.
        FDir.WriteText("tiny", "RI");
        // The target is never created, so the link is listed in the folder but opening it fails.
        std::filesystem::create_symlink(FDir.File("missing.wav"), FDir.File("gone.wav"));
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here. The
        // batch has to report it as not a regular file instead of waiting on it.
        ASSERT_EQ(mkfifo(FDir.File("pipe.wav").c_str(), 0600), 0);
        std::filesystem::create_directory(FDir.File("sub"));
        CopyFixture("ffmpeg-pipe-mono-8k.aiff", FDir.File("sub/nested.aiff"));
    }

    std::string BrokenLine() const {
        // The file is 444 bytes long, hence 436 after the 8-byte header, while the header still
        // claims 1636. The second problem, in the data chunk, is only counted, as a line quotes
        // the first one alone.
        return FDir.File("broken.wav") + ": 2 problems, first 0x00000000: [RIFF] form size 1636 is not the "
                                         "file size minus 8, should be "
                                         "436";
    }
    std::string GoneLine() const {
        return FDir.File("gone.wav") + ": not checked: cannot open: No such file or directory";
    }
    // The offset is in hexadecimal here; the JSON test expects the same place as decimal 844.
    std::string JunkLine() const {
        return FDir.File("junk-after.wav") +
               ": 1 problem, first 0x0000034C: [junk] 4 bytes after the last chunk form no chunk";
    }
    std::string PipeLine() const { return FDir.File("pipe.wav") + ": not checked: not a regular file"; }
    std::string NestedLine() const {
        return FDir.File("sub/nested.aiff") +
               ": 3 problems, first 0x00000000: [FORM] form size 0 is a placeholder, not the file size minus "
               "8, should be 206";
    }

    // GoogleTest builds a new fixture object for each test, so a test may add files to this folder
    // without changing what another one sees.
    TTempDir FDir;
};

// Checked counts broken, good and junk-after; not chunk files are notes.txt and tiny; unreadable
// are gone and pipe. A clean file and one that is no chunk file get no line and show up only in
// the summary. The sub-folder is left out without --recursive.
TEST_F(BatchCheck, AFolderGivesALinePerFileWithProblemsOrUnreadableAndASummary) {
    const TToolRun run = RunCheckWithOwnCapture({FDir.Path()});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(run.Err, "") << "no progress line when standard error is no terminal";
    EXPECT_EQ(Lines(run.Out), (std::vector<std::string>{
                                  BrokenLine(), GoneLine(), JunkLine(), PipeLine(),
                                  "files checked: 3, with problems: 2, not chunk files: 2, unreadable: 2"}));
}

// The nested file raises checked from 3 to 4 and problems from 2 to 3; the other two counts stay.
TEST_F(BatchCheck, RecursiveAddsTheSubFoldersFilesAtTheirNamesPlace) {
    const TToolRun run = RunCheckWithOwnCapture({"--recursive", FDir.Path()});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(Lines(run.Out), (std::vector<std::string>{
                                  BrokenLine(), GoneLine(), JunkLine(), PipeLine(), NestedLine(),
                                  "files checked: 4, with problems: 3, not chunk files: 2, unreadable: 2"}));
}

// Unlike the text form, JSON gives clean files and files that are no chunk files an object of
// their own, so all seven entries other than the sub-folder appear, in name order.
TEST_F(BatchCheck, JsonLinesHoldAnObjectPerFileAndTheSummary) {
    const TToolRun run = RunCheckWithOwnCapture({"--json", FDir.Path()});
    EXPECT_EQ(run.ExitCode, 3);
    const std::string path = "{\"path\":\"" + FDir.Path() + "/";
    EXPECT_EQ(
        Lines(run.Out),
        (std::vector<std::string>{
            path + "broken.wav\",\"status\":\"problems\",\"problems\":2,\"first\":{\"offset\":0,\"id\":"
                   "\"RIFF\",\"kind\":\"form-size\",\"text\":\"form size 1636 is not the file size minus "
                   "8, should be 436\",\"found\":1636,\"chunk\":0,\"expectedSize\":436}}",
            path + "gone.wav\",\"status\":\"unreadable\",\"error\":\"cannot open: No such file or "
                   "directory\"}",
            path + "good.wav\",\"status\":\"clean\",\"problems\":0}",
            path + "junk-after.wav\",\"status\":\"problems\",\"problems\":1,\"first\":{\"offset\":844,"
                   "\"id\":\"junk\",\"kind\":\"unlisted-bytes\",\"text\":\"4 bytes after the last chunk "
                   "form no chunk\",\"found\":4}}",
            path + "notes.txt\",\"status\":\"not-chunk-file\"}",
            path + "pipe.wav\",\"status\":\"unreadable\",\"error\":\"not a regular file\"}",
            path + "tiny\",\"status\":\"not-chunk-file\"}",
            "{\"summary\":{\"checked\":3,\"withProblems\":2,\"notChunkFiles\":2,\"unreadable\":2}}"}));
}

TEST_F(BatchCheck, AFileNamedOnTheCommandLineIsCheckedWhateverItsFirstBytes) {
    // The same notes.txt is passed over as not-chunk-file when the batch finds it in a folder.
    // Naming it makes it count as checked, and thus as a file with problems.
    const TToolRun run = RunCheckWithOwnCapture({"--json", FDir.File("notes.txt"), FDir.File("good.wav")});
    EXPECT_EQ(run.ExitCode, 3);
    const std::vector<std::string> lines = Lines(run.Out);
    // Two files and the summary. This has to be an ASSERT because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u) << run.Out;
    // rfind with position 0 tests for a prefix. The problems found in plain text are left open;
    // only the path and the status matter.
    EXPECT_EQ(lines[0].rfind("{\"path\":\"" + FDir.File("notes.txt") + "\",\"status\":\"problems\",", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[2],
              "{\"summary\":{\"checked\":2,\"withProblems\":1,\"notChunkFiles\":0,\"unreadable\":0}}");
}

// Problems win over files that cannot be read; files that are no chunk files count for nothing.
TEST_F(BatchCheck, TheExitStatusTellsProblemsThenUnreadableFiles) {
    // This folder pairs a clean file with one that is no chunk file, so its exit status of 0 shows
    // that the latter does not count.
    std::filesystem::create_directory(FDir.File("clean"));
    CopyFixture("sox-pcm16-mono-8k.wav", FDir.File("clean/a.wav"));
    std::filesystem::copy_file(FDir.File("notes.txt"), FDir.File("clean/notes.txt"));
    // Operands are names inside the fixture's folder. The rows cover 0 for clean, including one
    // file given twice, 1 for an unreadable or absent file, and 3 once a problem turns up,
    // whatever its place among the operands.
    const struct {
        std::vector<std::string> Operands;
        int ExitCode;
    } cases[] = {
        {{"good.wav", "good.wav"}, 0},
        {{"clean"}, 0},
        {{"good.wav", "gone.wav"}, 1},
        {{"good.wav", "no-such-file.wav"}, 1},
        {{"clean", "pipe.wav"}, 1},
        {{"broken.wav", "gone.wav"}, 3},
        {{"gone.wav", "good.wav", "junk-after.wav"}, 3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const std::string& operand : c.Operands)
            args.push_back(FDir.File(operand));
        const TToolRun run = RunCheckWithOwnCapture(args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Operands.front() << " " << c.Operands.back() << "\n"
                                            << run.Out;
    }
}

TEST(BatchCheckCommandLine, SeveralFilesOrRecursiveNeedCheckAndStandardInputStandsAlone) {
    const TTempDir capture;
    const std::string good = FixturePath("sox-pcm16-mono-8k.wav");
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {good, good}, {"--recursive", good}, {"--check", "-", good}, {"--check", good, "-"}}) {
        // RunTool is called directly because the helper would add --check, and the first two
        // command lines must lack it.
        const TToolRun run = RunTool(CHUNKWELL_DUMP_EXE, capture, args);
        // Status 2 marks a refused command line, apart from 1 for unreadable files and 3 for
        // problems.
        EXPECT_EQ(run.ExitCode, 2) << args.front();
        EXPECT_EQ(run.Out, "");
    }
}

// A single FILE keeps the single check's output, --recursive or not.
TEST(BatchCheckCommandLine, OneFileIsCheckedAsAlways) {
    const std::string broken = FixturePath("ffmpeg-truncated-stereo-8k.wav");
    // The data chunk is at 0x24, or 36, so its samples start at 44. The file ends at 444, which
    // leaves 400 of the claimed 1600 bytes.
    const std::string report =
        "0x00000000: [RIFF] form size 1636 is not the file size minus 8, should be 436\n"
        "0x00000024: [data] size 1600 runs past the end of the file, should be 400\n";
    EXPECT_EQ(RunCheckWithOwnCapture({broken}).Out, report);
    EXPECT_EQ(RunCheckWithOwnCapture({"--recursive", broken}).Out, report);
}

// Every fixture's line says what the single check says of it: the count of its lines and the first.
TEST(BatchCheckFixtures, EachLineAgreesWithTheSingleCheckOfItsFile) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir()))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, while the batch prints its lines by name.
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());

    std::vector<std::string> expected;
    std::size_t withProblems = 0;
    for (const std::string& name : names) {
        const std::string path = FixturePath(name);
        const std::vector<std::string> report = Lines(RunCheckWithOwnCapture({path}).Out);
        // front() on an empty vector is undefined, so a run without output has to stop the test
        // here.
        ASSERT_FALSE(report.empty()) << name;
        if (report.front() == "No problems found.")
            continue;
        ++withProblems;
        // The single check prints one line per problem, so the line count is the problem count.
        // Two lines give "2 problems, first " followed by the first line unchanged.
        expected.push_back(path + ": " + std::to_string(report.size()) +
                           (report.size() == 1 ? " problem, first " : " problems, first ") + report.front());
    }
    // Without a broken fixture no per-file line would be compared, and the exit status of 3
    // expected below would not hold.
    ASSERT_GT(withProblems, 0u);
    // Every regular file in the fixture folder is expected to be a readable chunk file. Adding any
    // other kind there changes the last two counts and fails this test.
    expected.push_back("files checked: " + std::to_string(names.size()) + ", with problems: " +
                       std::to_string(withProblems) + ", not chunk files: 0, unreadable: 0");
    const TToolRun run = RunCheckWithOwnCapture({FixtureDir()});
    EXPECT_EQ(run.ExitCode, 3);
    EXPECT_EQ(Lines(run.Out), expected);
}

// A link back to a folder above, and one to the folder itself: each file is read once.
TEST(BatchCheckFolders, ALinkLoopIsNotFollowedTwice) {
    const TTempDir dir;
    CopyFixture("sox-pcm16-mono-8k.wav", dir.File("a.wav"));
    std::filesystem::create_directory(dir.File("sub"));
    CopyFixture("ffmpeg-truncated-stereo-8k.wav", dir.File("sub/b.wav"));
    // A relative link target is resolved from the link's own folder, so sub/up leads to the top
    // folder, and self leads there too.
    std::filesystem::create_directory_symlink("..", dir.File("sub/up"));
    std::filesystem::create_directory_symlink(".", dir.File("self"));
    const TToolRun run = RunCheckWithOwnCapture({"--recursive", "--json", dir.Path()});
    EXPECT_EQ(run.ExitCode, 3);
    // The files appear under their direct paths, with no self/ or sub/up/ in them, and the summary
    // counts two.
    EXPECT_EQ(Lines(run.Out),
              (std::vector<std::string>{
                  "{\"path\":\"" + dir.File("a.wav") + "\",\"status\":\"clean\",\"problems\":0}",
                  "{\"path\":\"" + dir.File("sub/b.wav") +
                      "\",\"status\":\"problems\",\"problems\":2,\"first\":{\"offset\":0,\"id\":\"RIFF\","
                      "\"kind\":\"form-size\",\"text\":\"form size 1636 is not the file size minus 8, should "
                      "be 436\",\"found\":1636,\"chunk\":0,\"expectedSize\":436}}",
                  "{\"summary\":{\"checked\":2,\"withProblems\":1,\"notChunkFiles\":0,\"unreadable\":0}}"}));
}

// Hundreds of files of three kinds, checked on every core: the lines come in the order of the names,
// the same in every run.
TEST(BatchCheckFolders, TheOrderIsTheNamesWhateverTheThreads) {
    const TTempDir dir;
    const std::vector<std::uint8_t> good = ReadAllBytes(FixturePath("sox-pcm16-mono-8k.wav"));
    const std::vector<std::uint8_t> broken = ReadAllBytes(FixturePath("ffmpeg-truncated-stereo-8k.wav"));
    constexpr int FILES = 400;
    for (int i = 0; i < FILES; ++i) {
        char name[16];
        // Zero padding makes name order equal number order; unpadded, f10 would sort before f2. A
        // name takes 8 characters and its terminator, well within the buffer.
        std::snprintf(name, sizeof name, "f%03d.wav", i);
        // Files 0, 3, 6 and so on are broken, so neighbouring lines differ in status and a result
        // attached to the wrong file shows.
        dir.Write(name, i % 3 == 0 ? broken : good);
    }
    const TToolRun first = RunCheckWithOwnCapture({"--json", dir.Path()});
    const TToolRun second = RunCheckWithOwnCapture({"--json", dir.Path()});
    EXPECT_EQ(first.Out, second.Out);
    const std::vector<std::string> lines = Lines(first.Out);
    // One line per file plus the summary, checked before the loop indexes the lines.
    ASSERT_EQ(lines.size(), FILES + 1u);
    for (int i = 0; i < FILES; ++i) {
        char path[16];
        // The closing quote is part of the prefix, so the whole file name has to match.
        std::snprintf(path, sizeof path, "/f%03d.wav\"", i);
        EXPECT_EQ(lines[i].rfind("{\"path\":\"" + dir.Path() + path, 0), 0u) << lines[i];
        EXPECT_NE(lines[i].find(i % 3 == 0 ? "\"status\":\"problems\"" : "\"status\":\"clean\""),
                  std::string::npos)
            << lines[i];
    }
}

} // namespace
