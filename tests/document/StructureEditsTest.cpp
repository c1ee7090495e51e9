// Changes of structure planned from a document's scan and written: the new bytes as the change makes them
// by hand, every enclosing size updated in the file's byte order, and a plan that would not read back as
// it says never taking the file's name.
#include "StructureEdits.h"
#include "ChunkBuilder.h"
#include "KsFile.h"
#include "SparseWave.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class StructureEditsTest : public ::testing::Test {
protected:
    void SetUp() override { FDir.WriteText("RiffDef.ini", FORM_DEFINITIONS); }

    // Scans Bytes, written as a file, with the options given.
    void Open(const std::vector<std::uint8_t>& bytes, bool bigEndian = false, bool lenient = true) {
        FPath = FDir.Write("file.bin", bytes);
        FDocument.SetScanOptions({bigEndian, true, lenient});
        FDocument.Scan(FPath);
    }
    std::size_t ChunkAt(std::uint64_t offset) const {
        const TChunkList& chunks = FDocument.Chunks();
        for (std::size_t index = 0; index < chunks.size(); ++index)
            if (chunks[index].Offset == offset)
                return index;
        ADD_FAILURE() << "no chunk at " << offset;
        return 0;
    }
    // Writes the plan's edit over the file; the outcome.
    TSpliceOutcome Write(const TStructurePlan& plan) {
        EXPECT_TRUE(plan.Edit) << plan.Refusal;
        return plan.Edit ? WriteStructureEdit(FDocument, *plan.Edit, "", {}).Outcome
                         : TSpliceOutcome::WriteFailed;
    }
    std::vector<std::uint8_t> Bytes() const { return ReadAllBytes(FPath); }

    TTempDir FDir;
    std::string FPath;
    TChunkDocument FDocument{FDir.Path() + "/"};
};

// A form with an odd chunk and its pad byte inside a list, in either byte order.
std::vector<std::uint8_t> Nested(bool bigEndian, const char* form = "RIFF") {
    return TChunkBuilder(bigEndian)
        .Begin(form, "TEST")
        .Chunk("head", TextBytes("abcd"))
        .Begin("LIST", "INFO")
        .Chunk("odd ", TextBytes("xyz"))
        .Chunk("next", TextBytes("12"))
        .End()
        .Chunk("tail", TextBytes("end!"))
        .End()
        .Bytes();
}

TEST_F(StructureEditsTest, DeleteTakesThePadByteAndShrinksEveryContainerAround) {
    for (const bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian FORM" : "RIFF");
        const char* form = bigEndian ? "FORM" : "RIFF";
        Open(Nested(bigEndian, form), bigEndian);
        // "odd " at 36: 8 + 3 bytes and a pad byte.
        EXPECT_EQ(Write(PlanDeleteChunk(FDocument, ChunkAt(36))), TSpliceOutcome::Written);
        const auto expected = TChunkBuilder(bigEndian)
                                  .Begin(form, "TEST")
                                  .Chunk("head", TextBytes("abcd"))
                                  .Begin("LIST", "INFO")
                                  .Chunk("next", TextBytes("12"))
                                  .End()
                                  .Chunk("tail", TextBytes("end!"))
                                  .End()
                                  .Bytes();
        EXPECT_EQ(Bytes(), expected);
    }
}

