// Field kinds as layout lines number them: the four the decoder knows, and every other number, which
// shows as a plain number does.
#include "ChunkBuilder.h"
#include "FieldDecoder.h"
#include "LibRiffChunks.h"
#include "TempDir.h"

#include <gtest/gtest.h>

namespace {

struct TKindCase {
    const char* Name;
    // Kept as text, so that a case can hold what no byte can, such as a negative number or a
    // letter.
    const char* Kind; // the kind's text in the layout line
    const char* Label;
};

class FieldKindTest : public ::testing::TestWithParam<TKindCase> {};

TEST_P(FieldKindTest, ShowsTheValueAsItsKindSays) {
    TTempDir dir;
    // The RIFF header with its form type takes 12 bytes and the strh header 8, so the four
    // characters lie at 0x14, where the labels place them. Read as a little-endian number they are
    // 0x58564944, or 1482049860.
    const std::string file = dir.Write(
        "input.bin", TChunkBuilder().Begin("RIFF", "AVI ").Chunk("strh", {'D', 'I', 'V', 'X'}).End().Bytes());
    std::string definitions = FORM_DEFINITIONS;
    // DIVX is there for the codec lookup to find, while 1482049860 has no entry under SoundFmt and
    // so shows as Unknown.
    definitions += "[Codecs]\nDIVX=DivX\n[SoundFmt]\n1=PCM\n";
    TRiffChunkReader reader(file, dir.WriteText("RiffDef.ini", definitions));
    reader.ScanFile(0);
    ASSERT_EQ(reader.FChunks.size(), 2u);
    TFieldDecoder decoder(
        dir.WriteText("KnownChunks.ini", std::string("[strh]\n0=4\t") + GetParam().Kind + "\t%% %s\n"));
    decoder.RefreshLayouts();
    TBinaryFile binary;
    ASSERT_TRUE(OpenBinaryFile(file, binary, FILE_MODE_READ));
    TChunkInfoList infos;
    // The scan lists the enclosing RIFF chunk first, so index 1 is strh.
    decoder.Decode(binary, reader.FChunks[1], false, infos, [](std::size_t) {});
    ASSERT_EQ(infos.size(), 1u);
    std::string label;
    decoder.AppendLabel(label, infos[0], reader);
    EXPECT_EQ(label, GetParam().Label);
}

// Of these kinds, 10 and 11 fill in the pattern, turning %% into % and %s into the name; the
// others show it untouched. 266 is 10 + 256 and -255 is 1 - 256, so they act as 10 and 1.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FieldKindTest,
    ::testing::Values(TKindCase{"Number", "0", "0x00000014,04:    1482049860 : %% %s"},
                      TKindCase{"Characters", "1", "0x00000014,04:          DIVX : %% %s"},
                      TKindCase{"Codec", "10", "0x00000014,04:          DIVX : % DivX"},
                      TKindCase{"SoundFormat", "11", "0x00000014,04:    1482049860 : % Unknown"},
                      TKindCase{"UnnamedNumber", "12", "0x00000014,04:    1482049860 : %% %s"},
                      TKindCase{"LargestNumber", "255", "0x00000014,04:    1482049860 : %% %s"},
                      TKindCase{"NoInteger", "x", "0x00000014,04:    1482049860 : %% %s"},
                      // Only the low 8 bits of a kind count.
                      TKindCase{"CodecPlus256", "266", "0x00000014,04:          DIVX : % DivX"},
                      TKindCase{"CharactersMinus256", "-255", "0x00000014,04:          DIVX : %% %s"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
