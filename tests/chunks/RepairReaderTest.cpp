// The repair reader alone: the size it gives one chunk, from the file's bytes, the level the chunk lies
// in and the options, without a scanner around it.
#include "RepairReader.h"
#include "ChunkBuilder.h"
#include "KsBytes.h"
#include "KsFile.h"
#include "ScanBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Stop or Outer at the end of the file.
constexpr std::uint64_t FILE_END = UINT64_MAX;

struct TReaderCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    // The chunk asked about starts at the first byte.
    bool Container = false;
    std::int32_t Level = 1;
    std::uint64_t Stop = FILE_END;
    std::uint64_t Outer = FILE_END;
    bool ReadToStop = false;
    bool OddPadding = true;
    bool BigEndian = false;
    // The size a ds64 chunk gives the chunk's 0xFFFFFFFF.
    std::optional<std::uint64_t> Ds64Size = std::nullopt;
    // Which chunks of the level hold samples, and the IDs the definitions name.
    TLevelSamples Samples = TLevelSamples::None;
    std::vector<std::string> Known = {"FVER", "SSND", "efgh", "next", "LIST", "ICMT", "idx1"};
    // The size source ("header" for the header's own), the walk size, and "unpadded" when so.
    const char* Reading = "";
};

std::vector<std::uint8_t> Join(const TChunkBuilder& builder, const std::vector<std::uint8_t>& more = {}) {
    std::vector<std::uint8_t> bytes = builder.Bytes();
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
}

