// The dump tool's text and JSON show a file's bytes as their Latin-1 characters, in valid UTF-8, as the
// window does; --strict writes them as the earlier release did.
#include "ChunkBuilder.h"
#include "KsText.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string BEXT_FILE = std::string(CHUNKWELL_TEST_DATA_DIR) + "/ffmpeg-bext-latin1.wav";

// The label of the description in ffmpeg-bext-latin1.wav, its Latin-1 text whole.
constexpr char DESCRIPTION_LABEL[] = "0x0000002C,256: Caf\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich : Description";

TToolRun Dump(const TTempDir& dir, std::vector<std::string> options, const std::string& file,
              const std::string& defs = CHUNKWELL_DATA_DIR) {
    options.insert(options.end(), {"--defs", defs, file});
    return RunTool(CHUNKWELL_DUMP_EXE, dir, options);
}

bool IsUtf8(const std::string& text) {
    // Every character of the output lies within Latin-1, so the codec's reverse reads all valid output.
    return Utf8ToLatin1(text).has_value();
}

TEST(Latin1Dump, TextShowsTheBextDescriptionAsTheTreeDoes) {
    TTempDir dir;
    const TToolRun run = Dump(dir, {}, BEXT_FILE);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find(std::string("    ") + DESCRIPTION_LABEL + "\n"), std::string::npos) << run.Out;
    EXPECT_TRUE(IsUtf8(run.Out)) << run.Out;
}

TEST(Latin1Dump, JsonShowsTheBextDescriptionAsTheTreeDoes) {
    TTempDir dir;
    const TToolRun run = Dump(dir, {"--json"}, BEXT_FILE);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(
        run.Out.find(
            std::string(
                "\"size\":256,\"kind\":204,\"value\":\"Caf\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich\",\"text\":\"") +
            DESCRIPTION_LABEL + "\""),
        std::string::npos)
        << run.Out;
    EXPECT_TRUE(IsUtf8(run.Out)) << run.Out;
}

TEST(Latin1Dump, StrictTextWritesTheBytesAsBefore) {
    TTempDir dir;
    const TToolRun run = Dump(dir, {"--strict"}, BEXT_FILE);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("    0x0000002C,128:          Caf\xE9 : Description, bytes 1-128\n"),
              std::string::npos)
        << run.Out;
}

// Bytes that are text in a UTF-8 reading but not in a Latin-1 one: D0 BF is "\u043F" read as UTF-8, and
// the two characters "\u00D0\u00BF" read as Latin-1.
TEST(Latin1Dump, IdBytesAreLatin1EvenWhereTheyFormUtf8AndAsBeforeWithStrict) {
    TTempDir dir;
    const auto bytes = TChunkBuilder().Chunk("abcd", {'x', 'y', 0xD0, 0xBF}).Bytes();
    const std::string path = dir.Write("utf8-like.bin", bytes);
    const TToolRun latin1 = Dump(dir, {"--json"}, path, dir.Path());
    EXPECT_NE(latin1.Out.find("\"subId\":\"xy\xC3\x90\xC2\xBF\""), std::string::npos) << latin1.Out;
    const TToolRun strict = Dump(dir, {"--strict", "--json"}, path, dir.Path());
    EXPECT_NE(strict.Out.find("\"subId\":\"xy\xD0\xBF\""), std::string::npos) << strict.Out;
}

// The control characters of Latin-1's upper half would end a line (U+0085) or start a terminal's escape
// sequence (U+009B) as much as those below 32; the text shows them as dots, JSON as what they are.
TEST(Latin1Dump, ControlCharactersOfTheUpperHalfShowAsDotsInText) {
    TTempDir dir;
    dir.WriteText("KnownChunks.ini", "[abcd]\n0=4\t1\tText\n");
    const auto bytes = TChunkBuilder().Chunk("abcd", {0x85, 0x9B, 0xE9, 0x80}).Bytes();
    const std::string path = dir.Write("c1.bin", bytes);

    const TToolRun text = Dump(dir, {}, path, dir.Path());
    EXPECT_NE(text.Out.find("    0x00000008,04:          ..\xC3\xA9. : Text\n"), std::string::npos)
        << text.Out;
    EXPECT_TRUE(IsUtf8(text.Out)) << text.Out;

    const TToolRun json = Dump(dir, {"--json"}, path, dir.Path());
    EXPECT_NE(json.Out.find("\"text\":\"0x00000008,04:          \xC2\x85\xC2\x9B\xC3\xA9\xC2\x80 : Text\""),
              std::string::npos)
        << json.Out;

    const TToolRun strict = Dump(dir, {"--strict"}, path, dir.Path());
    EXPECT_NE(strict.Out.find("    0x00000008,04:          \x85\x9B\xE9\x80 : Text\n"), std::string::npos)
        << strict.Out;
}

} // namespace
