// An AVI that ffmpeg wrote, cut inside its idx1 as a copy or a download is cut: --check tells the cut
// index, --mend-sizes leaves the file as it is, and --delete of the index leaves a file without it, its
// RIFF size right. Before and after, ffmpeg (and GStreamer's avidemux, when installed) reads every frame
// and every sample of the intact file: an index shortened to the entries left would have GStreamer play
// only the frames those entries name, and a RIFF size that ends inside the index has ffmpeg read the
// entries after the last frame as samples.
#include "ChunkBuilder.h"
#include "Decoders.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t INDEX_ENTRY_BYTES = 16;

void PutSize(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t size) {
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(size >> (8 * i));
}

// The offset of the idx1 chunk that ends the file.
std::optional<std::size_t> IndexAt(const std::vector<std::uint8_t>& bytes) {
    const std::string id = "idx1";
    for (std::size_t at = bytes.size() - 8; at-- > 12;)
        if (std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)) &&
            at + 8 + LittleEndian32At(bytes, at + 4) == bytes.size())
            return at;
    return std::nullopt;
}

std::string Hex8(std::size_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%.8zX", offset);
    return text;
}

// A decoding of the video: one line per frame, or nothing when the decoder fails.
using TVideoDecoder = std::function<std::optional<std::string>(const TTempDir&, const std::string&)>;

// ffmpeg's checksum of every video frame it decodes, and GStreamer's avidemux's count of the video
// buffers it hands on, for those installed.
std::vector<std::pair<std::string, TVideoDecoder>> VideoDecoders() {
    std::vector<std::pair<std::string, TVideoDecoder>> decoders;
    if (const auto ffmpeg = FindProgram("ffmpeg"))
        decoders.emplace_back("ffmpeg", [ffmpeg](const TTempDir& dir, const std::string& path) {
            const TToolRun run =
                RunTool(ffmpeg->c_str(), dir,
                        {"-v", "error", "-nostdin", "-i", path, "-map", "0:v", "-f", "framemd5", "-"});
            return run.ExitCode == 0 ? std::optional<std::string>(run.Out) : std::nullopt;
        });
    if (const auto gst = FindProgram("gst-launch-1.0"))
        decoders.emplace_back("gstreamer", [gst](const TTempDir& dir, const std::string& path) {
            const TToolRun run = RunTool(gst->c_str(), dir,
                                         {"-v", "filesrc", "location=" + path, "!", "avidemux", "name=d",
                                          "d.video_0", "!", "fakesink", "sync=false", "silent=false"});
            if (run.ExitCode != 0)
                return std::optional<std::string>();
            std::string frames;
            for (std::size_t at = run.Out.find("chain"); at != std::string::npos;
                 at = run.Out.find("chain", at + 1))
                frames += "frame\n";
            return std::optional<std::string>(frames);
        });
    return decoders;
}

// What every installed decoder reads of Path, video and audio: per decoder its name, the bytes it
// gave and a hash of them (a failure shows short).
std::vector<std::string> Decodings(const TTempDir& dir, const std::string& path) {
    std::vector<std::string> decodings;
    const auto add = [&decodings](const std::string& name, const std::optional<std::string>& decoded) {
        decodings.push_back(decoded ? name + ": " + std::to_string(decoded->size()) + " bytes, hash " +
                                          std::to_string(std::hash<std::string>{}(*decoded))
                                    : name + " fails");
    };
    for (const auto& [name, decode] : VideoDecoders())
        add(name, decode(dir, path));
    for (const TNamedDecoder& decoder : InstalledDecoders())
        if (Opens(decoder, path))
            add(decoder.Name + " audio", decoder.Decode(dir, path));
    return decodings;
}

struct TCut {
    const char* Name;
    // Where the cut falls: entries of the index kept whole, and bytes of the next entry.
    double EntriesKept; // as a share of the index's entries
    std::size_t BytesOfNext;
};

void PrintTo(const TCut& cut, std::ostream* out) {
    *out << cut.Name;
}

class CutIndexTool : public ::testing::TestWithParam<TCut> {};

