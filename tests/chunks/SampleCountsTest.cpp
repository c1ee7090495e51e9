// The sample counts that follow a mended data or SSND size: which counts the check reports and the mend
// sets (a placeholder, or the frames of the stale size, of samples whose frames the bytes tell), which it
// leaves alone, and that the mended bytes need nothing more.
#include "SampleCounts.h"
#include "ChunkBuilder.h"
#include "ChunkProblems.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "SizeMending.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// The fmt chunks of the cases: sox's float (18 bytes, cbSize 0), 16-bit stereo PCM, IMA ADPCM, and
// extensible ones whose subformat is float or a GUID of another kind.
enum class TCountedFormat { Float, PcmStereo, Adpcm, ExtensibleFloat, ExtensibleOther, AlignOff };

TChunkBuilder& CountedFmt(TChunkBuilder& b, TCountedFormat format) {
    struct TFields {
        std::uint16_t Tag, Channels, BlockAlign, Bits;
    };
    const TFields fields =
        format == TCountedFormat::PcmStereo ? TFields{1, 2, 4, 16}
        : format == TCountedFormat::Adpcm   ? TFields{0x11, 1, 256, 4}
        : format == TCountedFormat::AlignOff
            ? TFields{1, 1, 3, 16}
            : TFields{format == TCountedFormat::Float ? std::uint16_t{3} : std::uint16_t{0xFFFE}, 1, 4, 32};
    const bool extensible = fields.Tag == 0xFFFE;
    b.Header("fmt ", extensible ? 40 : 18)
        .U16(fields.Tag)
        .U16(fields.Channels)
        .U32(8000)
        .U32(8000u * fields.BlockAlign)
        .U16(fields.BlockAlign)
        .U16(fields.Bits);
    if (!extensible)
        return b.U16(0);
    const std::uint16_t subformat = format == TCountedFormat::ExtensibleFloat ? 3 : 2;
    b.U16(22).U16(32).U32(4).U16(subformat);
    return b.Raw({0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38,
                  static_cast<std::uint8_t>(format == TCountedFormat::ExtensibleOther ? 0x00 : 0x9B), 0x71});
}

constexpr std::uint32_t COUNTED_DATA_BYTES = 40; // ten frames of four bytes

// A WAVE form of fmt, fact and data, 40 bytes of samples after data's header (unprintable, so that no
// header is read in them), as a writer left it: the RIFF and data sizes and the fact count given.
std::vector<std::uint8_t> CountedWave(TCountedFormat format, std::uint32_t riffSize, std::uint32_t dataSize,
                                      std::uint32_t factCount) {
    TChunkBuilder b;
    b.Header("RIFF", riffSize).Raw({'W', 'A', 'V', 'E'});
    CountedFmt(b, format).Header("fact", 4).U32(factCount).Header("data", dataSize);
    return b.Raw(std::vector<std::uint8_t>(COUNTED_DATA_BYTES, 0x81)).Bytes();
}

// The same as an RF64 form: its sizes in ds64 with the sample count given, fact's count 0xFFFFFFFF.
std::vector<std::uint8_t> CountedRf64(std::uint64_t dataSize, std::uint64_t sampleCount) {
    TChunkBuilder b;
    b.Header("RF64", PLACEHOLDER_SIZE).Raw({'W', 'A', 'V', 'E'});
    b.Header("ds64", 28).U64(126).U64(dataSize).U64(sampleCount).U32(0);
    CountedFmt(b, TCountedFormat::Float)
        .Header("fact", 4)
        .U32(PLACEHOLDER_SIZE)
        .Header("data", PLACEHOLDER_SIZE);
    return b.Raw(std::vector<std::uint8_t>(COUNTED_DATA_BYTES, 0x81)).Bytes();
}

// The COMM chunks of the AIFF and AIFC cases: a compression type ("" for an AIFF), channels and
// sampleSize.
struct TCountedComm {
    const char* Compression;
    std::uint16_t Channels, Bits;
};

// An AIFF (or AIFC) form of COMM and SSND, 40 bytes of samples after SSND's offset and blockSize fields,
// as a writer left it: the FORM and SSND sizes, numSampleFrames and SSND's offset given.
std::vector<std::uint8_t> CountedAiff(TCountedComm comm, std::uint32_t formSize, std::uint32_t ssndSize,
                                      std::uint32_t frames, std::uint32_t offset = 0) {
    const bool aifc = comm.Compression[0] != '\0';
    TChunkBuilder b(true);
    b.Header("FORM", formSize).Raw(TextBytes(aifc ? "AIFC" : "AIFF"));
    b.Header("COMM", aifc ? 24 : 18).U16(comm.Channels).U32(frames).U16(comm.Bits);
    b.Raw({0x40, 0x0B, 0xFA, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}); // 8000 Hz, 80-bit extended
    if (aifc)
        b.Raw(TextBytes(comm.Compression)).Raw({0x00, 0x00}); // an empty compressionName, padded
    b.Header("SSND", ssndSize).U32(offset).U32(0);
    return b.Raw(std::vector<std::uint8_t>(COUNTED_DATA_BYTES, 0x81)).Bytes();
}

