// Changes of structure by chunkwell-edit on files that real tools made: each result passes --check and
// decodes, in every installed decoder that opened the original, to the same audio where the edit did
// not touch it; refused, failed and dry-run changes leave the file's bytes as they were and nothing
// beside it.
#include "Decoders.h"
#include "KsFile.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

namespace {

// The names in Dir, but for the files a test put there on purpose and those that catch a tool's output.
std::set<std::string> Leftovers(const TTempDir& dir, const std::set<std::string>& expected) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (expected.count(entry.path().filename().string()) == 0 &&
            entry.path().filename() != "stdout.txt" && entry.path().filename() != "stderr.txt")
            names.insert(entry.path().filename().string());
    return names;
}

std::string Copy(const TTempDir& dir, const std::string& from, const std::string& name) {
    return dir.Write(name, ReadAllBytes(from));
}

// A chunk file of one chunk, with its header, in the byte order given.
std::string ChunkFile(const TTempDir& dir, const std::string& name, const char* id, const std::string& data,
                      bool bigEndian = false) {
    std::vector<std::uint8_t> bytes(id, id + 4);
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(size >> (bigEndian ? 8 * (3 - i) : 8 * i)));
    bytes.insert(bytes.end(), data.begin(), data.end());
    return dir.Write(name, bytes);
}

struct TRealEdit {
    std::string Name;
    std::string Fixture; // a file of tests/data, or an absolute path
    // The command line after --defs, with FILE for the copy; made in the test's folder.
    std::function<std::vector<std::string>(const TTempDir&)> Args;
    // The lines the dump of the result must hold.
    std::vector<std::string> DumpHolds;
    // The decoded audio changes (the data was replaced): only opening is asked of the decoders.
    bool AudioChanges = false;
};

std::vector<TRealEdit> RealEdits() {
    const std::string font = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";
    std::vector<TRealEdit> edits = {
        {"DeleteBext",
         "ffmpeg-bext.wav",
         [](const TTempDir&) {
             return std::vector<std::string>{"FILE", "0x24", "--delete"};
         },
         {"  0x00000000: [RIFF]           196 | [WAVE] : Wave Audio",
          "    0x00000024: [data]           160 | Data"}},
        {"DeleteAviJunkInsideTwoLists",
         "ffmpeg-mjpeg-pcm.avi",
         [](const TTempDir&) {
             return std::vector<std::string>{"FILE", "0xD4", "--delete"};
         },
         {"  0x00000000: [RIFF]         24788 | [AVI ] : AVI Video",
          "      0x00000058: [LIST]           192 | [strl] : Stream List"}},
        {"InsertChunkSavedFromAnotherFile",
         "sox-pcm16-mono-8k.wav",
         [](const TTempDir& dir) {
             const TToolRun saved =
                 EditWithShippedDefs(dir, {FixturePath("ffmpeg-bext.wav"), "0x24", "--extract",
                                           dir.File("bext.chunk"), "--with-header"});
             EXPECT_EQ(saved.ExitCode, 0) << saved.Err;
             return std::vector<std::string>{"FILE", "0x24", "--insert-before", dir.File("bext.chunk")};
         },
         {"  0x00000000: [RIFF]          1446 | [WAVE] : Wave Audio",
          "    0x00000024: [bext]           602 | Broadcast Audio Extension",
          "    0x00000286: [data]           800 | Data"}},
        {"InsertIntoBigEndianAiff",
         "sox-stereo-8k.aiff",
         [](const TTempDir& dir) {
             return std::vector<std::string>{"FILE", "0", "--insert-into",
                                             ChunkFile(dir, "anno.chunk", "ANNO", "made by a test", true)};
         },
         {"  0x00000000: [FORM]           422 | [AIFF] : AIFF Audio",
          "    0x00000198: [ANNO]            14 | Annotation"}},
        {"ReplaceDataWithAnotherFilesData",
         "ffmpeg-bext.wav",
         [](const TTempDir& dir) {
             const TToolRun saved = EditWithShippedDefs(
                 dir, {FixturePath("sox-pcm16-mono-8k.wav"), "0x24", "--extract", dir.File("audio.raw")});
             EXPECT_EQ(saved.ExitCode, 0) << saved.Err;
             return std::vector<std::string>{"FILE", "0x286", "--replace-data", dir.File("audio.raw")};
         },
         {"  0x00000000: [RIFF]          1446 | [WAVE] : Wave Audio",
          "    0x00000286: [data]           800 | Data"},
         true},
        {"CutJunkAfterTheForm",
         "sox-stereo-8k.aiff",
         [](const TTempDir& dir) {
             std::FILE* file = std::fopen(dir.File("file.aiff").c_str(), "ab");
             std::fputs("JUNKJUNKJU", file);
             std::fclose(file);
             return std::vector<std::string>{"FILE", "--cut-trailing"};
         },
         {"  0x00000000: [FORM]           400 | [AIFF] : AIFF Audio",
          "    0x00000048: [SSND]           328 | Sound Data"}},
        {"Rf64InsertBeforeFmtUpdatesDs64",
         "ffmpeg-rf64-pcm16-8k.wav",
         [](const TTempDir& dir) {
             return std::vector<std::string>{"FILE", "0x30", "--insert-before",
                                             ChunkFile(dir, "junk.chunk", "JUNK", "abcd")};
         },
         {"  0x00000000: [RF64]           244 | [WAVE] : Wave Audio",
          "    0x0000003C: [fmt ]            16 | Format"}},
    };
    if (std::filesystem::exists(font))
        edits.push_back({"AddThePadByteASoundfontLacks",
                         font,
                         [](const TTempDir&) {
                             return std::vector<std::string>{"FILE", "0x900", "--add-pad"};
                         },
                         {"    0x000008F4: [LIST]      23476240 | [sdta] : Sample Data List"}});
    return edits;
}

