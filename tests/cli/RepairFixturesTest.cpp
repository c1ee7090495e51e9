// Mends on files that other programs made, broken the ways such files are found broken: a soundfont
// whose odd chunks have no pad byte (the .sf3 files Debian ships), form sizes that are short while every
// chunk is right, junk after the main form, and a zeroed size before valid chunks. For each file that
// chunkwell-dump --check flags: its "should be" sizes are the ones chunkwell-edit --mend-sizes writes
// (or are marked as not mended), the mend of a copy leaves the file as it was, every decoder that opened
// the file opens the copy and reads no fewer samples, and the copy has none of the size faults mended.
#include "Decoders.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {

std::vector<std::uint8_t> Fixture(const std::string& name) {
    return ReadAllBytes(std::string(CHUNKWELL_TEST_DATA_DIR) + "/" + name);
}

void PutSize(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t size, bool bigEndian) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(size >> (bigEndian ? 8 * (3 - i) : 8 * i));
}

// The offset of the first chunk header with ID at or after From, found by its bytes.
std::size_t FindId(const std::vector<std::uint8_t>& bytes, const char* id, std::size_t from = 12) {
    for (std::size_t at = from; at + 8 <= bytes.size(); ++at)
        if (std::equal(id, id + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at)))
            return at;
    ADD_FAILURE() << id << " not found";
    return 0;
}

struct TBrokenFile {
    std::string Name;
    // Made by the test that uses it: the soundfonts alone are 47 MB, too much for every process of
    // test_cli to read while the tests are registered.
    std::function<std::vector<std::uint8_t>()> Bytes;
    // No decoder opens the file before the mend, and every one opens it after.
    bool MendMakesItDecodable = false;
};

// The broken files, made from the tool-made fixtures of tests/data as the faults are found in the wild,
// the cut and streamed fixtures as tools left them, and the soundfonts Debian ships when installed.
std::vector<TBrokenFile> BrokenFiles() {
    std::vector<TBrokenFile> files;
    // RIFF says 16 less than its chunks take: they end at the end of the file.
    files.push_back({"form-short-by-16.wav", [] {
                         auto bytes = Fixture("sox-pcm16-mono-8k.wav");
                         PutSize(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8 - 16), false);
                         return bytes;
                     }});
    // RIFF says one byte less than its content.
    files.push_back({"form-short-by-1.wav", [] {
                         auto bytes = Fixture("sox-pcm16-mono-8k.wav");
                         PutSize(bytes, 4, static_cast<std::uint32_t>(bytes.size() - 8 - 1), false);
                         return bytes;
                     }});
    // RIFF ends inside the bext chunk, before the data.
    files.push_back({"form-ends-in-bext.wav", [] {
                         auto bytes = Fixture("ffmpeg-bext.wav");
                         PutSize(bytes, 4, static_cast<std::uint32_t>(FindId(bytes, "bext") + 100 - 8),
                                 false);
                         return bytes;
                     }});
    // RIFF ends inside the movi list of an AVI: the index after it stays a child.
    files.push_back({"form-ends-in-movi.avi", [] {
                         auto bytes = Fixture("ffmpeg-mjpeg-pcm.avi");
                         PutSize(bytes, 4, static_cast<std::uint32_t>(FindId(bytes, "movi") + 64 - 8), false);
                         return bytes;
                     }});
    // Ten bytes of junk after an AIFF's FORM.
    files.push_back({"junk-after-form.aiff", [] {
                         auto bytes = Fixture("sox-stereo-8k.aiff");
                         for (const char c : std::string("JUNKJUNKJU"))
                             bytes.push_back(static_cast<std::uint8_t>(c));
                         return bytes;
                     }});
    // An AIFF-C whose COMM size was zeroed; SSND follows.
    files.push_back({"zeroed-comm.aifc",
                     [] {
                         auto bytes = Fixture("sox-mono-8k.aifc");
                         PutSize(bytes, FindId(bytes, "COMM") + 4, 0, true);
                         return bytes;
                     },
                     true});
    // The files tools left cut short or with placeholder sizes.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(CHUNKWELL_TEST_DATA_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() &&
            (name.find("-pipe-") != std::string::npos || name.find("-truncated-") != std::string::npos))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names)
        files.push_back({name, [name] { return Fixture(name); }});
    for (const std::string font :
         {"/usr/share/sounds/sf3/FluidR3Mono_GM.sf3", "/usr/share/sounds/sf3/MuseScore_General.sf3"})
        if (std::filesystem::exists(font))
            files.push_back(
                {std::filesystem::path(font).filename().string(), [font] { return ReadAllBytes(font); }});
    return files;
}

