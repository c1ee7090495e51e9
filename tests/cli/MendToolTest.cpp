// chunkwell-edit --mend-sizes: the list it prints, a dry run that writes nothing, a write after which a
// strict scan shows the structure, its refusals, and the tool-made fixtures of tests/data mended until
// chunkwell-dump --check finds nothing wrong.
#include "ChunkBuilder.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

namespace {

constexpr char HEADER_LINE[] = "offset      id         old size       new size  size field\n";

TToolRun RunMend(const TTempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--mend-sizes", "--defs", CHUNKWELL_DATA_DIR});
    return RunTool(CHUNKWELL_EDIT_EXE, dir, args);
}

TToolRun DumpWithoutFields(const TTempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--defs", CHUNKWELL_DATA_DIR, "--no-fields"});
    return RunTool(CHUNKWELL_DUMP_EXE, dir, args);
}

struct TMendCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* List;                     // the lines after the header line
    std::vector<std::string> DumpOptions; // a dump of the mended file that shows the structure
    const char* Dump;                     // its chunk lines
};

void PrintTo(const TMendCase& c, std::ostream* out) {
    *out << c.Name;
}

std::vector<TMendCase> Cases() {
    std::vector<TMendCase> cases;
    {
        TChunkBuilder b;
        b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("data", 964).Raw(Zeros(20));
        cases.push_back({"WaveCutShort",
                         b.Bytes(),
                         "0x00000000  RIFF           1000             56  0x00000004 header\n"
                         "0x00000024  data            964             20  0x00000028 header\n",
                         {"--strict"},
                         "  0x00000000: [RIFF]            56 | [WAVE] : Wave Audio\n"
                         "    0x0000000C: [fmt ]            16 | Format\n"
                         "    0x00000024: [data]            20 | Data\n"});
    }
    {
        // Detected as big-endian from its FORM: the sizes are written most significant byte first.
        TChunkBuilder b(true);
        b.Header("FORM", 0).Raw({'A', 'I', 'F', 'F'}).Chunk("COMM", Zeros(18));
        b.Header("SSND", 0).Raw(Zeros(8)).Raw({1, 2, 3, 4, 5, 6});
        cases.push_back({"StreamedAiff",
                         b.Bytes(),
                         "0x00000000  FORM              0             52  0x00000004 header\n"
                         "0x00000026  SSND              0             14  0x0000002A header\n",
                         {"--strict", "--big-endian"},
                         "  0x00000000: [FORM]            52 | [AIFF] : AIFF Audio\n"
                         "    0x0000000C: [COMM]            18 | Common (Format)\n"
                         "    0x00000026: [SSND]            14 | Sound Data\n"});
    }
    {
        // The sizes stand in ds64; a strict scan does not read them, the default one reads them without
        // a notice.
        TChunkBuilder b;
        b.Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}).Header("ds64", 28).Raw(Zeros(28));
        b.Chunk("fmt ", Zeros(16)).Header("data", 0xFFFFFFFF).Raw(Zeros(10));
        cases.push_back({"StreamedRf64",
                         b.Bytes(),
                         "0x00000000  RF64              0             82  0x00000014 ds64\n"
                         "0x00000048  data              0             10  0x0000001C ds64\n",
                         {},
                         "  0x00000000: [RF64]            82 | [WAVE] : Wave Audio\n"
                         "    0x0000000C: [ds64]            28 | 64-bit Data Sizes\n"
                         "    0x00000030: [fmt ]            16 | Format\n"
                         "    0x00000048: [data]            10 | Data\n"});
    }
    return cases;
}

class MendToolCases : public ::testing::TestWithParam<TMendCase> {
protected:
    TTempDir FDir;
};