// Failures name the case instead of dumping its bytes.
void PrintTo(const TRealEdit& edit, std::ostream* out) {
    *out << edit.Name;
}

class StructureToolOnRealFiles : public ::testing::TestWithParam<TRealEdit> {};

TEST_P(StructureToolOnRealFiles, GivesACleanFileThatStillDecodes) {
    const TRealEdit& edit = GetParam();
    TTempDir dir;
    const std::string source = edit.Fixture.front() == '/' ? edit.Fixture : FixturePath(edit.Fixture);
    const std::string extension = std::filesystem::path(source).extension().string();
    const std::string path = Copy(dir, source, "file" + extension);
    std::vector<std::string> args = edit.Args(dir);
    for (std::string& arg : args)
        if (arg == "FILE")
            arg = path;
    const std::vector<std::uint8_t> before = ReadAllBytes(path);
    const std::set<std::string> present = Leftovers(dir, {});

    const TToolRun dry = EditWithShippedDefs(dir, [&] {
        auto dryArgs = args;
        dryArgs.insert(dryArgs.begin(), "--dry-run");
        return dryArgs;
    }());
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_NE(dry.Out.find("(dry run: nothing written)"), std::string::npos);
    EXPECT_EQ(ReadAllBytes(path), before) << "a dry run wrote";

    const TToolRun run = EditWithShippedDefs(dir, args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Leftovers(dir, present), std::set<std::string>{});
    const TToolRun check = DumpWithShippedDefs(dir, {"--check", path});
    EXPECT_EQ(check.ExitCode, 0) << check.Out;
    const TToolRun dump = DumpWithShippedDefs(dir, {"--no-fields", path});
    for (const std::string& line : edit.DumpHolds)
        EXPECT_NE(dump.Out.find(line + "\n"), std::string::npos) << line << " not in\n" << dump.Out;

    // The decoders see the same audio in the original and the result.
    const std::string original = Copy(dir, source, "original" + extension);
    int decoded = 0;
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        if (!Opens(decoder, path))
            continue;
        const std::optional<std::string> was = decoder.Decode(dir, original);
        if (!was)
            continue;
        const std::optional<std::string> is = decoder.Decode(dir, path);
        ASSERT_TRUE(is) << decoder.Name << " does not open the result";
        if (!edit.AudioChanges) {
            EXPECT_TRUE(*is == *was) << decoder.Name << " decodes other audio: " << is->size()
                                     << " bytes, were " << was->size();
        }
        ++decoded;
    }
    if (decoded == 0)
        GTEST_SKIP() << "no installed decoder opens " << edit.Fixture
                     << " (scripts/install-deps.sh installs them)";
}