TEST_P(CutIndexTool, CheckTellsItMendLeavesItDeleteRemovesItAndEveryFrameDecodes) {
    TTempDir dir;
    const std::optional<std::string> ffmpeg = FindProgram("ffmpeg");
    if (!ffmpeg)
        GTEST_SKIP() << "ffmpeg makes the AVI (scripts/install-deps.sh installs it)";
    const std::string intact = dir.File("intact.avi");
    const TToolRun made = RunTool(ffmpeg->c_str(), dir,
                                  {"-v",
                                   "error",
                                   "-nostdin",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "testsrc=size=64x48:rate=10",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:sample_rate=8000",
                                   "-t",
                                   "3",
                                   "-c:v",
                                   "mjpeg",
                                   "-c:a",
                                   "pcm_s16le",
                                   "-f",
                                   "avi",
                                   intact});
    ASSERT_EQ(made.ExitCode, 0) << made.Err;
    const std::vector<std::uint8_t> whole = ReadAllBytes(intact);
    const std::optional<std::size_t> index = IndexAt(whole);
    ASSERT_TRUE(index) << "ffmpeg wrote no idx1 at the end of the file";
    const std::size_t entries = LittleEndian32At(whole, *index + 4) / INDEX_ENTRY_BYTES;
    ASSERT_GE(entries, 8u);
    const std::size_t held =
        static_cast<std::size_t>(GetParam().EntriesKept * static_cast<double>(entries)) * INDEX_ENTRY_BYTES +
        GetParam().BytesOfNext;
    const std::vector<std::uint8_t> cut(whole.begin(),
                                        whole.begin() + static_cast<std::ptrdiff_t>(*index + 8 + held));
    const std::string path = dir.Write("cut.avi", cut);
    const std::vector<std::string> decoded = Decodings(dir, intact);

    const std::string cutShort = Hex8(*index) +
                                 ": [idx1] idx1 is cut short: players may trust the half that is "
                                 "left; delete it or rebuild it\n";
    const std::string formLeft = "0x00000000: [RIFF] form size " + std::to_string(whole.size() - 8) +
                                 " is not the file size minus 8, should be " +
                                 std::to_string(cut.size() - 8) + "; not mended: it holds [idx1] at " +
                                 Hex8(*index) + ", which the file cuts short";
    const std::string check = DumpWithShippedDefs(dir, {"--check", path}).Out;
    EXPECT_EQ(check.rfind(formLeft, 0), 0u) << check;
    EXPECT_EQ(check.substr(check.find('\n') + 1), cutShort);

    // Neither the index nor the form around it is mended: ended inside the index, the form would let
    // ffmpeg read the entries after the last frame as samples.
    const std::string mended = dir.File("mended.avi");
    const TToolRun mend = EditWithShippedDefs(dir, {"--mend-sizes", "--output", mended, path});
    ASSERT_EQ(mend.ExitCode, 0) << mend.Err;
    EXPECT_EQ(mend.Out.rfind("nothing to mend\nnot mended: 0x00000000  RIFF", 0), 0u) << mend.Out;
    EXPECT_NE(mend.Out.find("\nnot mended: " + Hex8(*index) + "  idx1"), std::string::npos) << mend.Out;
    EXPECT_EQ(ReadAllBytes(mended), cut);
    EXPECT_EQ(Decodings(dir, path), decoded);

    // What is left of the index goes, and the RIFF size is set to what is left before it.
    const TToolRun removed = EditWithShippedDefs(dir, {path, Hex8(*index), "--delete"});
    ASSERT_EQ(removed.ExitCode, 0) << removed.Err;
    std::vector<std::uint8_t> expected(cut.begin(), cut.begin() + static_cast<std::ptrdiff_t>(*index));
    PutSize(expected, 4, *index - 8);
    EXPECT_EQ(ReadAllBytes(path), expected);
    // Without its index the AVI is told to have none, until a new one is made from its frames.
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", path}).Out.rfind("0x00000000: [RIFF] AVI of ", 0), 0u);
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--strict", "--check", path}).Out, "No problems found.\n");
    EXPECT_EQ(Decodings(dir, path), decoded);
    ASSERT_EQ(EditWithShippedDefs(dir, {"--rebuild-index", path}).ExitCode, 0);
    EXPECT_EQ(DumpWithShippedDefs(dir, {"--check", path}).Out, "No problems found.\n");
    EXPECT_EQ(Decodings(dir, path), decoded);
}

INSTANTIATE_TEST_SUITE_P(AviCutInIdx1, CutIndexTool,
                         ::testing::Values(TCut{"AtItsData", 0, 0}, TCut{"AfterHalfItsEntries", 0.5, 0},
                                           // The last whole entry reads as a chunk that ends at the cut.
                                           TCut{"EightBytesIntoAnEntry", 0.5, 8},
                                           TCut{"OnAnOddByte", 0.5, 5}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