// Whether the bytes are an IFF form, which is read big-endian.
bool IsCountedIff(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, "FORM");
}

struct TCountCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    const char* Problems; // the count problems of a lenient scan: "kind@offset:found->expected; "
    const char* Mends;    // every mend: "ID@field/width old->new; "
};

void PrintTo(const TCountCase& c, std::ostream* out) {
    *out << c.Name;
}

// The RIFF size that ends the form with the file (18-byte fmt): what the mend writes.
constexpr std::uint32_t COUNTED_RIFF = 4 + 26 + 12 + 8 + COUNTED_DATA_BYTES;
constexpr std::uint32_t COUNTED_FACT_AT = 46; // the count's field, in the fact chunk after an 18-byte fmt
constexpr std::uint32_t COUNTED_DATA_SIZE_AT = 54;

std::vector<TCountCase> CountCases() {
    using F = TCountedFormat;
    return {
        {"FactLeftZero", CountedWave(F::Float, 0, 0, 0), "fact-sample-count@46[fact]:0->10; ",
         "RIFF@4/4 0->90; fact@46/4 0->10; data@54/4 0->40; "},
        {"FactPlaceholder", CountedWave(F::Float, PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, PLACEHOLDER_SIZE),
         "fact-sample-count@46[fact]:4294967295->10; ",
         "RIFF@4/4 4294967295->90; fact@46/4 4294967295->10; data@54/4 4294967295->40; "},
        // sox, killed: a placeholder size past the file and the count of its frames.
        {"FactOfAStaleSizePastTheFile", CountedWave(F::Float, 0x7FFFF032, 0x7FFFF000, 0x1FFFFC00),
         "fact-sample-count@46[fact]:536869888->10; ",
         "RIFF@4/4 2147479602->90; fact@46/4 536869888->10; data@54/4 2147479552->40; "},
        // A header last rewritten after four frames; the samples go on past it.
        {"FactOfAnEarlyHeader", CountedWave(F::Float, 4 + 26 + 12 + 8 + 16, 16, 4),
         "fact-sample-count@46[fact]:4->10; ", "RIFF@4/4 66->90; fact@46/4 4->10; data@54/4 16->40; "},
        {"PcmStereo", CountedWave(F::PcmStereo, 0, 0, 0), "fact-sample-count@46[fact]:0->10; ",
         "RIFF@4/4 0->90; fact@46/4 0->10; data@54/4 0->40; "},
        {"ExtensibleFloat", CountedWave(F::ExtensibleFloat, 0, 0, 0), "fact-sample-count@68[fact]:0->10; ",
         "RIFF@4/4 0->112; fact@68/4 0->10; data@76/4 0->40; "},
        // A count that neither size gives may be meant: left alone.
        {"FactOfNeitherSize", CountedWave(F::Float, 0, 0, 7), "", "RIFF@4/4 0->90; data@54/4 0->40; "},
        {"FactAlreadyRight", CountedWave(F::Float, 0, 0, 10), "", "RIFF@4/4 0->90; data@54/4 0->40; "},
        // Frames a decoder alone can count, or a frame the fmt fields do not agree on.
        {"Compressed", CountedWave(F::Adpcm, 0, 0, 0), "", "RIFF@4/4 0->90; data@54/4 0->40; "},
        {"ExtensibleOfAnotherKind", CountedWave(F::ExtensibleOther, 0, 0, 0), "",
         "RIFF@4/4 0->112; data@76/4 0->40; "},
        {"BlockAlignOff", CountedWave(F::AlignOff, 0, 0, 0), "", "RIFF@4/4 0->90; data@54/4 0->40; "},
        // Only a mended data size takes the count with it.
        {"DataSizeRight", CountedWave(F::Float, COUNTED_RIFF, COUNTED_DATA_BYTES, 0), "", ""},
        // ffmpeg's RF64 to a pipe: every ds64 field 0. Its fact's 0xFFFFFFFF says that ds64 counts.
        {"Rf64SampleCountLeftZero", CountedRf64(0, 0), "ds64-sample-count@36[ds64]:0->10; ",
         "ds64@36/8 0->10; data@28/8 0->40; "},
        {"Rf64SampleCountRight", CountedRf64(0, 10), "", "data@28/8 0->40; "},
        // ffmpeg's AIFF, killed: FORM, SSND and numSampleFrames at 0. 16-bit stereo, 4 bytes a frame.
        {"AiffLeftZero", CountedAiff({"", 2, 16}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->10; ",
         "FORM@4/4 0->86; COMM@22/4 0->10; SSND@42/4 0->48; "},
        {"AiffPlaceholder", CountedAiff({"", 2, 16}, PLACEHOLDER_SIZE, PLACEHOLDER_SIZE, PLACEHOLDER_SIZE),
         "comm-sample-frames@22[COMM]:4294967295->10; ",
         "FORM@4/4 4294967295->86; COMM@22/4 4294967295->10; SSND@42/4 4294967295->48; "},
        // A header last rewritten after four frames.
        {"AiffOfAnEarlyHeader", CountedAiff({"", 2, 16}, 4 + 26 + 8 + 24, 24, 4),
         "comm-sample-frames@22[COMM]:4->10; ", "FORM@4/4 62->86; COMM@22/4 4->10; SSND@42/4 24->48; "},
        // The offset field puts 4 bytes before the first frame: 36 bytes of frames.
        {"AiffFramesAfterAnOffset", CountedAiff({"", 2, 16}, 0, 0, 0, 4),
         "comm-sample-frames@22[COMM]:0->9; ", "FORM@4/4 0->86; COMM@22/4 0->9; SSND@42/4 0->48; "},
        // 24-bit samples in 3 bytes, 6 a frame: the 4 bytes of a partial frame are no frame.
        {"AiffPartialFrame", CountedAiff({"", 2, 24}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->6; ",
         "FORM@4/4 0->86; COMM@22/4 0->6; SSND@42/4 0->48; "},
        {"AiffOfNeitherSize", CountedAiff({"", 2, 16}, 0, 0, 7), "", "FORM@4/4 0->86; SSND@42/4 0->48; "},
        {"AiffSsndSizeRight", CountedAiff({"", 2, 16}, 86, 48, 0), "", ""},
        {"AifcNone", CountedAiff({"NONE", 2, 16}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->10; ",
         "FORM@4/4 0->92; COMM@22/4 0->10; SSND@48/4 0->48; "},
        {"AifcSowt", CountedAiff({"sowt", 1, 16}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->20; ",
         "FORM@4/4 0->92; COMM@22/4 0->20; SSND@48/4 0->48; "},
        {"AifcIn24", CountedAiff({"in24", 1, 24}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->13; ",
         "FORM@4/4 0->92; COMM@22/4 0->13; SSND@48/4 0->48; "},
        {"AifcFloat", CountedAiff({"fl32", 1, 32}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->10; ",
         "FORM@4/4 0->92; COMM@22/4 0->10; SSND@48/4 0->48; "},
        {"AifcDouble", CountedAiff({"FL64", 2, 64}, 0, 0, 0), "comm-sample-frames@22[COMM]:0->2; ",
         "FORM@4/4 0->92; COMM@22/4 0->2; SSND@48/4 0->48; "},
        // Compressed samples, and a sampleSize their type does not store: left alone.
        {"AifcCompressed", CountedAiff({"ima4", 1, 16}, 0, 0, 0), "", "FORM@4/4 0->92; SSND@48/4 0->48; "},
        {"AifcFloatOfAnotherSampleSize", CountedAiff({"fl32", 1, 16}, 0, 0, 0), "",
         "FORM@4/4 0->92; SSND@48/4 0->48; "},
    };
}

std::string DescribeCountMends(const std::vector<TSizeMend>& mends) {
    std::string out;
    for (const TSizeMend& m : mends)
        out.append(IdText(m.ID))
            .append("@")
            .append(std::to_string(m.FieldOffset))
            .append("/")
            .append(std::to_string(m.FieldWidth))
            .append(" ")
            .append(std::to_string(m.OldSize))
            .append("->")
            .append(std::to_string(m.NewSize))
            .append("; ");
    return out;
}

std::string DescribeCountProblems(const std::vector<TChunkProblem>& problems) {
    std::string out;
    for (const TChunkProblem& p : problems) {
        if (!IsSampleCountFault(p.Kind))
            continue;
        out.append(ProblemKindName(p.Kind)).append("@").append(std::to_string(p.Offset));
        out.append("[").append(IdText(p.ID)).append("]:").append(std::to_string(p.Found));
        out.append("->").append(std::to_string(p.Expected.value_or(0))).append("; ");
    }
    return out;
}

class SampleCountsTest : public ::testing::TestWithParam<TCountCase> {
protected:
    const TRiffChunkReader& Scan(const std::vector<std::uint8_t>& bytes, bool lenient) {
        FReader = std::make_unique<TRiffChunkReader>(FDir.Write("counted.wav", bytes),
                                                     FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        FReader->FOddPadding = true;
        FReader->FBigEndian = IsCountedIff(bytes);
        FReader->FLenientSizes = lenient;
        FReader->ScanFile(0);
        return *FReader;
    }

    TTempDir FDir;
    std::unique_ptr<TRiffChunkReader> FReader;
};

TEST_P(SampleCountsTest, CheckAndMendTheCountsThatFollowTheData) {
    const TRiffChunkReader& reader = Scan(GetParam().Bytes, true);
    const std::vector<TChunkProblem> problems = FindChunkProblems(reader);
    EXPECT_EQ(DescribeCountProblems(problems), GetParam().Problems);
    const TMendPlan plan = PlanSizeMends(reader);
    EXPECT_EQ(DescribeCountMends(plan.Mends), GetParam().Mends);
    EXPECT_TRUE(plan.LeftOut.empty());
    // What the check says a count should be is what the mend writes there.
    for (const TChunkProblem& problem : problems) {
        if (!IsSampleCountFault(problem.Kind))
            continue;
        const TSizeMend* mend = MendFor(plan, problem);
        ASSERT_NE(mend, nullptr) << ProblemText(problem);
        EXPECT_EQ(mend->Target, TMendTarget::SampleCount);
        EXPECT_EQ(mend->FieldOffset, problem.Offset);
        EXPECT_EQ(mend->NewSize, *problem.Expected);
    }
}

// The mended bytes: nothing more to report of their counts or to mend, and every byte but the fields
// written as the file held it.
TEST_P(SampleCountsTest, MendedBytesNeedNothingMore) {
    std::vector<std::uint8_t> bytes = GetParam().Bytes;
    std::vector<bool> written(bytes.size(), false);
    for (const TSizeMend& mend : PlanSizeMends(Scan(bytes, true)).Mends) {
        ASSERT_LE(mend.FieldOffset + mend.FieldWidth, bytes.size());
        const std::vector<std::uint8_t> now = EncodeSizeMend(mend, IsCountedIff(bytes));
        for (std::size_t i = 0; i < now.size(); ++i) {
            bytes[mend.FieldOffset + i] = now[i];
            written[mend.FieldOffset + i] = true;
        }
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (!written[at]) {
            ASSERT_EQ(bytes[at], GetParam().Bytes[at]) << "at " << at;
        }
    }
    const TRiffChunkReader& mended = Scan(bytes, true);
    EXPECT_EQ(DescribeCountProblems(FindChunkProblems(mended)), "");
    EXPECT_EQ(DescribeCountMends(PlanSizeMends(mended).Mends), "");
}

// A strict scan reads every size from its header and judges no count.
TEST_P(SampleCountsTest, StrictScanJudgesNoCount) {
    EXPECT_EQ(DescribeCountProblems(FindChunkProblems(Scan(GetParam().Bytes, false))), "");
}

INSTANTIATE_TEST_SUITE_P(Counts, SampleCountsTest, ::testing::ValuesIn(CountCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// Past 4 GiB (a sparse file) the data size cannot be mended in its header, and the fact count that
// would follow it is left out with it.
TEST(SampleCountsOfALargeFile, CountIsLeftOutWithTheDataSize) {
    TTempDir dir;
    const std::string path = dir.Write("large.wav", CountedWave(TCountedFormat::Float, 0, 0, 0));
    std::error_code error;
    std::filesystem::resize_file(path, 5ull << 30, error);
    if (error)
        GTEST_SKIP() << "no sparse file of 5 GiB: " << error.message();
    TRiffChunkReader reader(path, dir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
    reader.FLenientSizes = true;
    reader.FOddPadding = true;
    reader.ScanFile(0);
    const TMendPlan plan = PlanSizeMends(reader);
    EXPECT_EQ(DescribeCountMends(plan.Mends), "");
    std::string leftOut;
    for (const TLeftOutMend& entry : plan.LeftOut)
        leftOut.append(IdText(entry.Mend.ID)).append(": ").append(entry.Reason).append("; ");
    const std::string frames = std::to_string(((5ull << 30) - COUNTED_DATA_SIZE_AT - 4) / 4);
    EXPECT_EQ(leftOut, "RIFF: a 32-bit size cannot hold 5368709112; "
                       "fact: it counts the frames of [data] at 0x00000032, whose size is not mended; "
                       "data: a 32-bit size cannot hold 5368709062; ");
    for (const TChunkProblem& problem : FindChunkProblems(reader))
        if (problem.Kind == TProblemKind::FactSampleCount) {
            EXPECT_EQ(problem.Offset, COUNTED_FACT_AT);
            EXPECT_EQ(
                PlannedProblemText(problem, &plan),
                "sample count 0 does not match the " + frames + " frames of [data], should be " + frames +
                    "; not mended: it counts the frames of [data] at 0x00000032, whose size is not mended");
        }
}

} // namespace
