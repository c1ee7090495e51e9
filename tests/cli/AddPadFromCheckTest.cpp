// The offset that chunkwell-dump --check prints for a missing pad byte is the one chunkwell-edit
// --add-pad takes: on a soundfont Debian ships (its smpl chunk lacks the pad byte at the end of its list)
// and on sox WAVEs with an odd chunk put before their data without one. The mended copy gains exactly
// the pad byte, reads clean, and decodes as the intact file does; the pad byte of a list that its last
// chunk's missing one leaves odd is refused.
#include "ChunkBuilder.h"
#include "Decoders.h"
#include "TempDir.h"
#include "TestData.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <utility>

namespace {

struct TUnpaddedFile {
    std::string Name;
    std::string Extension;
    std::string Id; // of the chunk whose pad byte mends the file
    // Made by the test that uses it: a soundfont is too large to read while the tests are registered.
    std::function<std::vector<std::uint8_t>()> Bytes;
    // The file whose decoding the mended one must match.
    std::string Intact;
};

// sox-pcm16-mono-8k.wav (RIFF 836: "fmt " 16 at 12, "data" 800 at 36) with Chunk put before its data.
std::vector<std::uint8_t> SoxWaveWith(const std::string& chunk) {
    std::vector<std::uint8_t> bytes = ReadAllBytes(FixturePath("sox-pcm16-mono-8k.wav"));
    bytes.insert(bytes.begin() + 36, chunk.begin(), chunk.end());
    bytes[4] = static_cast<std::uint8_t>(bytes[4] + chunk.size());
    return bytes;
}

std::vector<TUnpaddedFile> UnpaddedFiles() {
    const std::string intact = FixturePath("sox-pcm16-mono-8k.wav");
    std::vector<TUnpaddedFile> files = {
        // A "note" of 3 bytes, the data header right after it.
        {"SoxWaveWithAnOddChunkBeforeItsData", ".wav", "note",
         [] { return SoxWaveWith(std::string("note\x03\0\0\0abc", 11)); }, intact},
        // A LIST of 15 bytes whose "abcd" of 3 bytes ends it: both lack their pad byte, and the chunk's
        // mends both.
        {"SoxWaveWithAListEndingInAnOddChunk", ".wav", "abcd",
         [] { return SoxWaveWith(std::string("LIST\x0f\0\0\0noteabcd\x03\0\0\0xyz", 23)); }, intact}};
    const std::string font = "/usr/share/sounds/sf3/FluidR3Mono_GM.sf3";
    if (std::filesystem::exists(font))
        files.push_back({"DebianSoundfont", ".sf3", "smpl", [font] { return ReadAllBytes(font); }, font});
    return files;
}

void PrintTo(const TUnpaddedFile& file, std::ostream* out) {
    *out << file.Name;
}

// Per missing pad byte that --check prints: the offset as the text gives it ("0x0000000C"), and the ID.
std::vector<std::pair<std::string, std::string>> PrintedPadOffsets(const std::string& check) {
    std::vector<std::pair<std::string, std::string>> offsets;
    const std::regex line("(0x[0-9A-F]{8}): \\[(.{4})\\] odd size [0-9]+ and no pad byte ");
    for (auto it = std::sregex_iterator(check.begin(), check.end(), line); it != std::sregex_iterator(); ++it)
        offsets.emplace_back((*it)[1].str(), (*it)[2].str());
    return offsets;
}

class AddPadFromCheck : public ::testing::TestWithParam<TUnpaddedFile> {};

TEST_P(AddPadFromCheck, TakesTheOffsetCheckPrints) {
    const TUnpaddedFile& file = GetParam();
    TTempDir dir;
    const std::vector<std::uint8_t> before = file.Bytes();
    const std::string path = dir.Write("file" + file.Extension, before);

    const TToolRun check = DumpWithShippedDefs(dir, {"--check", path});
    EXPECT_EQ(check.ExitCode, 3) << check.Out;
    const TToolRun dump = DumpWithShippedDefs(dir, {"--no-fields", path});
    const TToolRun json = DumpWithShippedDefs(dir, {"--check", "--json", path});
    std::string offset;
    for (const auto& [printed, id] : PrintedPadOffsets(check.Out)) {
        // The chunk's own offset, as the dump lists the chunk, and the JSON's offset of the same problem.
        EXPECT_NE(dump.Out.find(printed + ": [" + id + "]"), std::string::npos) << printed << '\n'
                                                                                << dump.Out;
        const std::regex problem("\\{\"offset\":" + std::to_string(std::stoull(printed, nullptr, 16)) +
                                 ",\"id\":\"" + id + "\",\"kind\":\"(missing-pad|no-pad-before-next)\"");
        EXPECT_TRUE(std::regex_search(json.Out, problem)) << printed << '\n' << json.Out;
        if (id == file.Id) {
            offset = printed;
            continue;
        }
        // A list whose last chunk's missing pad byte leaves it odd: a pad byte after the list would leave
        // the chunk's missing.
        const TToolRun refused =
            EditWithShippedDefs(dir, {path, printed, "--add-pad", "--output", dir.File("refused")});
        EXPECT_EQ(refused.ExitCode, 1) << refused.Out;
        EXPECT_NE(refused.Err.find("lacks its pad byte: add that one"), std::string::npos) << refused.Err;
        EXPECT_FALSE(std::filesystem::exists(dir.File("refused")));
    }
    ASSERT_NE(offset, "") << "no missing pad byte of [" << file.Id << "] in\n" << check.Out;

    const std::string mended = dir.File("mended" + file.Extension);
    const TToolRun edit = EditWithShippedDefs(dir, {path, offset, "--add-pad", "--output", mended});
    ASSERT_EQ(edit.ExitCode, 0) << edit.Err;
    EXPECT_EQ(ReadAllBytes(path), before) << "--output wrote to FILE";

    // One zero byte after the chunk's data; everything after it as it was.
    const std::vector<std::uint8_t> after = ReadAllBytes(mended);
    const auto at = static_cast<std::size_t>(std::stoull(offset, nullptr, 16));
    const std::size_t padAt = at + 8 + LittleEndian32At(before, at + 4);
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after[padAt], 0);
    EXPECT_TRUE(std::equal(before.begin() + static_cast<std::ptrdiff_t>(padAt), before.end(),
                           after.begin() + static_cast<std::ptrdiff_t>(padAt) + 1))
        << "bytes after the pad byte moved or changed";
    const TToolRun clean = DumpWithShippedDefs(dir, {"--check", mended});
    EXPECT_EQ(clean.ExitCode, 0) << clean.Out;
    EXPECT_EQ(clean.Out, "No problems found.\n");

    int decoded = 0;
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        if (!Opens(decoder, mended))
            continue;
        const std::optional<std::string> intact = decoder.Decode(dir, file.Intact);
        if (!intact)
            continue;
        const std::optional<std::string> is = decoder.Decode(dir, mended);
        ASSERT_TRUE(is) << decoder.Name << " does not open the mended file";
        EXPECT_TRUE(*is == *intact) << decoder.Name << " decodes other audio: " << is->size()
                                    << " bytes, were " << intact->size();
        ++decoded;
    }
    if (decoded == 0)
        GTEST_SKIP() << "no installed decoder opens " << file.Name
                     << " (scripts/install-deps.sh installs them)";
}

INSTANTIATE_TEST_SUITE_P(RealFiles, AddPadFromCheck, ::testing::ValuesIn(UnpaddedFiles()),
                         [](const auto& info) { return info.param.Name; });

} // namespace