INSTANTIATE_TEST_SUITE_P(Tools, StructureToolOnRealFiles, ::testing::ValuesIn(RealEdits()),
                         [](const auto& info) { return info.param.Name; });

TEST(StructureTool, ReplacedDataDecodesAsTheFileItCameFrom) {
    TTempDir dir;
    const std::string path = Copy(dir, FixturePath("ffmpeg-bext.wav"), "file.wav");
    ASSERT_EQ(EditWithShippedDefs(
                  dir, {FixturePath("sox-pcm16-mono-8k.wav"), "0x24", "--extract", dir.File("audio.raw")})
                  .ExitCode,
              0);
    ASSERT_EQ(EditWithShippedDefs(dir, {path, "0x286", "--replace-data", dir.File("audio.raw")}).ExitCode, 0);
    int decoded = 0;
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        if (!Opens(decoder, path))
            continue;
        const std::optional<std::string> is = decoder.Decode(dir, path);
        ASSERT_TRUE(is) << decoder.Name;
        EXPECT_TRUE(is == decoder.Decode(dir, FixturePath("sox-pcm16-mono-8k.wav"))) << decoder.Name;
        ++decoded;
    }
    if (decoded == 0)
        GTEST_SKIP() << "no WAVE decoder is installed";
}

// A chunk saved with its header, deleted and inserted back where it was: an AVI's JUNK inside two lists,
// and in an RF64 a chunk before the data, whose deletion takes the form's size in the ds64 back.
TEST(StructureTool, DeleteAndInsertBackGiveTheFileAgain) {
    struct TCase {
        const char* Fixture;
        bool JunkFirst; // a JUNK chunk inserted before the fmt chunk first, to be taken out again
        const char* Chunk;
        const char* After; // the chunk the saved one goes after
    };
    const TCase cases[] = {{"ffmpeg-mjpeg-pcm.avi", false, "0xD4", "0xA4"},
                           {"ffmpeg-rf64-pcm16-8k.wav", true, "0x30", "0x0C"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fixture);
        TTempDir dir;
        const std::string path =
            Copy(dir, FixturePath(c.Fixture), "file" + std::filesystem::path(c.Fixture).extension().string());
        if (c.JunkFirst) {
            const std::string junk = ChunkFile(dir, "junk.chunk", "JUNK", "abcdef");
            ASSERT_EQ(EditWithShippedDefs(dir, {path, "0x30", "--insert-before", junk}).ExitCode, 0);
        }
        const std::vector<std::uint8_t> original = ReadAllBytes(path);
        ASSERT_EQ(
            EditWithShippedDefs(dir, {path, c.Chunk, "--extract", dir.File("saved.chunk"), "--with-header"})
                .ExitCode,
            0);
        const TToolRun deleted = EditWithShippedDefs(dir, {path, c.Chunk, "--delete"});
        ASSERT_EQ(deleted.ExitCode, 0) << deleted.Err;
        EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", path}).ExitCode, 0);
        const TToolRun back =
            EditWithShippedDefs(dir, {path, c.After, "--insert-after", dir.File("saved.chunk")});
        ASSERT_EQ(back.ExitCode, 0) << back.Err;
        EXPECT_TRUE(ReadAllBytes(path) == original);
    }
}

