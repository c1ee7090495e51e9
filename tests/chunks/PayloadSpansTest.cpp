// The payload no size write may touch: which bytes of a reading are data, sub-types, samples and frames,
// and the mends and edits left out where an older plan wrote a size over samples a chunk's own size
// claims, past a "header" found inside them.
#include "PayloadSpans.h"
#include "ChunkBuilder.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "SizeMending.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

class PayloadSpansTest : public ::testing::Test {
protected:
    const TRiffChunkReader& Scan(const std::vector<std::uint8_t>& bytes, bool bigEndian = false) {
        FReader = std::make_unique<TRiffChunkReader>(FDir.Write("payload.bin", bytes),
                                                     FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
        FReader->FBigEndian = bigEndian;
        FReader->FOddPadding = true;
        FReader->FLenientSizes = true;
        FReader->ScanFile(0);
        return *FReader;
    }

    TTempDir FDir;
    std::unique_ptr<TRiffChunkReader> FReader;
};

// "ID@offset samples/data/claimed" of the span a write lies in, empty for none.
std::string PayloadHitText(const TChunkList& chunks, const std::optional<TPayloadSpan>& hit) {
    if (!hit)
        return "";
    std::string text(IdText(chunks[hit->Chunk].ID));
    text.append("@").append(std::to_string(chunks[hit->Chunk].Offset));
    text.append(hit->Claimed ? " claimed" : hit->Samples ? " samples" : " data");
    return text;
}

// A WAVE whose data size (100) ends where no chunk starts, with 200 bytes of samples after its header
// that hold, 40 bytes in, four printable bytes and Fake (a size, and what follows it).
std::vector<std::uint8_t> WaveWithFakeHeaderInData(const std::vector<std::uint8_t>& fake) {
    std::vector<std::uint8_t> samples(200, 0x01);
    std::copy(fake.begin(), fake.end(), samples.begin() + 40);
    return TChunkBuilder()
        .Begin("RIFF", "WAVE")
        .Chunk("fmt ", Zeros(16))
        .Header("data", 100)
        .Raw(samples)
        .End()
        .Bytes();
}

TEST_F(PayloadSpansTest, WritesInsideDataSubTypesAndSamplesAreFound) {
    // RIFF@0 WAVE, fmt @12 (16 bytes), LIST@36 INFO with INAM@48 (2 bytes), ds64@58 (8), data@74 (8).
    const TRiffChunkReader& reader = Scan(TChunkBuilder()
                                              .Begin("RIFF", "WAVE")
                                              .Chunk("fmt ", Zeros(16))
                                              .Begin("LIST", "INFO")
                                              .Chunk("INAM", TextBytes("ab"))
                                              .End()
                                              .Chunk("ds64", Zeros(8))
                                              .Chunk("data", Zeros(8))
                                              .End()
                                              .Bytes());
    struct TWriteCase {
        const char* Name;
        TPayloadWrite Write;
        const char* Hit;
    };
    const TWriteCase cases[] = {
        {"the form's size", {4, 4, false}, ""},
        {"a leaf's size", {16, 4, false}, ""},
        {"a leaf's data", {20, 4, false}, "fmt @12 data"},
        {"a list's size", {40, 4, false}, ""},
        {"a list's sub-type", {44, 4, false}, "LIST@36 data"},
        {"a child's size", {52, 4, false}, ""},
        {"a ds64 field in a ds64 chunk", {66, 8, true}, ""},
        {"another field in a ds64 chunk", {66, 4, false}, "ds64@58 data"},
        {"the samples' size", {78, 4, false}, ""},
        {"the samples", {82, 4, false}, "data@74 samples"},
        {"across the samples' header and data", {80, 4, false}, "data@74 samples"},
        {"after the file", {90, 4, false}, ""},
    };
    std::vector<TPayloadWrite> writes;
    for (const TWriteCase& c : cases)
        writes.push_back(c.Write);
    const auto hits = PayloadSpansWritten(reader.FChunks, reader.FFileSize, writes);
    ASSERT_EQ(hits.size(), std::size(cases));
    for (std::size_t i = 0; i < hits.size(); ++i)
        EXPECT_EQ(PayloadHitText(reader.FChunks, hits[i]), cases[i].Hit) << cases[i].Name;
}

// A record of a chunk list, as a reading may have listed it.
TRiffChunk ListedChunk(const char* id, std::uint32_t size, std::int32_t level, std::uint64_t offset,
                       std::uint64_t walkSize, TSizeSource source, const char* subId = nullptr) {
    TRiffChunk chunk{};
    std::memcpy(chunk.ID, id, 4);
    chunk.Size = size;
    if (subId)
        std::memcpy(chunk.SubID, subId, 4);
    chunk.Level = level;
    chunk.Offset = offset;
    chunk.SetWalkSizeAndFlags(walkSize, subId != nullptr, true, false, false, source);
    return chunk;
}

TEST(PayloadSpans, SamplesClaimedPastAFoundHeaderArePayload) {
    // The 244 bytes of WaveWithFakeHeaderInData as a reading that searched the samples listed them: data
    // read to 40 bytes, up to an [abcd] at 84 of placeholder size, read to the form's end. The reading no
    // longer searches samples; the guard still judges any list it is given. The data's own size claims
    // bytes 84 to 144.
    constexpr std::uint64_t fileSize = 244;
    TChunkList chunks;
    chunks.push_back(ListedChunk("RIFF", 236, 0, 0, 236, TSizeSource::Header, "WAVE"));
    chunks.push_back(ListedChunk("fmt ", 16, 1, 12, 16, TSizeSource::Header));
    chunks.push_back(ListedChunk("data", 100, 1, 36, 40, TSizeSource::NextChunk));
    chunks.push_back(ListedChunk("abcd", 0xFFFFFFFF, 1, 84, 152, TSizeSource::Placeholder));
    const auto hits = PayloadSpansWritten(chunks, fileSize, {{88, 4, false}, {40, 4, false}});
    EXPECT_EQ(PayloadHitText(chunks, hits[0]), "data@36 claimed");
    EXPECT_EQ(PayloadHitText(chunks, hits[1]), "");
    const auto inserted = SamplesAltered(chunks, fileSize, 84, 84);
    ASSERT_TRUE(inserted);
    EXPECT_TRUE(inserted->Claimed);
    EXPECT_FALSE(SamplesAltered(chunks, fileSize, 36, 36));
    EXPECT_EQ(PayloadHitText(chunks, SamplesAltered(chunks, fileSize, 100, 120)), "data@36 claimed");
    // Past what the data's size claims, the bytes are [abcd]'s, whose ID holds no samples.
    EXPECT_FALSE(SamplesAltered(chunks, fileSize, 200, 244));
}

// Files where a plan once wrote a size over samples: the size of a "chunk" found inside samples that
// their chunk's own size claims, and the sample chunk's size that handed them to it. Samples are no
// longer searched, so the last sample chunk's mend now takes them all in and a frame keeps its size;
// a sub-type read as part of a header is still left out. A header the reading found where its chunk's
// size ends is no such place.
struct TPayloadMendCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool BigEndian;
    const char* Mends;   // "ID@offset old->new; "
    const char* LeftOut; // "ID@offset: the reason; "
};

