// The repair reading on the faults that other tools' files show: odd chunks written without a pad byte,
// a main form whose size is short while its chunks are right, junk after the main form, and a zeroed
// size before valid chunks. For each: what the lenient scan lists, the mends it calls for, that the
// problems' "should be" values are those mends, and that the mended bytes read strictly as the lenient
// scan read the original.
#include "ChunkBuilder.h"
#include "ChunkProblems.h"
#include "KsText.h"
#include "LibRiffChunks.h"
#include "SizeMending.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct TRepairCase {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    bool BigEndian;
    // Per chunk: ID@offset/level, the size source when marked, "unpadded" when so, the declared and
    // the read size.
    const char* Reading;
    // Per mend: ID@offset old->new.
    const char* Mends;
    // Per left-out mend: ID@offset and the reason's first words.
    const char* LeftOut = "";
};

// "ID@offset" and what follows, appended piecewise: GCC 12 warns (-Wrestrict) on chains of string +.
std::string& AppendAt(std::string& out, const char (&id)[4], std::uint64_t offset) {
    return out.append(IdText(id)).append("@").append(std::to_string(offset));
}

std::string DescribeReading(const TChunkList& chunks) {
    std::string out;
    for (const TRiffChunk& c : chunks) {
        AppendAt(out, c.ID, c.Offset).append("/").append(std::to_string(c.Level));
        if (IsSizeMarked(c))
            out.append(" ").append(SizeSourceName(c.SizeSource()));
        if (c.Unpadded())
            out.append(" unpadded");
        out.append(" ").append(std::to_string(chunks.LongSize(c)));
        out.append("/").append(std::to_string(c.WalkSize()));
        out.append("; ");
    }
    return out;
}

std::string DescribeMends(const std::vector<TSizeMend>& mends) {
    std::string out;
    for (const TSizeMend& m : mends) {
        AppendAt(out, m.ID, m.ChunkOffset).append(" ").append(std::to_string(m.OldSize));
        out.append("->").append(std::to_string(m.NewSize)).append("; ");
    }
    return out;
}

std::string DescribeLeftOut(const std::vector<TLeftOutMend>& leftOut) {
    std::string out;
    for (const TLeftOutMend& l : leftOut)
        AppendAt(out, l.Mend.ID, l.Mend.ChunkOffset)
            .append(" ")
            .append(l.Reason.substr(0, l.Reason.find(',')))
            .append("; ");
    return out;
}

// "ID@offset:size " per chunk, the size as the walk read it.
std::string DescribeWalk(const TChunkList& chunks) {
    std::string out;
    for (const TRiffChunk& c : chunks)
        AppendAt(out, c.ID, c.Offset).append(":").append(std::to_string(c.WalkSize())).append(" ");
    return out;
}

// An AVI cut inside its idx1, 8 bytes into the second entry. Read as a chunk, the first entry ("00dc",
// its flags 16 as the size) ends right where the file does, as a chunk header found by a search would.
// Neither the index nor the form around it is mended: Delete Chunk removes what is left of the index.
std::vector<std::uint8_t> CutIndexAvi() {
    TChunkBuilder b;
    b.Header("RIFF", 4 + 24 + 8 + 32).Raw({'A', 'V', 'I', ' '});
    b.Begin("LIST", "movi").Chunk("00dc", {1, 2, 3, 4}).End();
    b.Header("idx1", 32).Raw({'0', '0', 'd', 'c', 16, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0});
    b.Raw({'0', '0', 'd', 'c', 0, 0, 0, 0});
    return b.Bytes();
}