std::vector<TReaderCase> ReaderCases() {
    std::vector<TReaderCase> cases;
    {
        TReaderCase c{"PlaceholderReadsToTheParentsEnd",
                      Join(TChunkBuilder().Header("data", 0xFFFFFFFF), Zeros(10))};
        c.Reading = "placeholder 10";
        cases.push_back(c);
    }
    {
        // A placeholder where no writer leaves one, before a named header that leads to the end: a size
        // damaged since, read up to that header.
        TChunkBuilder b;
        b.Header("JUNK", 0xFFFFFFFF).Raw(Zeros(4)).Chunk("LIST", TextBytes("INFO"));
        TReaderCase c{"PlaceholderOfAnotherChunkBeforeANamedHeader", b.Bytes()};
        c.Reading = "next-chunk 4";
        cases.push_back(c);
        TChunkBuilder zero;
        zero.Header("JUNK", 0).Raw(Zeros(4)).Chunk("LIST", TextBytes("INFO"));
        TReaderCase z{"SizeOfZeroOfAnotherChunkBeforeANamedHeader", zero.Bytes()};
        z.ReadToStop = true;
        z.Reading = "next-chunk 4";
        cases.push_back(z);
    }
    {
        TReaderCase c{"TopLevelFormOfSizeZero",
                      TChunkBuilder().Header("RIFF", 0).Raw({'W', 'A', 'V', 'E'}).Bytes()};
        c.Container = true;
        c.Level = 0;
        c.Reading = "placeholder 4";
        cases.push_back(c);
    }
    {
        // A stopped AVI recording: the sub-type and the first frame's ID are no chunk header.
        TReaderCase c{"MoviListOfSizeZero", Join(TChunkBuilder().Header("LIST", 0).Raw({'m', 'o', 'v', 'i'}),
                                                 TChunkBuilder().Chunk("00dc", {1, 2, 3, 4}).Bytes())};
        c.Container = true;
        c.Reading = "placeholder 16";
        cases.push_back(c);
    }
    {
        // Inside a form, another list of size 0 holds the chunks that follow its sub-type, each by its own
        // size: here none, and its sub-type is never read as a chunk.
        TReaderCase c{"ListOfSizeZeroInsideAForm",
                      Join(TChunkBuilder().Header("LIST", 0).Raw({'I', 'N', 'F', 'O'}), Zeros(8))};
        c.Container = true;
        c.Reading = "placeholder 4";
        cases.push_back(c);
    }
    {
        // Its children, up to the form's chunk of samples: run to the form's end, it would take in data.
        TChunkBuilder b;
        b.Header("LIST", 0).Raw({'I', 'N', 'F', 'O'}).Chunk("ICMT", {'h', 'i'}).Chunk("data", {1, 2, 3, 4});
        TReaderCase c{"ListOfSizeZeroHoldsItsChildren", b.Bytes()};
        c.Container = true;
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "placeholder 14";
        cases.push_back(c);
    }
    {
        // A movi list of size 0 with the index after its frames: the frames chain to the end of the file
        // too, the index is the first chunk after them.
        TChunkBuilder b;
        b.Header("LIST", 0).Raw({'m', 'o', 'v', 'i'}).Chunk("00dc", {1, 2, 3, 4}).Chunk("idx1", Zeros(16));
        TReaderCase c{"MoviListOfSizeZeroBeforeItsIndex", b.Bytes()};
        c.Container = true;
        c.Samples = TLevelSamples::MoviList;
        c.Known.push_back("00dc");
        c.Reading = "placeholder 16";
        cases.push_back(c);
    }
    {
        // The same with the index cut short by the end of the file: the frames still end at it.
        TChunkBuilder b;
        b.Header("LIST", 0)
            .Raw({'m', 'o', 'v', 'i'})
            .Chunk("00dc", {1, 2, 3, 4})
            .Header("idx1", 32)
            .Raw(Zeros(16));
        TReaderCase c{"MoviListOfSizeZeroBeforeACutIndex", b.Bytes()};
        c.Container = true;
        c.Samples = TLevelSamples::MoviList;
        c.Known.push_back("00dc");
        c.Reading = "placeholder 16";
        cases.push_back(c);
    }
    {
        // GStreamer's avimux stopped: LIST movi of 4 bytes, its sub-type alone, the frames after it.
        TChunkBuilder b;
        b.Header("LIST", 4).Raw({'m', 'o', 'v', 'i'}).Chunk("00db", {1, 2, 3, 4}).Chunk("00db", {5, 6});
        TReaderCase c{"MoviListOfItsSubTypeAloneBeforeFrames", b.Bytes()};
        c.Container = true;
        c.Samples = TLevelSamples::MoviList;
        c.Reading = "placeholder 26";
        cases.push_back(c);
        // And the form that ends with that list: the frames after it are the form's.
        TChunkBuilder form;
        form.Header("RIFF", 16).Raw({'A', 'V', 'I', ' '}).Raw(b.Bytes());
        TReaderCase f{"AviFormEndingWithAnEmptyMoviBeforeFrames", form.Bytes()};
        f.Container = true;
        f.Level = 0;
        f.Reading = "placeholder 38";
        cases.push_back(f);
        // A movi list of 4 bytes before a chunk that is no frame keeps its size.
        TChunkBuilder other;
        other.Header("LIST", 4).Raw({'m', 'o', 'v', 'i'}).Chunk("idx1", Zeros(16));
        TReaderCase o{"MoviListOfItsSubTypeAloneBeforeItsIndex", other.Bytes()};
        o.Container = true;
        o.Samples = TLevelSamples::MoviList;
        o.Reading = "header 4";
        cases.push_back(o);
    }
    {
        TReaderCase c{"StreamedBytesAfterASizeOfZero", Join(TChunkBuilder(true).Header("SSND", 0),
                                                            {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6})};
        c.BigEndian = true;
        c.ReadToStop = true;
        c.Reading = "placeholder 14";
        cases.push_back(c);
    }
    {
        TReaderCase c{"SizeOfZeroBeforeAValidHeader",
                      TChunkBuilder().Header("empt", 0).Chunk("next", {0, 0}).Bytes()};
        c.ReadToStop = true;
        c.Reading = "header 0";
        cases.push_back(c);
    }
    {
        // The same bytes as streamed ones, in a container that was not read to its end: what follows has a
        // chunk's shape, if with an unprintable ID, so the size stands.
        TReaderCase c{"SizeOfZeroBeforeAnUnprintableHeader",
                      Join(TChunkBuilder().Header("SSND", 0), {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6})};
        c.Reading = "header 0";
        cases.push_back(c);
    }
    {
        TReaderCase c{"Ds64SizeInsideTheParent", Join(TChunkBuilder().Header("data", 0xFFFFFFFF), Zeros(10))};
        c.Ds64Size = 10;
        c.Reading = "ds64 10";
        cases.push_back(c);
    }
    {
        TReaderCase c{"Ds64SizePastTheParent", Join(TChunkBuilder().Header("data", 0xFFFFFFFF), Zeros(4))};
        c.Ds64Size = 20;
        c.Reading = "truncated 4";
        cases.push_back(c);
    }
    {
        TReaderCase c{"Ds64SizeOfZeroOfTheForm",
                      Join(TChunkBuilder().Header("RF64", 0xFFFFFFFF).Raw({'W', 'A', 'V', 'E'}), Zeros(8))};
        c.Container = true;
        c.Level = 0;
        c.Ds64Size = 0;
        c.Reading = "placeholder 12";
        cases.push_back(c);
    }
    {
        // A copy cut inside the header of the chunk after the samples: the samples keep their size.
        TReaderCase c{"SampleSizeBeforeACutHeader",
                      Join(TChunkBuilder().Chunk("data", {1, 2, 3, 4}), {'l', 'e', 'v', 'l', 7})};
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "header 4";
        cases.push_back(c);
    }
    {
        // An RF64 recorder killed before it filled in its ds64: dataSize 0 before samples that start with
        // four printable bytes and a size that fits and leads nowhere. They run to the chunks after them.
        TChunkBuilder b;
        b.Header("data", 0xFFFFFFFF).Raw({'a', 'b', 'c', 'd', 3, 0, 0, 0, 5, 6}).Chunk("FVER", Zeros(4));
        TReaderCase c{"Ds64SizeOfZeroOfTheSamples", b.Bytes()};
        c.Ds64Size = 0;
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "next-chunk 10";
        cases.push_back(c);
    }
    {
        // libsndfile killed before it closed a recording: a RIFF size of 8 holds no chunk after the form's
        // type, and the form's chunks follow.
        TReaderCase c{
            "TopLevelFormTooSmallForAChunk",
            Join(TChunkBuilder().Header("RIFF", 8).Raw({'W', 'A', 'V', 'E'}),
                 TChunkBuilder().Chunk("fmt ", Zeros(16)).Header("data", 0).Raw({1, 2, 3, 4}).Bytes())};
        c.Container = true;
        c.Level = 0;
        c.Reading = "placeholder 40";
        cases.push_back(c);
    }
    {
        TReaderCase c{"OwnSizeEndsAtTheParentsEnd", TChunkBuilder().Chunk("fmt ", Zeros(16)).Bytes()};
        c.Reading = "header 16";
        cases.push_back(c);
    }
    {
        // The parent's size is short; the chunk ends with the file, which its level may reach.
        TReaderCase c{"OwnSizePastTheParentToTheFilesEnd", TChunkBuilder().Chunk("fmt ", Zeros(16)).Bytes()};
        c.Stop = 20;
        c.Reading = "header 16";
        cases.push_back(c);
    }
    {
        // The same, where the level may not run past the parent: read to the parent's end.
        TReaderCase c{"OwnSizePastWhereTheLevelMayRun", TChunkBuilder().Chunk("fmt ", Zeros(16)).Bytes()};
        c.Stop = 20;
        c.Outer = 20;
        c.Reading = "truncated 12";
        cases.push_back(c);
    }
    {
        TReaderCase c{"OwnSizeLandsOnAHeader",
                      Join(TChunkBuilder().Chunk("abcd", {1, 2, 3, 4}).Chunk("efgh", {7, 7}), Zeros(6))};
        c.Reading = "header 4";
        cases.push_back(c);
    }
    {
        TReaderCase c{"OddSizeWithItsPadByte",
                      Join(TChunkBuilder().Chunk("abcd", {1, 2, 3}).Chunk("efgh", {7, 7}), Zeros(6))};
        c.Reading = "header 3";
        cases.push_back(c);
    }
    {
        TReaderCase c{"OddSizeWithoutItsPadByte",
                      Join(TChunkBuilder().Chunk("abcd", {1, 2, 3}, false).Chunk("efgh", {7, 7}), Zeros(6))};
        c.Reading = "header 3 unpadded";
        cases.push_back(c);
    }
    {
        // A size one too large, odd: one byte before the next header lie its ID's last three bytes and its
        // size's first, a printable "header" whose size runs past the file, which is none.
        std::vector<std::uint8_t> samples(0x41, 0x80);
        samples.push_back(0); // the pad byte
        TChunkBuilder b;
        b.Header("fmt ", 17).Raw(Zeros(16)).Header("data", 0x41).Raw(samples);
        TReaderCase c{"OddSizeOneTooLargeBeforeAHeader", b.Bytes()};
        c.Known.push_back("data");
        c.Reading = "next-chunk 16";
        cases.push_back(c);
    }
    {
        // A size two bytes short: its last bytes and the next ID's first two make a printable run whose
        // size runs past the file, no header, for the named one two bytes on leads to the end.
        TChunkBuilder b(true);
        b.Header("FVER", 2).Raw({0xA2, 0x80, 'Q', '@'}).Chunk("COMM", Zeros(18));
        TReaderCase c{"SizeTwoShortBeforeANamedHeader", b.Bytes()};
        c.BigEndian = true;
        c.Known.push_back("COMM");
        c.Reading = "next-chunk 4";
        cases.push_back(c);
    }
    {
        TReaderCase c{"OddSizeWithoutPadBytesToRead",
                      Join(TChunkBuilder().Chunk("abcd", {1, 2, 3}, false).Chunk("efgh", {7, 7}), Zeros(6))};
        c.OddPadding = false;
        c.Reading = "header 3";
        cases.push_back(c);
    }
    {
        // An AIFF-C COMM whose size was zeroed: the printable "NONE" inside it leads nowhere, FVER and SSND
        // after it chain to the end of the file.
        TChunkBuilder b(true);
        b.Header("COMM", 0).Raw({0, 1, 0, 0, 0, 6, 0, 16, 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
        b.Raw({'N', 'O', 'N', 'E', 1, ' ', 0, 0})
            .Chunk("FVER", {0xA2, 0x80, 0x51, 0x40})
            .Chunk("SSND", Zeros(12));
        TReaderCase c{"ZeroedSizeReadUpToTheNextHeader", b.Bytes()};
        c.BigEndian = true;
        c.Reading = "next-chunk 26";
        cases.push_back(c);
    }
    {
        TReaderCase c{"NextHeaderAfterAnOddRun",
                      TChunkBuilder().Header("abcd", 0).Raw({1, 2, 3}).Chunk("efgh", {7, 7}).Bytes()};
        c.Reading = "next-chunk 3 unpadded";
        cases.push_back(c);
    }
    {
        // A printable run whose chain ends on bytes that are no header: at the top level the size stands.
        TChunkBuilder b;
        b.Header("abcd", 0).Raw({1, 2, 3, 4}).Chunk("xyzw", {9, 9}).Raw({1, 2, 3, 4, 5, 6});
        TReaderCase c{"PrintableRunThatChainsNowhere", b.Bytes()};
        c.Level = 0;
        c.Reading = "header 0";
        cases.push_back(c);
    }
    {
        // Inside a container the same bytes are taken as the chunk's own, as samples after a size too small.
        TChunkBuilder b;
        b.Header("abcd", 0).Raw({1, 2, 3, 4}).Chunk("xyzw", {9, 9}).Raw({1, 2, 3, 4, 5, 6});
        TReaderCase c{"BytesAfterAShortSizeInAContainer", b.Bytes()};
        c.Reading = "next-chunk 20";
        cases.push_back(c);
    }
    {
        TReaderCase c{"ZeroFillAfterAShortSize", Join(TChunkBuilder().Chunk("abcd", {5, 5}), Zeros(12))};
        c.Reading = "header 2";
        cases.push_back(c);
    }
    {
        // A container's size stands where it ends on no header: its children may still grow it.
        TReaderCase c{
            "ContainerEndingOnNoHeader",
            Join(TChunkBuilder().Header("LIST", 4).Raw({'I', 'N', 'F', 'O'}), {1, 2, 3, 4, 5, 6, 7, 8})};
        c.Container = true;
        c.Reading = "header 4";
        cases.push_back(c);
    }
    {
        // Four printable bytes and a size that fits inside the samples are no header: the samples run to
        // the chunks after them, which chain to the end of the file.
        TChunkBuilder b;
        b.Header("data", 0xFFFFFFFF)
            .Raw({1, 2, 'a', 'b', 'c', 'd', 3, 0, 0, 0, 5, 6})
            .Chunk("FVER", Zeros(4));
        TReaderCase c{"SamplePlaceholderEndsAtTheChunksAfterIt", b.Bytes()};
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "placeholder 12";
        cases.push_back(c);
    }
    {
        TChunkBuilder b;
        b.Header("data", 1000).Raw({1, 2, 'a', 'b', 'c', 'd', 3, 0, 0, 0, 5, 6}).Chunk("FVER", Zeros(4));
        TReaderCase c{"SampleSizePastTheEndEndsAtTheChunksAfterIt", b.Bytes()};
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "next-chunk 12";
        cases.push_back(c);
    }
    {
        // A stale size that lands on the printable run: no chain from there leads to the end.
        TChunkBuilder b;
        b.Header("data", 2).Raw({1, 2, 'a', 'b', 'c', 'd', 3, 0, 0, 0, 5, 6}).Chunk("FVER", Zeros(4));
        TReaderCase c{"StaleSampleSizeInsideTheSamples", b.Bytes()};
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "next-chunk 12";
        cases.push_back(c);
    }
    {
        // A named header inside cut samples whose chain ends in a chunk the file cuts short: the samples
        // are what the file still holds.
        TChunkBuilder b;
        b.Header("data", 1000).Raw({1, 2, 3, 4}).Chunk("efgh", {7, 7}).Header("wxyz", 100).Raw({8, 8});
        TReaderCase c{"CutSamplesWithANamedRunInside", b.Bytes()};
        c.Samples = TLevelSamples::WaveData;
        c.Reading = "truncated 24";
        cases.push_back(c);
    }
    {
        // The same bytes in a chunk that holds no samples: a chain that ends in a cut chunk is no chain.
        TChunkBuilder b;
        b.Header("abcd", 1000).Raw({1, 2, 3, 4}).Chunk("efgh", {7, 7}).Header("wxyz", 100).Raw({8, 8});
        TReaderCase c{"NoNextHeaderBeforeACutChunk", b.Bytes()};
        c.Reading = "truncated 24";
        cases.push_back(c);
    }
    {
        // A frame whose size lands nowhere is never searched, nor stretched over the frames after it.
        TChunkBuilder b;
        b.Header("00dc", 0).Raw({1, 2, 3, 4, 5, 6, 7, 8}).Chunk("01wb", {7, 7});
        TReaderCase c{"FrameIsNeverSearched", b.Bytes()};
        c.Samples = TLevelSamples::Frames;
        c.Known.push_back("01wb");
        c.Reading = "header 0";
        cases.push_back(c);
    }
    {
        // A header whose ID the definitions do not name is not taken for the next one.
        TReaderCase c{"UnnamedNextHeader",
                      TChunkBuilder().Header("abcd", 0).Raw({1, 2, 3}).Chunk("wxyz", {7, 7}).Bytes()};
        c.Level = 0;
        c.Reading = "header 0";
        cases.push_back(c);
    }
    {
        TReaderCase c{"SizePastTheParentAndNoHeader", Join(TChunkBuilder().Header("data", 964), Zeros(20))};
        c.Reading = "truncated 20";
        cases.push_back(c);
    }
    return cases;
}

void PrintTo(const TReaderCase& c, std::ostream* out) {
    *out << c.Name;
}

class RepairReaderTest : public ::testing::TestWithParam<TReaderCase> {
protected:
    // What the repair reader makes of the case's chunk, as the case's Reading says it.
    std::string Read() {
        const TReaderCase& c = GetParam();
        const std::uint64_t fileSize = c.Bytes.size();
        EXPECT_TRUE(OpenBinaryFile(FDir.Write("input.bin", c.Bytes), FFile, FILE_MODE_READ));
        TRepairReader reader(FFile);
        reader.Start(fileSize, c.BigEndian, c.OddPadding);
        reader.SetKnownId([&c](const char(&id)[4]) {
            return std::find(c.Known.begin(), c.Known.end(), std::string(id, 4)) != c.Known.end();
        });

        TRiffChunk chunk{};
        std::memcpy(chunk.ID, c.Bytes.data(), 4);
        chunk.Size = DecodeUint32(c.Bytes.data() + 4, c.BigEndian);
        chunk.Level = c.Level;
        if (c.Container && c.Bytes.size() >= 12)
            std::memcpy(chunk.SubID, c.Bytes.data() + 8, 4);
        chunk.SetWalkSizeAndFlags(c.Ds64Size.value_or(chunk.Size), c.Container, true, false, false,
                                  c.Ds64Size ? TSizeSource::Ds64 : TSizeSource::Header);
        const std::uint64_t stop = c.Stop == FILE_END ? fileSize : c.Stop;
        reader.ReadSize(chunk,
                        {stop, c.Outer == FILE_END ? fileSize : c.Outer, c.Level, c.ReadToStop, c.Samples});

        std::string out = IsSizeMarked(chunk) ? std::string(SizeSourceName(chunk.SizeSource())) : "header";
        out.append(" ").append(std::to_string(chunk.WalkSize()));
        if (chunk.Unpadded())
            out.append(" unpadded");
        return out;
    }

    TTempDir FDir;
    TBinaryFile FFile; // closed before the directory goes
};

TEST_P(RepairReaderTest, GivesTheSizeReadersRead) {
    EXPECT_EQ(Read(), GetParam().Reading);
}

INSTANTIATE_TEST_SUITE_P(Chunks, RepairReaderTest, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// The header bytes the walk and the repair reading share: past the end of the file they read as zero,
// and a block read there is short.
TEST(ScanBytes, ReadAsFarAsTheFileHolds) {
    TTempDir dir;
    TBinaryFile file;
    ASSERT_TRUE(OpenBinaryFile(dir.Write("short.bin", {'a', 'b', 'c', 'd', 5, 6}), file, FILE_MODE_READ));
    TScanBytes bytes(file);
    const std::uint8_t* header = bytes.Header(2);
    EXPECT_EQ(std::vector<std::uint8_t>(header, header + 12),
              (std::vector<std::uint8_t>{'c', 'd', 5, 6, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::uint8_t block[8] = {};
    EXPECT_EQ(bytes.Read(1, sizeof block, block), 5u);
    EXPECT_EQ(block[0], 'b');
    EXPECT_EQ(bytes.Header(0)[0], 'a');
}

} // namespace