TEST_F(StructureEditsTest, InsertAndReplaceMatchTheFileBuiltWhole) {
    const std::string chunkFile =
        FDir.Write("new.chunk", TChunkBuilder().Chunk("new ", TextBytes("q")).Bytes());
    const std::string unpaddedChunk = FDir.Write("bare.chunk", TextBytes(std::string("bare\1\0\0\0b", 9)));
    const std::string dataFile = FDir.Write("data.bin", TextBytes("12345"));
    struct TCase {
        const char* Name;
        std::function<TStructurePlan(const TChunkDocument&, std::size_t)> Plan;
        std::uint64_t At;
        std::vector<std::uint8_t> Expected;
    };
    const TCase cases[] = {
        {"into the list, after its last child",
         [&](const TChunkDocument& d, std::size_t c) {
             return PlanInsertChunk(d, c, TInsertPlace::Into, {chunkFile});
         },
         24,
         TChunkBuilder()
             .Begin("RIFF", "TEST")
             .Chunk("head", TextBytes("abcd"))
             .Begin("LIST", "INFO")
             .Chunk("odd ", TextBytes("xyz"))
             .Chunk("next", TextBytes("12"))
             .Chunk("new ", TextBytes("q"))
             .End()
             .Chunk("tail", TextBytes("end!"))
             .End()
             .Bytes()},
        {"before a chunk, its missing pad byte added",
         [&](const TChunkDocument& d, std::size_t c) {
             return PlanInsertChunk(d, c, TInsertPlace::Before, {unpaddedChunk});
         },
         36,
         TChunkBuilder()
             .Begin("RIFF", "TEST")
             .Chunk("head", TextBytes("abcd"))
             .Begin("LIST", "INFO")
             .Chunk("bare", TextBytes("b"))
             .Chunk("odd ", TextBytes("xyz"))
             .Chunk("next", TextBytes("12"))
             .End()
             .Chunk("tail", TextBytes("end!"))
             .End()
             .Bytes()},
        {"a new empty chunk after the list",
         [](const TChunkDocument& d, std::size_t c) {
             return PlanInsertChunk(d, c, TInsertPlace::After, {"", {'J', 'U', 'N', 'K'}, 3});
         },
         24,
         TChunkBuilder()
             .Begin("RIFF", "TEST")
             .Chunk("head", TextBytes("abcd"))
             .Begin("LIST", "INFO")
             .Chunk("odd ", TextBytes("xyz"))
             .Chunk("next", TextBytes("12"))
             .End()
             .Chunk("JUNK", Zeros(3))
             .Chunk("tail", TextBytes("end!"))
             .End()
             .Bytes()},
        {"odd data replacing odd data, padded",
         [&](const TChunkDocument& d, std::size_t c) { return PlanReplaceChunkData(d, c, dataFile); }, 36,
         TChunkBuilder()
             .Begin("RIFF", "TEST")
             .Chunk("head", TextBytes("abcd"))
             .Begin("LIST", "INFO")
             .Chunk("odd ", TextBytes("12345"))
             .Chunk("next", TextBytes("12"))
             .End()
             .Chunk("tail", TextBytes("end!"))
             .End()
             .Bytes()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(Nested(false));
        EXPECT_EQ(Write(c.Plan(FDocument, ChunkAt(c.At))), TSpliceOutcome::Written);
        EXPECT_EQ(Bytes(), c.Expected);
    }
}

TEST_F(StructureEditsTest, AddPadByteAndCutTrailingBytesMendWhatTheCheckReports) {
    // An odd chunk read without its pad byte (the next header follows at once), and junk after the form.
    std::vector<std::uint8_t> bytes = TChunkBuilder()
                                          .Begin("RIFF", "TEST")
                                          .Chunk("odd ", TextBytes("xyz"), false)
                                          .Chunk("next", TextBytes("12"))
                                          .End()
                                          .Bytes();
    const auto junk = TextBytes("junk!");
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    Open(bytes);
    ASSERT_TRUE(FDocument.Chunks()[1].Unpadded());
    EXPECT_EQ(Write(PlanAddPadByte(FDocument, 1)), TSpliceOutcome::Written);
    FDocument.Scan(FPath);
    EXPECT_EQ(Write(PlanCutTrailingBytes(FDocument)), TSpliceOutcome::Written);
    EXPECT_EQ(Bytes(), TChunkBuilder()
                           .Begin("RIFF", "TEST")
                           .Chunk("odd ", TextBytes("xyz"))
                           .Chunk("next", TextBytes("12"))
                           .End()
                           .Bytes());
}

// The changes a plan lists count their bytes as a sentence does: "1 byte", "2 bytes".
TEST_F(StructureEditsTest, TheChangesCountTheirBytes) {
    Open(TChunkBuilder()
             .Begin("RIFF", "TEST")
             .Chunk("odd ", TextBytes("xyz"), false)
             .Chunk("next", TextBytes("12"))
             .End()
             .Bytes());
    const TStructurePlan pad = PlanAddPadByte(FDocument, 1);
    ASSERT_TRUE(pad.Edit) << pad.Refusal;
    EXPECT_EQ(pad.Edit->Changes.front(), "insert 1 byte at 0x00000017");
    const TStructurePlan removed = PlanDeleteChunk(FDocument, 2);
    ASSERT_TRUE(removed.Edit) << removed.Refusal;
    EXPECT_EQ(removed.Edit->Changes.front(), "remove 0x00000017..0x00000020 (10 bytes)");
    std::vector<std::uint8_t> bytes =
        TChunkBuilder().Begin("RIFF", "TEST").Chunk("next", TextBytes("12")).End().Bytes();
    bytes.push_back('!');
    Open(bytes);
    const TStructurePlan cut = PlanCutTrailingBytes(FDocument);
    ASSERT_TRUE(cut.Edit) << cut.Refusal;
    EXPECT_EQ(cut.Edit->Changes.front(), "remove 0x00000016..0x00000016 (1 byte)");
}

// Why an added pad byte did not read back as planned: the bytes after the form it moves, counted, and
// the command that cuts them first.
TEST_F(StructureEditsTest, APadByteThatMovesTheBytesAfterTheFormSaysSo) {
    for (const std::string junk : {"!", "junkjunk!!"}) {
        SCOPED_TRACE(junk);
        std::vector<std::uint8_t> bytes = TChunkBuilder()
                                              .Begin("RIFF", "TEST")
                                              .Chunk("next", TextBytes("12"))
                                              .Chunk("odd ", TextBytes("xyz"), false)
                                              .End()
                                              .Bytes();
        bytes.insert(bytes.end(), junk.begin(), junk.end());
        Open(bytes);
        const TStructurePlan pad = PlanAddPadByte(FDocument, 2);
        ASSERT_TRUE(pad.Edit) << pad.Refusal;
        const std::optional<std::string> why = NotAsPlannedReason(FDocument, *pad.Edit, "--cut-trailing");
        ASSERT_TRUE(why);
        const std::string count = junk.size() == 1 ? "the 1 byte after" : "the 10 bytes after";
        EXPECT_EQ(why->find(count + " the form (from offset 0x00000021) would move on"), 0u) << *why;
        const std::string cutThem = junk.size() == 1 ? "cut it off" : "cut them off";
        EXPECT_NE(why->find(cutThem + " first with --cut-trailing, then add it"), std::string::npos) << *why;
        // A change that is no pad byte, and a form that ends the file, have no such reason.
        EXPECT_FALSE(NotAsPlannedReason(FDocument, *PlanDeleteChunk(FDocument, 1).Edit, "--cut-trailing"));
    }
    Open(TChunkBuilder()
             .Begin("RIFF", "TEST")
             .Chunk("next", TextBytes("12"))
             .Chunk("odd ", TextBytes("xyz"), false)
             .End()
             .Bytes());
    const TStructurePlan pad = PlanAddPadByte(FDocument, 2);
    ASSERT_TRUE(pad.Edit) << pad.Refusal;
    EXPECT_FALSE(NotAsPlannedReason(FDocument, *pad.Edit, "--cut-trailing"));
}

TEST_F(StructureEditsTest, Rf64SizesChangeInTheirDs64) {
    // The form's and the data chunk's sizes live in the ds64 chunk; the header fields hold 0xFFFFFFFF.
    const auto bytes = TChunkBuilder()
                           .Raw(TextBytes("RF64"))
                           .U32(0xFFFFFFFF)
                           .Raw(TextBytes("WAVE"))
                           .Ds64(4 + 36 + 12 + 8 + 4, 4)
                           .Chunk("JUNK", TextBytes("abcd"))
                           .Raw(TextBytes("data"))
                           .U32(0xFFFFFFFF)
                           .Raw(TextBytes("wxyz"))
                           .Bytes();
    Open(bytes);
    ASSERT_EQ(FDocument.Chunks().size(), 4u);
    EXPECT_EQ(Write(PlanDeleteChunk(FDocument, 2)), TSpliceOutcome::Written);
    const auto expected = TChunkBuilder()
                              .Raw(TextBytes("RF64"))
                              .U32(0xFFFFFFFF)
                              .Raw(TextBytes("WAVE"))
                              .Ds64(4 + 36 + 8 + 4, 4)
                              .Raw(TextBytes("data"))
                              .U32(0xFFFFFFFF)
                              .Raw(TextBytes("wxyz"))
                              .Bytes();
    EXPECT_EQ(Bytes(), expected);
}

// A WAVE of 5 GB (a sparse file) whose RIFF and data sizes wrapped past 4 GiB: no edit that resizes the
// form is made, and the refusal does not send the user to Mend Sizes, which cannot set them either.
TEST_F(StructureEditsTest, RefusesToResizeASizeWrappedPast4GiB) {
    FPath = FDir.File("wrapped.wav");
    WriteSparseWave(FPath, {5000000000, false, 0});
    FDocument.SetScanOptions({false, true, true});
    FDocument.Scan(FPath);
    ASSERT_EQ(FDocument.Chunks()[0].SizeSource(), TSizeSource::Wrapped);
    EXPECT_EQ(
        PlanDeleteChunk(FDocument, 1).Refusal,
        "the size of [RIFF] at 0x00000000 wrapped past 4 GiB, and its 32-bit size field cannot hold the "
        "size it would take");
}

TEST_F(StructureEditsTest, RefusedPlansSayWhy) {
    struct TCase {
        const char* Name;
        std::vector<std::uint8_t> File;
        std::function<TStructurePlan(const TChunkDocument&)> Plan;
        const char* Says;
    };
    // The form's size runs 100 bytes past the file: a lenient scan reads it to the end.
    std::vector<std::uint8_t> cut = Nested(false);
    cut[4] += 100;
    // A data size of 100 that ends where no chunk starts; 40 bytes into the samples, an odd "chunk"
    // without its pad byte. Samples are never searched: the data is read over all of them.
    std::vector<std::uint8_t> samples(200, 0x01);
    const std::vector<std::uint8_t> inside =
        TChunkBuilder().Header("abcd", 3).Raw(TextBytes("xyz")).Header("efgh", 200 - 40 - 11 - 8).Bytes();
    std::copy(inside.begin(), inside.end(), samples.begin() + 40);
    // An AVI whose recording stopped in its extension form: RIFF AVIX and its movi list of size 0.
    const std::vector<std::uint8_t> stopped = TChunkBuilder()
                                                  .Begin("RIFF", "AVI ")
                                                  .Begin("LIST", "movi")
                                                  .Chunk("00dc", Zeros(10))
                                                  .End()
                                                  .End()
                                                  .Header("RIFF", 0)
                                                  .Raw(TextBytes("AVIX"))
                                                  .Header("LIST", 0)
                                                  .Raw(TextBytes("movi"))
                                                  .Chunk("00dc", Zeros(12))
                                                  .Bytes();
    const TCase cases[] = {
        {"a size not read by", cut, [](const TChunkDocument& d) { return PlanDeleteChunk(d, 1); },
         "mend the sizes first"},
        {"into a leaf", Nested(false),
         [](const TChunkDocument& d) {
             return PlanInsertChunk(d, 1, TInsertPlace::Into, {"", {'J', 'U', 'N', 'K'}, 0});
         },
         "is no container"},
        {"an ID that is not printable", Nested(false),
         [](const TChunkDocument& d) {
             return PlanInsertChunk(d, 1, TInsertPlace::After, {"", {'J', '\t', 'N', 'K'}, 0});
         },
         "four printable characters"},
        {"a pad byte on a padded chunk", Nested(false),
         [](const TChunkDocument& d) { return PlanAddPadByte(d, 3); }, "has its pad byte"},
        // The list is odd by its last chunk's missing pad byte, which the data header follows at once.
        {"a pad byte on a list whose last chunk lacks its own",
         TChunkBuilder()
             .Header("RIFF", 4 + 23 + 12)
             .Raw(TextBytes("WAVE"))
             .Header("LIST", 15)
             .Raw(TextBytes("note"))
             .Header("abcd", 3)
             .Raw(TextBytes("xyz"))
             .Chunk("data", TextBytes("wxyz"))
             .Bytes(),
         [](const TChunkDocument& d) { return PlanAddPadByte(d, 1); },
         "[LIST] at 0x0000000C ends with [abcd] at 0x00000018, which lacks its pad byte: add that one"},
        {"a pad byte for an odd \"chunk\" inside samples, which the data holds as its own",
         TChunkBuilder()
             .Begin("RIFF", "WAVE")
             .Chunk("fmt ", Zeros(16))
             .Header("data", 100)
             .Raw(samples)
             .End()
             .Bytes(),
         [](const TChunkDocument& d) { return PlanAddPadByte(d, 2); },
         "[data] at 0x00000024 has an even size: it takes no pad byte"},
        {"a cut after a form too small for its type",
         TChunkBuilder().Header("RIFF", 1).Raw(TextBytes("WAVE")).Chunk("data", Zeros(20)).Bytes(),
         [](const TChunkDocument& d) { return PlanCutTrailingBytes(d); }, "the file holds no chunk to keep"},
        {"a cut of the frames of a stopped extension form", stopped,
         [](const TChunkDocument& d) { return PlanCutTrailingBytes(d); },
         "it would delete 12 bytes of the samples or frames of [00dc] at 0x00000042"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.File);
        const TStructurePlan plan = c.Plan(FDocument);
        EXPECT_FALSE(plan.Edit);
        EXPECT_NE(plan.Refusal.find(c.Says), std::string::npos) << plan.Refusal;
    }
}

TEST_F(StructureEditsTest, ANewVersionThatDoesNotReadAsPlannedIsNotKept) {
    Open(Nested(false));
    const std::vector<std::uint8_t> before = Bytes();
    TStructurePlan plan = PlanDeleteChunk(FDocument, ChunkAt(36));
    ASSERT_TRUE(plan.Edit);
    // A size update lost from the plan: the list would end before "next".
    plan.Edit->Splice.Pieces.erase(plan.Edit->Splice.Pieces.begin() + 1);
    plan.Edit->Splice.Pieces.insert(plan.Edit->Splice.Pieces.begin() + 1,
                                    TSplicePiece{TSplicePiece::TKind::Copy, 0, 4, 4, {}});
    EXPECT_EQ(WriteStructureEdit(FDocument, *plan.Edit, "", {}).Outcome, TSpliceOutcome::NotAsPlanned);
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(FDir.Path()), {}), 2)
        << "a temporary file is left";
}

} // namespace