// Per size fault that --check says the mend will set: "offset:size" (the chunk's offset, a ds64
// field's offset for a ds64 fault).
std::multiset<std::string> ShouldBeSizes(const std::string& json) {
    std::multiset<std::string> sizes;
    const std::regex problem("\\{\"offset\":([0-9]+),\"id\":\"[^\"]*\",\"kind\":\"([a-z0-9-]+)\"[^\\n]*?"
                             "\"expectedSize\":([0-9]+)([^\\n]*)\\}");
    const std::set<std::string> sizeKinds = {"form-size",        "past-parent",      "past-file",
                                             "placeholder-size", "size-misses-next", "container-too-short",
                                             "ds64-riff-size",   "ds64-data-size"};
    for (auto it = std::sregex_iterator(json.begin(), json.end(), problem); it != std::sregex_iterator();
         ++it) {
        const std::smatch& m = *it;
        if (sizeKinds.count(m[2]) != 0 && m[4].str().find("\"notMended\"") == std::string::npos)
            sizes.insert(m[1].str() + ":" + m[3].str());
    }
    return sizes;
}

// Per line of the mend list: "offset:new size", the offset of the chunk, or of the field for ds64.
std::multiset<std::string> MendedSizes(const std::string& list) {
    std::multiset<std::string> sizes;
    const std::regex line("0x([0-9A-F]{8,})  .{4}  +[0-9]+ +([0-9]+)  0x([0-9A-F]{8,}) (header|ds64)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        const std::string offset = (*it)[4] == "ds64" ? m[3].str() : m[1].str();
        sizes.insert(std::to_string(std::stoull(offset, nullptr, 16)) + ":" + m[2].str());
    }
    return sizes;
}

TToolRun Dump(const TTempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--defs", CHUNKWELL_DATA_DIR, "--no-fields"});
    return RunTool(CHUNKWELL_DUMP_EXE, dir, args);
}

TToolRun Mend(const TTempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--mend-sizes", "--defs", CHUNKWELL_DATA_DIR});
    return RunTool(CHUNKWELL_EDIT_EXE, dir, args);
}

class RepairFixtures : public ::testing::TestWithParam<TBrokenFile> {};

TEST_P(RepairFixtures, MendsWhatCheckSaysAndBreaksNoDecoder) {
    const TBrokenFile& broken = GetParam();
    const std::vector<std::uint8_t> bytes = broken.Bytes();
    TTempDir dir;
    const std::string path = dir.Write(broken.Name, bytes);
    const std::string copy = dir.File("mended-" + broken.Name);

    const TToolRun check = Dump(dir, {"--check", "--json", path});
    ASSERT_EQ(check.ExitCode, 3) << broken.Name << " is not flagged: " << check.Out;
    const TToolRun dry = Mend(dir, {"--dry-run", path});
    ASSERT_EQ(dry.ExitCode, 0) << dry.Err;
    EXPECT_EQ(ShouldBeSizes(check.Out), MendedSizes(dry.Out)) << check.Out << "\n" << dry.Out;

    const TToolRun mend = Mend(dir, {"--output", copy, path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    EXPECT_EQ(ReadAllBytes(path), bytes) << "the original was written";
    ASSERT_EQ(ReadAllBytes(copy).size(), bytes.size());

    // The mended copy has none of the faults the mend set right.
    const TToolRun after = Dump(dir, {"--check", "--json", copy});
    const std::multiset<std::string> left = ShouldBeSizes(after.Out);
    for (const std::string& mended : MendedSizes(dry.Out)) {
        const std::string offset = mended.substr(0, mended.find(':') + 1);
        for (const std::string& fault : left)
            EXPECT_NE(fault.rfind(offset, 0), 0u) << broken.Name << ": still " << fault;
    }

    int decoded = 0;
    for (const TNamedDecoder& decoder : InstalledDecoders()) {
        if (!Opens(decoder, broken.Name))
            continue;
        const std::optional<std::string> before = decoder.Decode(dir, path);
        const std::optional<std::string> mended = decoder.Decode(dir, copy);
        if (broken.MendMakesItDecodable) {
            EXPECT_FALSE(before) << decoder.Name << " opens " << broken.Name;
            EXPECT_TRUE(mended && AudibleBytes(*mended) > 0)
                << decoder.Name << " does not open the mended " << broken.Name;
            ++decoded;
            continue;
        }
        if (!before)
            continue;
        ++decoded;
        ASSERT_TRUE(mended) << decoder.Name << " opened " << broken.Name << " but not its mended copy";
        EXPECT_GE(AudibleBytes(*mended), AudibleBytes(*before))
            << decoder.Name << " reads less of the mended " << broken.Name;
    }
    if (decoded == 0)
        GTEST_SKIP() << "no installed decoder opens " << broken.Name
                     << " (scripts/install-deps.sh installs them)";
}

INSTANTIATE_TEST_SUITE_P(OtherToolsFiles, RepairFixtures, ::testing::ValuesIn(BrokenFiles()),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