TEST_P(MendToolCases, ListDryRunWriteAndRescan) {
    const TMendCase& c = GetParam();
    const std::string path = FDir.Write("file.bin", c.Bytes);

    const TToolRun dry = RunMend(FDir, {"--dry-run", path});
    EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_EQ(dry.Out, std::string(HEADER_LINE) + c.List + "(dry run: nothing written)\n");
    EXPECT_EQ(ReadAllBytes(path), c.Bytes) << "the dry run wrote";

    const TToolRun run = RunMend(FDir, {path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, std::string(HEADER_LINE) + c.List + "2 sizes written\n");
    EXPECT_EQ(ReadAllBytes(path).size(), c.Bytes.size());

    const TToolRun again = RunMend(FDir, {path});
    EXPECT_EQ(again.ExitCode, 0);
    EXPECT_EQ(again.Out, "nothing to mend\n");
    EXPECT_EQ(again.Err, "") << "no size notice for the mended file";

    std::vector<std::string> dumpArgs = c.DumpOptions;
    dumpArgs.push_back(path);
    const TToolRun dump = DumpWithoutFields(FDir, dumpArgs);
    EXPECT_EQ(dump.ExitCode, 0);
    EXPECT_EQ(dump.Err, "");
    EXPECT_NE(dump.Out.find(c.Dump), std::string::npos) << dump.Out;
}

// The copy holds exactly what a mend in place writes into another copy; the file stays as it was.
TEST_P(MendToolCases, WriteACopyAndLeaveTheFile) {
    const TMendCase& c = GetParam();
    const std::string path = FDir.Write("file.bin", c.Bytes);
    const std::string inPlace = FDir.Write("in-place.bin", c.Bytes);
    const std::string copy = FDir.File("copy.bin");

    const TToolRun dry = RunMend(FDir, {"--dry-run", "--output", copy, path});
    EXPECT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_EQ(dry.Out, std::string(HEADER_LINE) + c.List + "(dry run: nothing written)\n");
    EXPECT_FALSE(std::filesystem::exists(copy)) << "the dry run wrote the copy";

    FDir.WriteText("copy.bin", "an older file of that name");
    const TToolRun run = RunMend(FDir, {"--output", copy, path});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, std::string(HEADER_LINE) + c.List + "2 sizes written to '" + copy + "'\n");
    EXPECT_EQ(run.Err.find("chunkwell-edit:"), std::string::npos) << run.Err;
    EXPECT_EQ(ReadAllBytes(path), c.Bytes) << "the file was written";

    ASSERT_EQ(RunMend(FDir, {inPlace}).ExitCode, 0);
    EXPECT_NE(ReadAllBytes(inPlace), c.Bytes);
    EXPECT_EQ(ReadAllBytes(copy), ReadAllBytes(inPlace));
}

INSTANTIATE_TEST_SUITE_P(Files, MendToolCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(MendTool, SoundFileHasNothingToMend) {
    TTempDir dir;
    const auto bytes =
        TChunkBuilder().Begin("RIFF", "WAVE").Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(3)).End().Bytes();
    const std::string path = dir.Write("sound.wav", bytes);
    const TToolRun run = RunMend(dir, {path});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "nothing to mend\n");
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadAllBytes(path), bytes);

    // Asked for a copy, the tool writes one, as it is.
    const std::string copy = dir.File("copy.wav");
    const TToolRun copied = RunMend(dir, {"--output", copy, path});
    EXPECT_EQ(copied.ExitCode, 0) << copied.Err;
    EXPECT_EQ(copied.Out, "nothing to mend\ncopied to '" + copy + "' as it is\n");
    EXPECT_EQ(ReadAllBytes(copy), bytes);
}

struct TMendRefusalCase {
    const char* Name;
    std::vector<std::string> Args; // FILE stands for a cut WAVE file, MISSING for a file in a missing folder
    bool MendOption;               // --mend-sizes comes first
    int ExitCode;
    const char* Err;
};

void PrintTo(const TMendRefusalCase& c, std::ostream* out) {
    *out << c.Name;
}

class MendToolRefusals : public ::testing::TestWithParam<TMendRefusalCase> {};