std::vector<TPayloadMendCase> PayloadMendCases() {
    std::vector<std::uint8_t> placeholder = TextBytes("abcd");
    placeholder.insert(placeholder.end(), 4, 0xFF);
    std::vector<TPayloadMendCase> cases;
    cases.push_back({"PlaceholderInsideWaveSamples", WaveWithFakeHeaderInData(placeholder), false,
                     "data@36 100->200; ", ""});
    {
        // Big-endian: SSND's size ends inside its samples, where four printable bytes and 0xFFFFFFFF lie.
        std::vector<std::uint8_t> samples(120, 0x02);
        std::copy(placeholder.begin(), placeholder.end(), samples.begin() + 30);
        cases.push_back({"PlaceholderInsideAiffSamples",
                         TChunkBuilder(true)
                             .Begin("FORM", "AIFF")
                             .Chunk("COMM", Zeros(18))
                             .Header("SSND", 80)
                             .Raw(samples)
                             .End()
                             .Bytes(),
                         true, "SSND@38 80->120; ", ""});
    }
    {
        // A frame of a movi list whose size ends inside its bytes.
        std::vector<std::uint8_t> frame(60, 0x03);
        std::copy(placeholder.begin(), placeholder.end(), frame.begin() + 20);
        cases.push_back({"PlaceholderInsideAviFrame",
                         TChunkBuilder()
                             .Begin("RIFF", "AVI ")
                             .Begin("LIST", "movi")
                             .Header("00dc", 40)
                             .Raw(frame)
                             .End()
                             .End()
                             .Bytes(),
                         false, "", ""});
    }
    {
        // A movi list of size 1 (a placeholder gone wrong): the reading takes its sub-type's last bytes and
        // the first frame's ID for a header, whose size would be written over the frame's.
        TChunkBuilder b;
        b.Begin("RIFF", "AVI ").Header("LIST", 1).Raw(TextBytes("movi")).Chunk("00dc", Zeros(10)).End();
        cases.push_back(
            {"MoviListOfSizeOne", b.Bytes(), false, "",
             "vi00@22: its header at 0x00000016 overlaps the sub-type of [LIST] at 0x0000000C: a size "
             "written there would change them; "});
    }
    {
        // A data size 16 bytes too large, up to the list after it: the list's header is where the search
        // finds it and is read by its own size, so the data's mend stands.
        TChunkBuilder b;
        b.Begin("RIFF", "WAVE").Chunk("fmt ", Zeros(16)).Header("data", 24).Raw(Zeros(8));
        b.Begin("LIST", "INFO").Chunk("INAM", TextBytes("ab")).End().End();
        cases.push_back({"StaleSizeUpToAList", b.Bytes(), false, "data@36 24->8; ", ""});
    }
    return cases;
}