TEST(StructureTool, OutputLeavesTheFileAsItWas) {
    TTempDir dir;
    const std::string path = Copy(dir, FixturePath("ffmpeg-bext.wav"), "file.wav");
    const TToolRun run =
        EditWithShippedDefs(dir, {"--output", dir.File("new.wav"), path, "0x24", "--delete"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_TRUE(ReadAllBytes(path) == ReadAllBytes(FixturePath("ffmpeg-bext.wav")));
    EXPECT_EQ(ReadAllBytes(dir.File("new.wav")).size(), ReadAllBytes(path).size() - 610);
}

struct TRefusal {
    std::string Name;
    std::function<std::vector<std::string>(const TTempDir&, const std::string& file)> Args;
    std::string Says;
};

// A data chunk that fills a 32-bit RIFF size nearly to its limit, the rest of the file a hole.
std::string NearlyFullWave(const TTempDir& dir) {
    std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath("sox-pcm16-mono-8k.wav"));
    bytes.resize(44);
    const std::uint32_t dataSize = 0xFFFFFF00u;
    const std::uint32_t riffSize = 36 + dataSize;
    for (int i = 0; i < 4; ++i) {
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
        bytes[40 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(dataSize >> (8 * i));
    }
    const std::string path = dir.Write("full.wav", bytes);
    EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(44 + std::uint64_t{dataSize})), 0);
    return path;
}

std::vector<TRefusal> Refusals() {
    return {
        {"NotAChunk",
         [](const TTempDir&, const std::string& f) {
             return std::vector<std::string>{f, "0x14", "--delete"};
         },
         "no chunk starts at 0x00000014"},
        {"IntoALeaf",
         [](const TTempDir& dir, const std::string& f) {
             return std::vector<std::string>{f, "0x0C", "--insert-into",
                                             ChunkFile(dir, "j.chunk", "JUNK", "ab")};
         },
         "[fmt ] at 0x0000000C is no container"},
        {"NotOneChunk",
         [](const TTempDir& dir, const std::string& f) {
             return std::vector<std::string>{
                 f, "0x0C", "--insert-after",
                 dir.WriteText("two.chunk", std::string("JUNK\2\0\0\0abJUNK", 14))};
         },
         "is not one chunk"},
        {"IntoItself",
         [](const TTempDir&, const std::string& f) {
             return std::vector<std::string>{f, "0", "--insert-into", f};
         },
         "cannot be inserted into itself"},
        {"TheDs64",
         [](const TTempDir& dir, const std::string&) {
             return std::vector<std::string>{Copy(dir, FixturePath("ffmpeg-rf64-pcm16-8k.wav"), "rf.wav"),
                                             "0x0C", "--delete"};
         },
         "holds the sizes of its form"},
        {"PlaceholderSizes",
         [](const TTempDir& dir, const std::string&) {
             return std::vector<std::string>{Copy(dir, FixturePath("ffmpeg-pipe-pcm16-8k.wav"), "pipe.wav"),
                                             "0x0C", "--delete"};
         },
         "mend the sizes first"},
        {"PastA32BitSize",
         [](const TTempDir& dir, const std::string&) {
             std::vector<std::uint8_t> chunk{'J', 'U', 'N', 'K', 0, 1, 0, 0};
             chunk.resize(8 + 0x100);
             return std::vector<std::string>{NearlyFullWave(dir), "0x0C", "--insert-after",
                                             dir.Write("big.chunk", chunk)};
         },
         "more than its 32-bit size holds"},
        {"PadOnAnEvenChunk",
         [](const TTempDir&, const std::string& f) {
             return std::vector<std::string>{f, "0x0C", "--add-pad"};
         },
         "has an even size"},
        {"NothingTrails",
         [](const TTempDir&, const std::string& f) {
             return std::vector<std::string>{f, "--cut-trailing"};
         },
         "no bytes follow the last chunk"},
        // An odd note at the end of the form, its pad byte missing, and junk after the form that the pad
        // byte would move: the new version reads the junk as another chunk. Said as the window says it.
        {"PadMovingTheBytesAfterTheForm",
         [](const TTempDir& dir, const std::string& f) {
             std::vector<std::uint8_t> bytes = ReadAllBytes(f);
             const std::uint32_t formSize = static_cast<std::uint32_t>(bytes.size() - 8 + 11);
             for (int i = 0; i < 4; ++i)
                 bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(formSize >> (8 * i));
             const std::uint8_t noteAndJunk[] = {'n', 'o', 't', 'e', 3,   0,   0,   0,   'a', 'b', 'c',
                                                 'j', 'u', 'n', 'k', 'j', 'u', 'n', 'k', '!', '!'};
             bytes.insert(bytes.end(), std::begin(noteAndJunk), std::end(noteAndJunk));
             return std::vector<std::string>{dir.Write("noted.wav", bytes), "0x34C", "--add-pad"};
         },
         "/noted.wav' was not written: the 10 bytes after the form (from offset 0x00000357) would move on by "
         "the pad byte and then read as other chunks than before, so the new version did not read back as "
         "planned; to add the pad byte, cut them off first with --cut-trailing, then add it\n"},
    };
}

