// chunkwell-edit when the disk takes the bytes but reports a failure as they are flushed: the tool says
// that the bytes were written and could not be confirmed, never that nothing was, and its counts include
// the write that changed the file.
#include "ChunkBuilder.h"
#include "SyncShim.h"
#include "TempDir.h"
#include "ToolRun.h"

#include <gtest/gtest.h>

namespace {

TToolRun EditWithFailingSync(const TTempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"--defs", CHUNKWELL_DATA_DIR});
    TToolInput input;
    input.Environment = SyncShimEnvironment(CHUNKWELL_SYNC_SHIM, {"CHUNKWELL_TEST_FSYNC=fail"});
    return RunTool(CHUNKWELL_EDIT_EXE, dir, args, input);
}

// A wave whose form and data sizes run past the file: two sizes to mend.
std::vector<std::uint8_t> UnconfirmedCutWave() {
    TChunkBuilder b;
    b.Header("RIFF", 1000).Raw({'W', 'A', 'V', 'E'}).Header("data", 900).Raw(Zeros(4));
    return b.Bytes();
}

std::vector<std::uint8_t> LittleEndianSize(std::uint32_t size) {
    return {static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
            static_cast<std::uint8_t>(size >> 16), static_cast<std::uint8_t>(size >> 24)};
}

std::vector<std::uint8_t> BytesAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
            bytes.begin() + static_cast<std::ptrdiff_t>(offset + 4)};
}

} // namespace

TEST(UnconfirmedWrites, AnEditInPlaceSaysItsBytesWereWritten) {
    TTempDir dir;
    TChunkBuilder b;
    b.Header("RIFF", 16).Raw({'W', 'A', 'V', 'E'}).Chunk("data", Zeros(4));
    const std::string path = dir.Write("edited.wav", b.Bytes());

    const TToolRun run = EditWithFailingSync(dir, {path, "0x0C", "size=2"});
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    std::string says = "chunkwell-edit: '";
    says += path;
    says += "' at 0x0000000C: the bytes were written, but the system could not confirm that they reached the "
            "disk\n";
    EXPECT_EQ(run.Err, says);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(BytesAt(ReadAllBytes(path), 0x10), LittleEndianSize(2)) << "the bytes were written";
}

TEST(UnconfirmedWrites, MendSizesCountsTheSizeWritten) {
    TTempDir dir;
    const std::vector<std::uint8_t> original = UnconfirmedCutWave();
    const std::string path = dir.Write("cut.wav", original);

    const TToolRun run = EditWithFailingSync(dir, {"--mend-sizes", path});
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_NE(run.Err.find("chunkwell-edit: the size at 0x00000004 was written, but the system could not "
                           "confirm that it reached the disk; 1 of 2 sizes were written, the sizes after it "
                           "were not\n"),
              std::string::npos)
        << run.Err;
    EXPECT_EQ(run.Err.find("0 of 2"), std::string::npos) << run.Err;
    const std::vector<std::uint8_t> now = ReadAllBytes(path);
    EXPECT_EQ(BytesAt(now, 4), LittleEndianSize(16)) << "the form's size was written";
    EXPECT_EQ(BytesAt(now, 0x10), BytesAt(original, 0x10)) << "data's size was not tried";
}