TEST_P(MendToolRefusals, WriteNothing) {
    const TMendRefusalCase& c = GetParam();
    TTempDir dir;
    TChunkBuilder b;
    b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Header("data", 900).Raw(Zeros(4));
    const std::string path = dir.Write("cut.wav", b.Bytes());
    dir.WriteText("text.txt", "hello, this is no chunk file at all\n");
    std::vector<std::string> args;
    for (const std::string& arg : c.Args)
        args.push_back(arg == "FILE"      ? path
                       : arg == "TEXT"    ? dir.File("text.txt")
                       : arg == "MISSING" ? dir.File("missing/new.wav")
                                          : arg);
    if (c.MendOption)
        args.insert(args.begin(), "--mend-sizes");
    const TToolRun run = RunTool(CHUNKWELL_EDIT_EXE, dir, args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_EQ(run.Out, "");
    EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
    EXPECT_EQ(ReadAllBytes(path), b.Bytes());
    EXPECT_EQ(ReadAllText(dir.File("text.txt")), "hello, this is no chunk file at all\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"cut.wav", "stderr.txt", "stdout.txt", "text.txt"}))
        << "a file was left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MendToolRefusals,
    ::testing::Values(
        TMendRefusalCase{"NoFile", {}, true, 2, "chunkwell-edit: FILE is missing\nusage: "},
        TMendRefusalCase{
            "WithAnOffset", {"FILE", "0"}, true, 2, "chunkwell-edit: --mend-sizes takes FILE alone\n"},
        TMendRefusalCase{
            "OptionAfterTheFile", {"FILE", "0", "size=1", "--mend-sizes"}, false, 2, "takes FILE alone"},
        TMendRefusalCase{"WithAByteOrder",
                         {"--big-endian", "FILE"},
                         true,
                         1,
                         "chunkwell-edit: --big-endian disagrees with the form of '"},
        TMendRefusalCase{
            "WithoutPadding", {"--no-padding", "FILE"}, true, 1, "--no-padding disagrees with the form of '"},
        TMendRefusalCase{"WithBoth",
                         {"--no-padding", "FILE", "--big-endian"},
                         true,
                         1,
                         "cut.wav' (RIFF: little-endian, padded): its sizes are not mended\n"},
        TMendRefusalCase{
            "OutputWithoutMend",
            {"--output", "MISSING", "FILE", "0", "size=1"},
            false,
            2,
            "chunkwell-edit: --output writes a changed copy: it needs --mend-sizes or a change of "
            "structure\nusage: "},
        TMendRefusalCase{"OutputWithoutNew", {"FILE", "--output"}, true, 2, "--output needs a NEW file"},
        TMendRefusalCase{"OutputTwice",
                         {"--output", "MISSING", "--output", "MISSING", "FILE"},
                         true,
                         2,
                         "--output given twice"},
        TMendRefusalCase{"MissingFile", {"/nonexistent/a.wav"}, true, 1, "chunkwell-edit: cannot open"},
        TMendRefusalCase{
            "NoListedForm",
            {"TEXT"},
            true,
            1,
            "text.txt' starts with no form listed in [Forms] of RiffDef.ini: its sizes are not mended\n"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A copy that cannot be written: the list is printed, then the reason; the file and the folder stay as
// they were.
TEST(MendTool, RefusesACopyItCannotWrite) {
    TTempDir dir;
    TChunkBuilder b;
    b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Header("data", 900).Raw(Zeros(4));
    const std::string path = dir.Write("cut.wav", b.Bytes());
    const std::string link = dir.File("link.wav");
    ASSERT_EQ(symlink("cut.wav", link.c_str()), 0);
    std::filesystem::create_directory(dir.File("folder"));
    struct TCase {
        std::string New;
        std::string Err;
    };
    const TCase cases[] = {
        {path, "'" + path + "' was not written: it is the file itself\n"},
        {link, "'" + link + "' was not written: it is the file itself\n"},
        {dir.File("folder"), "folder' was not written: it is a folder\n"},
        {dir.File("missing/new.wav"),
         "missing/new.wav' was not written: the copy could not be written (No such file or directory)\n"},
    };
    for (const TCase& c : cases) {
        const TToolRun run = RunMend(dir, {"--output", c.New, path});
        EXPECT_EQ(run.ExitCode, 1) << c.New;
        EXPECT_EQ(run.Out.rfind(HEADER_LINE, 0), 0u) << c.New << ": " << run.Out;
        EXPECT_EQ(run.Out.find("written"), std::string::npos) << c.New << ": " << run.Out;
        EXPECT_NE(run.Err.find(c.Err), std::string::npos) << run.Err;
        EXPECT_EQ(ReadAllBytes(path), b.Bytes()) << c.New;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names,
                  (std::vector<std::string>{"cut.wav", "folder", "link.wav", "stderr.txt", "stdout.txt"}))
            << c.New << ": a file was left behind";
        EXPECT_TRUE(std::filesystem::is_empty(dir.File("folder")));
    }
}

TEST(MendTool, ReportsAFileItCannotWrite) {
    TTempDir dir;
    TChunkBuilder b;
    b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Header("data", 900).Raw(Zeros(4));
    const std::string path = dir.Write("locked.wav", b.Bytes());
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (const int handle = open(path.c_str(), O_WRONLY); handle >= 0) {
        close(handle);
        GTEST_SKIP() << "the file mode does not stop writes here (run as root?)";
    }
    EXPECT_EQ(RunMend(dir, {"--dry-run", path}).ExitCode, 0) << "a dry run needs no write access";

    const TToolRun run = RunMend(dir, {path});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(
        run.Err.find("chunkwell-edit: the size at 0x00000004 was not written: the file could not be read or "
                     "written there; 0 of 2 sizes were written before it\n"),
        std::string::npos)
        << run.Err;
    EXPECT_EQ(ReadAllBytes(path), b.Bytes());
}

// --big-endian and --no-padding that agree with the detected form change nothing; one that disagrees is
// refused naming the form.
TEST(MendTool, ByteOrderOptionsMustAgreeWithTheForm) {
    TTempDir dir;
    TChunkBuilder aiff(true);
    aiff.Header("FORM", 0).Raw({'A', 'I', 'F', 'F'}).Chunk("COMM", Zeros(18));
    aiff.Header("SSND", 0).Raw(Zeros(8)).Raw({1, 2, 3, 4, 5, 6});
    TChunkBuilder midi(true);
    midi.Header("MThd", 6).Raw({0, 0, 0, 1, 0, 96}).Header("MTrk", 100).Raw({0, 0xFF, 0x2F, 0});
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> Bytes;
        std::vector<std::string> Options;
        int ExitCode;
        std::string Err; // for a refusal, after "'FILE' "
    };
    const TCase cases[] = {
        {"AiffBigEndian", aiff.Bytes(), {"--big-endian"}, 0, ""},
        {"MidiBoth", midi.Bytes(), {"--no-padding", "--big-endian"}, 0, ""},
        {"MidiUnpadded", midi.Bytes(), {"--no-padding"}, 0, ""},
        {"AiffUnpadded",
         aiff.Bytes(),
         {"--big-endian", "--no-padding"},
         1,
         "--no-padding disagrees with the form of 'FILE' (FORM: big-endian, padded): its sizes are not "
         "mended\n"},
    };
    for (const TCase& c : cases) {
        const std::string path = dir.Write("file.bin", c.Bytes);
        const std::string plain = dir.Write("plain.bin", c.Bytes);
        std::vector<std::string> args = c.Options;
        args.push_back(path);
        const TToolRun run = RunMend(dir, args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Name << ": " << run.Err;
        if (c.ExitCode != 0) {
            EXPECT_EQ(run.Err, "chunkwell-edit: " + Replaced(c.Err, "FILE", path)) << c.Name;
            EXPECT_EQ(run.Out, "") << c.Name;
            EXPECT_EQ(ReadAllBytes(path), c.Bytes) << c.Name;
            continue;
        }
        const TToolRun without = RunMend(dir, {plain});
        EXPECT_EQ(without.ExitCode, 0) << c.Name;
        EXPECT_EQ(run.Out, without.Out) << c.Name;
        EXPECT_NE(run.Out, "nothing to mend\n") << c.Name;
        EXPECT_EQ(ReadAllBytes(path), ReadAllBytes(plain)) << c.Name;
    }
}

// The fixtures that tools left with placeholder sizes or cut short.
std::vector<std::filesystem::path> CutAndStreamedFixtures() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(CHUNKWELL_TEST_DATA_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() &&
            (name.find("-pipe-") != std::string::npos || name.find("-truncated-") != std::string::npos))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Copies of the fixtures, mended.
class MendedFixtures : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::filesystem::path& fixture : CutAndStreamedFixtures()) {
            const std::string copy = FDir.Write(fixture.filename().string(), ReadAllBytes(fixture.string()));
            FCopies.push_back({fixture.string(), copy});
        }
        ASSERT_GE(FCopies.size(), 4u) << "fixtures missing from " << CHUNKWELL_TEST_DATA_DIR;
    }
    struct TCopy {
        std::string Fixture;
        std::string Copy;
    };
    TTempDir FDir;
    std::vector<TCopy> FCopies;
};

// Mended, the problems that chunkwell-dump --check finds in each fixture are gone.
TEST_F(MendedFixtures, NeedNoMoreMendingAndPassTheCheck) {
    for (const TCopy& file : FCopies) {
        EXPECT_EQ(DumpWithoutFields(FDir, {"--check", file.Copy}).ExitCode, 3)
            << file.Fixture << ": problems before";
        const TToolRun run = RunMend(FDir, {file.Copy});
        EXPECT_EQ(run.ExitCode, 0) << file.Fixture << ": " << run.Err;
        EXPECT_NE(run.Out.find(" written\n"), std::string::npos) << file.Fixture << ": " << run.Out;
        EXPECT_EQ(ReadAllBytes(file.Copy).size(), ReadAllBytes(file.Fixture).size()) << file.Fixture;

        const TToolRun again = RunMend(FDir, {file.Copy});
        EXPECT_EQ(again.Out, "nothing to mend\n") << file.Fixture;
        EXPECT_EQ(again.Err, "") << file.Fixture;
        // An AVI written to a pipe has no index and no frame counts, which no size mend gives it.
        if (std::filesystem::path(file.Copy).extension() == ".avi") {
            const TToolRun rebuild = EditWithShippedDefs(FDir, {"--rebuild-index", file.Copy});
            EXPECT_EQ(rebuild.ExitCode, 0) << file.Fixture << ": " << rebuild.Err;
        }

        const TToolRun check = DumpWithoutFields(FDir, {"--check", file.Copy});
        EXPECT_EQ(check.ExitCode, 0) << file.Fixture;
        EXPECT_EQ(check.Out, "No problems found.\n") << file.Fixture;
        EXPECT_EQ(check.Err, "") << file.Fixture;
    }
}

// sox reads the audio of the mended WAVE and AIFF files, no less of it than of the fixture; ffprobe
// reads at least one packet of every stream of each mended file.
TEST_F(MendedFixtures, StillDecode) {
    const std::optional<std::string> sox = FindProgram("sox");
    const std::optional<std::string> ffprobe = FindProgram("ffprobe");
    if (!sox && !ffprobe)
        GTEST_SKIP() << "neither sox nor ffprobe is installed";
    for (const TCopy& file : FCopies)
        ASSERT_EQ(RunMend(FDir, {file.Copy}).ExitCode, 0) << file.Fixture;

    for (const TCopy& file : FCopies) {
        const std::string extension = std::filesystem::path(file.Copy).extension().string();
        if (sox && (extension == ".wav" || extension == ".aiff")) {
            const auto samples = [&](const std::string& path) {
                return CountAfter(RunTool(sox->c_str(), FDir, {path, "-n", "stat"}).Err, "Samples read:");
            };
            const std::optional<long> mended = samples(file.Copy);
            ASSERT_TRUE(mended) << file.Fixture;
            EXPECT_GT(*mended, 0) << file.Fixture;
            EXPECT_GE(*mended, samples(file.Fixture).value_or(0)) << file.Fixture;
        }
        if (ffprobe) {
            const TToolRun probe = RunTool(ffprobe->c_str(), FDir,
                                           {"-v", "error", "-count_packets", "-show_entries",
                                            "stream=nb_read_packets", "-of", "csv=p=0", file.Copy});
            EXPECT_EQ(probe.ExitCode, 0) << file.Fixture << ": " << probe.Err;
            EXPECT_EQ(probe.Err, "") << file.Fixture;
            std::istringstream lines(probe.Out);
            int streams = 0;
            for (std::string line; std::getline(lines, line); ++streams)
                EXPECT_GT(std::atol(line.c_str()), 0) << file.Fixture << ": " << probe.Out;
            EXPECT_GT(streams, 0) << file.Fixture;
        }
    }
}

} // namespace