std::vector<TRepairCase> RepairCases() {
    std::vector<TRepairCase> cases;
    {
        // A soundfont as the usual .sf3 converter writes it: the odd-sized sample chunk and its list are
        // followed at once by the next list's header.
        // The preset list then starts at an odd position, and its even-sized chunks follow each other
        // without pad bytes.
        TChunkBuilder b;
        b.Header("RIFF", 4 + 12 + 8 + 5 + 12 + 20).Raw({'s', 'f', 'b', 'k'});
        b.Header("LIST", 4 + 8 + 5).Raw({'s', 'd', 't', 'a'}).Header("smpl", 5).Raw({1, 2, 3, 4, 5});
        b.Header("LIST", 4 + 20).Raw({'p', 'd', 't', 'a'}).Chunk("phdr", {9, 9}).Chunk("pbag", {8, 8});
        b.Raw({0}); // the form's own pad byte, which its size does not count
        cases.push_back({"OddChunksWithoutPadBytes", b.Bytes(), false,
                         "RIFF@0/0 61/61; LIST@12/1 unpadded 17/17; smpl@24/2 5/5; LIST@37/1 24/24; "
                         "phdr@49/2 2/2; pbag@59/2 2/2; ",
                         ""});
    }
    {
        // RIFF says 200, its chunks end at 216, the end of the file.
        TChunkBuilder b;
        b.Header("RIFF", 200).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(172));
        cases.push_back({"FormShortByHeaderChunks", b.Bytes(), false,
                         "RIFF@0/0 children 200/208; fmt @12/1 16/16; data@36/1 172/172; ",
                         "RIFF@0 200->208; "});
    }
    {
        // RIFF says 43, its content is 44: the data chunk's 8 bytes stay 8.
        TChunkBuilder b;
        b.Header("RIFF", 43).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16)).Chunk("data", Zeros(8));
        cases.push_back({"FormShortByOneByte", b.Bytes(), false,
                         "RIFF@0/0 children 43/44; fmt @12/1 16/16; data@36/1 8/8; ", "RIFF@0 43->44; "});
    }
    {
        // RIFF says 48, its end falls inside a list; the list ends on the data header, the data at the
        // end of the file. Neither list nor data is touched.
        TChunkBuilder b;
        b.Header("RIFF", 48).Raw({'W', 'A', 'V', 'E'}).Chunk("fmt ", Zeros(16));
        b.Header("LIST", 14).Raw({'I', 'N', 'F', 'O'}).Chunk("ISFT", {'x', 0}).Chunk("data", Zeros(6));
        cases.push_back({"FormEndsInsideAList", b.Bytes(), false,
                         "RIFF@0/0 children 48/64; fmt @12/1 16/16; LIST@36/1 14/14; ISFT@48/2 2/2; "
                         "data@58/1 6/6; ",
                         "RIFF@0 48->64; "});
    }
    {
        // Ten bytes of junk after an AIFF's FORM: reported, never mended.
        TChunkBuilder b(true);
        b.Begin("FORM", "AIFF").Chunk("COMM", Zeros(18)).Chunk("SSND", Zeros(12)).End();
        b.Raw({'J', 'U', 'N', 'K', 'J', 'U', 'N', 'K', 'J', 'U'});
        cases.push_back({"JunkAfterTheForm", b.Bytes(), true,
                         "FORM@0/0 50/50; COMM@12/1 18/18; SSND@38/1 12/12; JUNK@58/0 truncated "
                         "1247104587/2; ",
                         "", "JUNK@58 it lies after the main form; "});
    }
    {
        // Samples after an AIFF's FORM that ends with its SSND, as a writer killed after it wrote its sizes
        // leaves them (an odd count: the pad byte is no longer there to mend): they continue the SSND.
        TChunkBuilder b(true);
        b.Begin("FORM", "AIFF").Chunk("COMM", Zeros(18)).Chunk("SSND", Zeros(12)).End();
        b.Raw({0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0x08, 0x89});
        cases.push_back({"SamplesAfterTheForm", b.Bytes(), true,
                         "FORM@0/0 children 50/59; COMM@12/1 18/18; SSND@38/1 continued 12/21; ",
                         "FORM@0 50->59; SSND@38 12->21; "});
    }
    {
        // An AIFC whose COMM size was zeroed: COMM is read up to FVER, which is not swallowed.
        TChunkBuilder b(true);
        b.Header("FORM", 4 + 8 + 26 + 8 + 4 + 8 + 12).Raw({'A', 'I', 'F', 'C'});
        b.Header("COMM", 0).Raw({0, 1, 0, 0, 0, 6, 0, 16, 0x40, 0x0B, 0xFA, 0, 0, 0, 0, 0, 0, 0});
        b.Raw({'N', 'O', 'N', 'E', 1, ' ', 0, 0}).Chunk("FVER", {0xA2, 0x80, 0x51, 0x40});
        b.Chunk("SSND", Zeros(12));
        cases.push_back({"ZeroedSizeBeforeValidChunks", b.Bytes(), true,
                         "FORM@0/0 70/70; COMM@12/1 next-chunk 0/26; FVER@46/1 4/4; SSND@58/1 12/12; ",
                         "COMM@12 0->26; "});
    }
    {
        // A size that ends where no chunk starts, the next header one odd byte further: a padded reading
        // cannot reach it with any size, so the mend is left out.
        TChunkBuilder b;
        b.Header("RIFF", 4 + 8 + 3 + 10).Raw({'W', 'A', 'V', 'E'}).Header("abcd", 0).Raw({1, 2, 3});
        b.Chunk("efgh", {7, 7}).Raw({0});
        cases.push_back({"NextHeaderOnAnOddByte", b.Bytes(), false,
                         "RIFF@0/0 25/25; abcd@12/1 next-chunk unpadded 0/3; efgh@23/1 2/2; ", "",
                         "abcd@12 a strict reading after it would not list [efgh] at 0x00000017; "});
    }
    cases.push_back(
        {"IndexCutShort", CutIndexAvi(), false,
         "RIFF@0/0 truncated 68/60; LIST@12/1 16/16; 00dc@24/2 4/4; idx1@36/1 truncated 32/24; ", "",
         "RIFF@0 it holds [idx1] at 0x00000024; idx1@36 it is an index the file cuts short: players "
         "would trust the entries left; delete it or rebuild it; "});
    return cases;
}

