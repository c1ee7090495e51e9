// chunkwell-edit --to-rf64 on sparse WAVEs of 5 and 9 GiB laid out as ffmpeg writes them with -rf64 auto
// (a JUNK chunk of 28 bytes after WAVE, fmt, LIST INFO, data) whose sizes wrapped past 2^32: the headers
// become RF64 in place, our scanner reads the true sizes from ds64, ffprobe the whole duration, and
// ffmpeg the last sample frames as they were written. sox reads such a file by decoding every frame
// before the ones asked for (half a minute for 5 GiB, even for --i), too slow for the suite. Only the headers
// and the last frames take disk space, so each case runs in milliseconds.
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t RF64_TEST_GIB = 1ULL << 30;
constexpr std::uint32_t RF64_TEST_RATE = 48000;
constexpr std::uint32_t RF64_TEST_BLOCK_ALIGN = 4; // stereo 16-bit
constexpr std::size_t RF64_TEST_LAST_FRAMES = 8;

void Rf64TestPut32(std::string& out, std::uint64_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(value >> (8 * i)));
}

struct TFfmpegLayoutWave {
    std::string Header; // up to the data's samples
    std::string LastFrames;
    std::uint64_t RiffSize = 0;
};

// The header ffmpeg writes with -rf64 auto while the size is not yet known, its sizes then wrapped.
TFfmpegLayoutWave FfmpegLayoutWave(std::uint64_t dataSize, std::uint32_t junkSize) {
    TFfmpegLayoutWave wave;
    std::string body = "WAVEJUNK";
    Rf64TestPut32(body, junkSize);
    body.append(junkSize + (junkSize & 1), '\0');
    body += "fmt ";
    Rf64TestPut32(body, 16);
    body += std::string("\x01\x00\x02\x00", 4);
    Rf64TestPut32(body, RF64_TEST_RATE);
    Rf64TestPut32(body, RF64_TEST_RATE * RF64_TEST_BLOCK_ALIGN);
    body += std::string("\x04\x00\x10\x00", 4);
    body += "LIST";
    Rf64TestPut32(body, 26);
    body += "INFOISFT";
    Rf64TestPut32(body, 14);
    body += std::string("Lavf59.27.100\0", 14);
    body += "data";
    Rf64TestPut32(body, dataSize);
    wave.RiffSize = body.size() + dataSize;
    wave.Header = "RIFF";
    Rf64TestPut32(wave.Header, wave.RiffSize);
    wave.Header += body;
    for (std::size_t i = 0; i < RF64_TEST_LAST_FRAMES * RF64_TEST_BLOCK_ALIGN; ++i)
        wave.LastFrames.push_back(static_cast<char>(0x31 + 7 * i));
    return wave;
}

void WriteRf64TestWave(const std::string& path, const TFfmpegLayoutWave& wave) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::uint64_t fileSize = wave.RiffSize + 8;
    const bool written =
        pwrite(fd, wave.Header.data(), wave.Header.size(), 0) == static_cast<ssize_t>(wave.Header.size()) &&
        ftruncate(fd, static_cast<off_t>(fileSize)) == 0 &&
        pwrite(fd, wave.LastFrames.data(), wave.LastFrames.size(),
               static_cast<off_t>(fileSize - wave.LastFrames.size())) ==
            static_cast<ssize_t>(wave.LastFrames.size());
    close(fd);
    ASSERT_TRUE(written);
}

std::string Rf64TestBytesAt(const std::string& path, std::uint64_t at, std::size_t count) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(at));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    return bytes;
}

struct TToRf64Case {
    const char* Name;
    std::uint64_t DataSize;
    std::uint32_t JunkSize;
    // The dump's lines for the form, ds64 and its sample count, the JUNK left of a larger room, data.
    const char* Dump;
};

void PrintTo(const TToRf64Case& c, std::ostream* out) {
    *out << c.Name;
}

class ToRf64Tool : public ::testing::TestWithParam<TToRf64Case> {};