void PrintTo(const TPayloadMendCase& c, std::ostream* out) {
    *out << c.Name;
}

class PayloadMendTest : public ::testing::TestWithParam<TPayloadMendCase> {
protected:
    TTempDir FDir;
};

TEST_P(PayloadMendTest, NoMendWritesIntoSamples) {
    const TPayloadMendCase& c = GetParam();
    TRiffChunkReader reader(FDir.Write("mend.bin", c.Bytes), FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
    reader.FBigEndian = c.BigEndian;
    reader.FOddPadding = true;
    reader.FLenientSizes = true;
    reader.ScanFile(0);
    const TMendPlan plan = PlanSizeMends(reader);
    std::string mends;
    for (const TSizeMend& mend : plan.Mends)
        mends.append(IdText(mend.ID))
            .append("@")
            .append(std::to_string(mend.ChunkOffset))
            .append(" ")
            .append(std::to_string(mend.OldSize))
            .append("->")
            .append(std::to_string(mend.NewSize))
            .append("; ");
    EXPECT_EQ(mends, c.Mends);
    std::string leftOut;
    for (const TLeftOutMend& left : plan.LeftOut) {
        leftOut.append(IdText(left.Mend.ID))
            .append("@")
            .append(std::to_string(left.Mend.ChunkOffset))
            .append(": ")
            .append(left.Reason)
            .append("; ");
    }
    EXPECT_EQ(leftOut, c.LeftOut);
}

INSTANTIATE_TEST_SUITE_P(Files, PayloadMendTest, ::testing::ValuesIn(PayloadMendCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