void PrintTo(const TRepairCase& c, std::ostream* out) {
    *out << c.Name;
}

class RepairReadingTest : public ::testing::TestWithParam<TRepairCase> {
protected:
    TRiffChunkReader& Scan(const std::vector<std::uint8_t>& bytes, bool lenient) {
        std::string definitions = FORM_DEFINITIONS;
        definitions += "[Chunks]\nFVER=Format Version\nSSND=Sound Data\nefgh=Test Chunk\nJUNK=Junk\n";
        FReader = std::make_unique<TRiffChunkReader>(FDir.Write("input.bin", bytes),
                                                     FDir.WriteText("RiffDef.ini", definitions));
        FReader->FBigEndian = GetParam().BigEndian;
        FReader->FOddPadding = true;
        FReader->FLenientSizes = lenient;
        FReader->ScanFile(0);
        return *FReader;
    }

    TTempDir FDir;
    std::unique_ptr<TRiffChunkReader> FReader;
};

TEST_P(RepairReadingTest, ListsTheChunksAsReadersDoAndMendsOnlyWrongSizes) {
    const TRiffChunkReader& reader = Scan(GetParam().Bytes, true);
    EXPECT_EQ(DescribeReading(reader.FChunks), GetParam().Reading);
    const TMendPlan plan = PlanSizeMends(reader);
    EXPECT_EQ(DescribeMends(plan.Mends), GetParam().Mends);
    EXPECT_EQ(DescribeLeftOut(plan.LeftOut), GetParam().LeftOut);
}

// What --check says a size should be is what the mend writes, or the mend is named as left out.
TEST_P(RepairReadingTest, ShouldBeValuesAreTheMends) {
    const TRiffChunkReader& reader = Scan(GetParam().Bytes, true);
    const TMendPlan plan = PlanSizeMends(reader);
    for (const TChunkProblem& problem : FindChunkProblems(reader)) {
        if (!IsSizeFault(problem.Kind) || !problem.Expected)
            continue;
        const TSizeMend* mend = MendFor(plan, problem);
        ASSERT_NE(mend, nullptr) << ProblemText(problem);
        EXPECT_EQ(mend->NewSize, *problem.Expected) << ProblemText(problem);
    }
}

// The mended bytes, read strictly, list every chunk of the lenient reading with the size it was read with.
TEST_P(RepairReadingTest, MendedBytesReadStrictlyAsTheRepairReading) {
    const TChunkList expected = Scan(GetParam().Bytes, true).FChunks;
    if (std::any_of(expected.begin(), expected.end(), [](const TRiffChunk& c) { return c.Unpadded(); }))
        GTEST_SKIP() << "a padded strict reading goes astray after a missing pad byte";
    const TMendPlan plan = PlanSizeMends(*FReader);
    if (!plan.LeftOut.empty())
        GTEST_SKIP() << "the mends leave sizes for the user";
    std::vector<std::uint8_t> bytes = GetParam().Bytes;
    for (const TSizeMend& mend : plan.Mends) {
        const std::vector<std::uint8_t> now = EncodeSizeMend(mend, GetParam().BigEndian);
        std::copy(now.begin(), now.end(), bytes.begin() + static_cast<std::ptrdiff_t>(mend.FieldOffset));
    }
    const std::string wanted = DescribeWalk(expected);
    EXPECT_EQ(DescribeWalk(Scan(bytes, false).FChunks), wanted);
}

INSTANTIATE_TEST_SUITE_P(Faults, RepairReadingTest, ::testing::ValuesIn(RepairCases()),
                         [](const auto& info) { return std::string(info.param.Name); });

// With the options as they were (lenient sizes off), the phantom chunk of an unpadded soundfont is still
// listed: the strict reading is unchanged.
TEST(RepairReading, StrictReadingOfAnUnpaddedFileIsUnchanged) {
    TChunkBuilder b;
    b.Header("RIFF", 4 + 12 + 8 + 5 + 12 + 10).Raw({'s', 'f', 'b', 'k'});
    b.Header("LIST", 4 + 8 + 5).Raw({'s', 'd', 't', 'a'}).Header("smpl", 5).Raw({1, 2, 3, 4, 5});
    b.Header("LIST", 4 + 10).Raw({'p', 'd', 't', 'a'}).Chunk("phdr", {9, 9}).Raw({0});
    TTempDir dir;
    TRiffChunkReader reader(dir.Write("sf.bin", b.Bytes()), dir.WriteText("RiffDef.ini", FORM_DEFINITIONS));
    reader.FOddPadding = true;
    reader.ScanFile(0);
    EXPECT_EQ(DescribeReading(reader.FChunks), "RIFF@0/0 51/51; LIST@12/1 17/17; smpl@24/2 5/5; ");
}

} // namespace