TEST_P(ToRf64Tool, HeadersBecomeRf64AndDecodersReadTheLastFrames) {
    const TToRf64Case& c = GetParam();
    TTempDir dir;
    const std::string path = dir.File("take.wav");
    const TFfmpegLayoutWave wave = FfmpegLayoutWave(c.DataSize, c.JunkSize);
    WriteRf64TestWave(path, wave);

    const TToolRun run = EditWithShippedDefs(dir, {"--to-rf64", path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_NE(run.Out.find("written and read back as RF64"), std::string::npos) << run.Out;
    EXPECT_EQ(Rf64TestBytesAt(path, 0, 8), std::string("RF64\xFF\xFF\xFF\xFF", 8));
    const std::uint64_t dataSizeAt = wave.Header.size() - 4;
    EXPECT_EQ(Rf64TestBytesAt(path, dataSizeAt, 4), std::string(4, '\xFF'));
    const std::uint64_t fileSize = wave.RiffSize + 8;
    EXPECT_EQ(Rf64TestBytesAt(path, fileSize - wave.LastFrames.size(), wave.LastFrames.size()),
              wave.LastFrames);

    const TToolRun dump = DumpWithShippedDefs(dir, {path});
    ASSERT_EQ(dump.ExitCode, 0) << dump.Err;
    std::string shown;
    for (const char* id : {"[RF64]", "[ds64]", "[JUNK]", "[data]", "Sample Count, Low"}) {
        const std::size_t at = dump.Out.find(id);
        if (at != std::string::npos)
            shown += dump.Out.substr(dump.Out.rfind('\n', at) + 1,
                                     dump.Out.find('\n', at) - dump.Out.rfind('\n', at));
    }
    EXPECT_EQ(shown, c.Dump);

    const std::uint64_t frames = c.DataSize / RF64_TEST_BLOCK_ALIGN;
    if (const auto ffprobe = FindProgram("ffprobe")) {
        const TToolRun probe =
            RunTool(ffprobe->c_str(), dir,
                    {"-v", "error", "-show_entries", "stream=duration_ts", "-of", "csv=p=0", path});
        EXPECT_EQ(probe.Out, std::to_string(frames) + "\n") << probe.Err;
    }
    if (const auto ffmpeg = FindProgram("ffmpeg")) {
        // A seek a whole second before the end; the decoding then ends with the last frames.
        const std::string seek = std::to_string(frames / RF64_TEST_RATE - 1);
        const TToolRun decoded =
            RunTool(ffmpeg->c_str(), dir, {"-v", "error", "-ss", seek, "-i", path, "-f", "s16le", "-"});
        ASSERT_GE(decoded.Out.size(), wave.LastFrames.size()) << decoded.Err;
        EXPECT_EQ(decoded.Out.substr(decoded.Out.size() - wave.LastFrames.size()), wave.LastFrames);
    }
}

std::vector<TToRf64Case> ToRf64Cases() {
    return {
        {"FfmpegJunkFiveGiB", 5 * RF64_TEST_GIB, 28,
         "  0x00000000: [RF64]    5368709226 | [WAVE] : Wave Audio\n"
         "    0x0000000C: [ds64]            28 | 64-bit Data Sizes\n"
         "    0x0000006A: [data]    5368709120 | Data\n"
         "      0x00000024,04:    1342177280 : Sample Count, Low\n"},
        {"FfmpegJunkNineGiB", 9 * RF64_TEST_GIB, 28,
         "  0x00000000: [RF64]    9663676522 | [WAVE] : Wave Audio\n"
         "    0x0000000C: [ds64]            28 | 64-bit Data Sizes\n"
         "    0x0000006A: [data]    9663676416 | Data\n"
         "      0x00000024,04:    2415919104 : Sample Count, Low\n"},
        // Room for ds64 and a chunk header more: the rest stays a JUNK chunk.
        {"LargerJunkSplit", 5 * RF64_TEST_GIB, 100,
         "  0x00000000: [RF64]    5368709298 | [WAVE] : Wave Audio\n"
         "    0x0000000C: [ds64]            28 | 64-bit Data Sizes\n"
         "    0x00000030: [JUNK]            64 | Junk (Filler)\n"
         "    0x000000B2: [data]    5368709120 | Data\n"
         "      0x00000024,04:    1342177280 : Sample Count, Low\n"},
        // Too little room for a JUNK header after ds64: the ds64 chunk keeps the JUNK's size.
        {"JunkTooSmallToSplit", 5 * RF64_TEST_GIB, 32,
         "  0x00000000: [RF64]    5368709230 | [WAVE] : Wave Audio\n"
         "    0x0000000C: [ds64]            32 | 64-bit Data Sizes\n"
         "    0x0000006E: [data]    5368709120 | Data\n"
         "      0x00000024,04:    1342177280 : Sample Count, Low\n"},
    };
}

INSTANTIATE_TEST_SUITE_P(Cli, ToRf64Tool, ::testing::ValuesIn(ToRf64Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

struct TToRf64Refusal {
    const char* Name;
    const char* Why;
};

// Files --to-rf64 leaves as they are: a WAVE within 4 GiB, and one that is RF64 already. (A wrapped one
// without the JUNK room, as sox writes it, is converted by copy: ToRf64CopyToolTest.)
TEST(ToRf64ToolRefusals, NothingWrittenAndTheMessageSaysWhy) {
    TTempDir dir;
    const std::string small = dir.File("small.wav");
    WriteRf64TestWave(small, FfmpegLayoutWave(4000, 28));
    TFfmpegLayoutWave rf64 = FfmpegLayoutWave(4000, 28);
    rf64.Header.replace(0, 4, "RF64");
    WriteRf64TestWave(dir.File("rf64.wav"), rf64);
    const TToRf64Refusal refusals[] = {
        {"small.wav", "not a RIFF/WAVE whose sizes wrapped past 4 GiB"},
        {"rf64.wav", "not a RIFF/WAVE whose sizes wrapped past 4 GiB"},
    };
    for (const TToRf64Refusal& refusal : refusals) {
        const std::string path = dir.File(refusal.Name);
        const std::string before = Rf64TestBytesAt(path, 0, 64);
        for (const bool dryRun : {false, true}) {
            const TToolRun run =
                EditWithShippedDefs(dir, dryRun ? std::vector<std::string>{"--dry-run", "--to-rf64", path}
                                                : std::vector<std::string>{"--to-rf64", path});
            EXPECT_EQ(run.ExitCode, 1) << refusal.Name;
            EXPECT_NE(run.Err.find(refusal.Why), std::string::npos) << run.Err;
            EXPECT_NE(run.Err.find("nothing written"), std::string::npos) << run.Err;
            EXPECT_EQ(Rf64TestBytesAt(path, 0, 64), before) << refusal.Name;
        }
    }
}

TEST(ToRf64ToolDryRun, PrintsThePlanAndLeavesTheFile) {
    TTempDir dir;
    const std::string path = dir.File("take.wav");
    const TFfmpegLayoutWave wave = FfmpegLayoutWave(9 * RF64_TEST_GIB, 28);
    WriteRf64TestWave(path, wave);
    const TToolRun run = EditWithShippedDefs(dir, {"--dry-run", "--to-rf64", path});
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Out, "RF64 in place: RIFF size 9663676522, data size 9663676416 (data at 0x0000006A), "
                       "2415919104 sample frames\n"
                       "0x00000000: RIFF -> RF64, size 0xFFFFFFFF; 0x0000006E: data size 0xFFFFFFFF\n"
                       "0x0000000C: JUNK of 28 bytes -> ds64 of 28 bytes\n"
                       "(dry run: nothing written)\n");
    EXPECT_EQ(Rf64TestBytesAt(path, 0, wave.Header.size()), wave.Header);
}

} // namespace