void PrintTo(const TRefusal& refusal, std::ostream* out) {
    *out << refusal.Name;
}

class StructureToolRefusals : public ::testing::TestWithParam<TRefusal> {};

TEST_P(StructureToolRefusals, SayWhyAndWriteNothing) {
    TTempDir dir;
    const std::string path = Copy(dir, FixturePath("sox-pcm16-mono-8k.wav"), "file.wav");
    std::vector<std::string> args = GetParam().Args(dir, path);
    // The file the command changes, as it was.
    const std::string target = args[0];
    // The nearly full file is 4 GiB: its first bytes, size and times stand for its bytes.
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    const auto head = ReadBytesAt(target, 0, 64);
    const std::set<std::string> present = Leftovers(dir, {});
    const TToolRun run = EditWithShippedDefs(dir, args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_NE(run.Err.find(GetParam().Says), std::string::npos) << run.Err;
    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(ReadBytesAt(target, 0, 64), head);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(Leftovers(dir, present), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BadInput, StructureToolRefusals, ::testing::ValuesIn(Refusals()),
                         [](const auto& info) { return info.param.Name; });

TEST(StructureTool, BadCommandLinesExitWith2) {
    TTempDir dir;
    const std::string path = Copy(dir, FixturePath("sox-pcm16-mono-8k.wav"), "file.wav");
    for (const std::vector<std::string>& args : {std::vector<std::string>{path, "--delete"},
                                                 {path, "0x0C", "--delete", "--add-pad"},
                                                 {path, "0x0C", "--extract"},
                                                 {path, "0x0C", "--delete", "size=4"},
                                                 {path, "0x0C", "--cut-trailing"},
                                                 {path, "0x0C", "--delete", "--with-header"},
                                                 {"--mend-sizes", path, "--cut-trailing"}}) {
        const TToolRun run = EditWithShippedDefs(dir, args);
        EXPECT_EQ(run.ExitCode, 2) << args[1] << " " << args.back() << ": " << run.Err;
    }
}

// A write cut short by a file-size limit, or refused by a file with another name, leaves the file.
TEST(StructureTool, AFailedWriteLeavesTheFileAndNoTemporary) {
    const auto prlimit = FindProgram("prlimit");
    if (!prlimit)
        GTEST_SKIP() << "prlimit is not installed";
    TTempDir dir;
    const std::string path = Copy(dir, FixturePath("ffmpeg-mjpeg-pcm.avi"), "file.avi");
    const std::vector<std::uint8_t> before = ReadAllBytes(path);
    const TToolRun limited =
        RunTool(prlimit->c_str(), dir,
                {"--fsize=8192", CHUNKWELL_EDIT_EXE, "--defs", CHUNKWELL_DATA_DIR, path, "0xD4", "--delete"});
    EXPECT_EQ(limited.ExitCode, 1) << limited.Err;
    EXPECT_FALSE(limited.Signalled);
    EXPECT_NE(limited.Err.find("was not written"), std::string::npos) << limited.Err;
    EXPECT_TRUE(ReadAllBytes(path) == before);
    EXPECT_EQ(Leftovers(dir, {"file.avi"}), std::set<std::string>{});

    ASSERT_EQ(link(path.c_str(), dir.File("other-name.avi").c_str()), 0);
    const TToolRun linked = EditWithShippedDefs(dir, {path, "0xD4", "--delete"});
    EXPECT_EQ(linked.ExitCode, 1);
    EXPECT_NE(linked.Err.find("hard links"), std::string::npos) << linked.Err;
    EXPECT_TRUE(ReadAllBytes(path) == before);
    EXPECT_EQ(Leftovers(dir, {"file.avi", "other-name.avi"}), std::set<std::string>{});
}

// Progress is for a person at a terminal; a script reading the error stream gets the messages alone.
TEST(StructureTool, PrintsProgressOnATerminalOnly) {
    const auto script = FindProgram("script");
    if (!script)
        GTEST_SKIP() << "script (util-linux) is not installed";
    TTempDir dir;
    const std::string piped = Copy(dir, FixturePath("ffmpeg-mjpeg-pcm.avi"), "piped.avi");
    const TToolRun plain = EditWithShippedDefs(dir, {piped, "0xD4", "--delete"});
    ASSERT_EQ(plain.ExitCode, 0) << plain.Err;
    EXPECT_EQ(plain.Err, "");

    const std::string shown = Copy(dir, FixturePath("ffmpeg-mjpeg-pcm.avi"), "shown.avi");
    const std::string command =
        std::string(CHUNKWELL_EDIT_EXE) + " --defs " + CHUNKWELL_DATA_DIR + " " + shown + " 0xD4 --delete";
    const TToolRun onTerminal = RunTool(script->c_str(), dir, {"-qec", command, "/dev/null"});
    ASSERT_EQ(onTerminal.ExitCode, 0) << onTerminal.Out;
    EXPECT_NE(onTerminal.Out.find("chunkwell-edit: 100% written"), std::string::npos) << onTerminal.Out;
    EXPECT_TRUE(ReadAllBytes(shown) == ReadAllBytes(piped));
}

// The copy of a 4 GiB data chunk, most of it a hole, takes no room for the hole and little time.
TEST(StructureTool, DeleteBeforeA4GiBSparseDataChunk) {
    TTempDir dir;
    std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath("sox-pcm16-mono-8k.wav"));
    bytes.resize(36);
    const std::string junk = std::string("JUNK\x1c\0\0\0", 8) + std::string(28, 'j');
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    const std::uint32_t dataSize = 0xF0000000u;
    const std::uint32_t riffSize = 4 + 24 + 36 + 8 + dataSize;
    for (const char c : std::string("data"))
        bytes.push_back(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(dataSize >> (8 * i)));
        bytes[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    }
    const std::string path = dir.Write("big.wav", bytes);
    const std::uint64_t size = bytes.size() + std::uint64_t{dataSize};
    ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
    // The last sample frames hold something, so that a copy that drops the end shows.
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "tail", 4, static_cast<off_t>(size - 4)), 4);
    close(fd);

    const auto start = std::chrono::steady_clock::now();
    const TToolRun run = EditWithShippedDefs(dir, {path, "0x24", "--delete"});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    std::printf("delete before a 4 GiB sparse data chunk: %.3f s\n", seconds);

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), size - 36);
    EXPECT_LT(info.st_blocks * 512, 16 << 20) << "the hole was written out";
    const auto tail = ReadBytesAt(path, size - 36 - 4, 4);
    EXPECT_EQ(tail, (std::vector<std::uint8_t>{'t', 'a', 'i', 'l'}));
    const TToolRun dump = DumpWithShippedDefs(dir, {"--no-fields", path});
    EXPECT_NE(dump.Out.find("  0x00000000: [RIFF]    4026531876 | [WAVE] : Wave Audio\n"), std::string::npos)
        << dump.Out;
    EXPECT_NE(dump.Out.find("    0x00000024: [data]    4026531840 | Data\n"), std::string::npos) << dump.Out;
}

} // namespace
