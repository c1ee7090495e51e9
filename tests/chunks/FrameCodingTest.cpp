// The keyframes an index rebuilt from the frames flags: told by codec, from the frames' first bytes.
#include "FrameCoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The three codes are four raw bytes each, which may be zeros, so they must not be handled as C
// strings.
struct TCodingCase {
    const char* Type;
    const char* Handler;
    const char* Compression;
    TFrameCoding Coding;
};

TEST(FrameCodingOf, TellsTheCodecByCompressionThenHandler) {
    // Audio counts as keyframes throughout, whatever its codes. For video the compression decides,
    // and a handler of zeros does not matter, as with avc1; the divx row shows the handler taking
    // over when the compression is zeros. Both xvid and XVID, and the lower-case divx, are
    // recognised.
    const TCodingCase cases[] = {
        {"auds", "\1\0\0\0", "\0\0\0\0", TFrameCoding::EveryFrame},
        {"vids", "MJPG", "MJPG", TFrameCoding::EveryFrame},
        {"vids", "\0\0\0\0", "\0\0\0\0", TFrameCoding::EveryFrame}, // BI_RGB
        {"vids", "\0\0\0\0", "YUY2", TFrameCoding::EveryFrame},
        {"vids", "FMP4", "FMP4", TFrameCoding::Mpeg4Part2},
        {"vids", "xvid", "XVID", TFrameCoding::Mpeg4Part2},
        {"vids", "H264", "H264", TFrameCoding::H264},
        {"vids", "\0\0\0\0", "avc1", TFrameCoding::H264},
        {"vids", "divx", "\0\0\0\0", TFrameCoding::Mpeg4Part2}, // the handler when strf names none
        {"vids", "VP80", "VP80", TFrameCoding::Unknown},
    };
    for (const TCodingCase& c : cases) {
        // Copying a fixed four bytes keeps the zeros, where a string copy would stop at the first
        // one.
        char type[4], handler[4], compression[4];
        std::copy(c.Type, c.Type + 4, type);
        std::copy(c.Handler, c.Handler + 4, handler);
        std::copy(c.Compression, c.Compression + 4, compression);
        EXPECT_EQ(FrameCodingOf(type, handler, compression), c.Coding) << c.Type << ' ' << c.Compression;
    }
}

struct TKeyFrameCase {
    const char* Name;
    TFrameCoding Coding;
    std::vector<std::uint8_t> Head;
    bool Key;
};

TEST(IsKeyFrame, ReadsTheCodingTypeOfTheFirstPicture) {
    // In MPEG-4 the top two bits of the byte after 00 00 01 B6 give the picture type: 0x10 has 00
    // (I), 0x51 has 01 (P) and 0x91 has 10 (B). In H.264 the low five bits of a unit's first byte
    // give its type: 0x65 is 5, an IDR slice, and 0x41 is 1, another slice. Units of types 6 to 9,
    // such as 0x67, come before the slice and have to be stepped over, by start code or by length:
    // 0 0 0 3 skips 67 42 00 to reach the next length.
    const std::vector<TKeyFrameCase> cases = {
        {"mpeg4 I-VOP", TFrameCoding::Mpeg4Part2, {0, 0, 1, 0xB6, 0x10, 0x55}, true},
        {"mpeg4 P-VOP", TFrameCoding::Mpeg4Part2, {0, 0, 1, 0xB6, 0x51, 0x55}, false},
        {"mpeg4 B-VOP", TFrameCoding::Mpeg4Part2, {0, 0, 1, 0xB6, 0x91, 0x55}, false},
        // A first frame carries the visual object sequence and VOL headers before its VOP.
        {"mpeg4 VOL then I-VOP",
         TFrameCoding::Mpeg4Part2,
         {0, 0, 1, 0xB0, 1, 0, 0, 1, 0x20, 0x08, 0xC8, 0, 0, 1, 0xB6, 0x20, 0},
         true},
        {"mpeg4 no VOP", TFrameCoding::Mpeg4Part2, {0, 0, 1, 0xB3, 0x10, 0x55}, false},
        {"annex B IDR after SPS/PPS/SEI",
         TFrameCoding::H264,
         {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x06, 5, 0, 0, 1, 0x65, 0x88},
         true},
        {"annex B non-IDR slice",
         TFrameCoding::H264,
         {0, 0, 0, 1, 0x09, 0xF0, 0, 0, 0, 1, 0x41, 0x9A},
         false},
        {"length-prefixed IDR after SPS",
         TFrameCoding::H264,
         {0, 0, 0, 3, 0x67, 0x42, 0, 0, 0, 0, 2, 0x65, 0x88},
         true},
        {"length-prefixed non-IDR", TFrameCoding::H264, {0, 0, 0, 2, 0x41, 0x9A}, false},
        {"h264 empty", TFrameCoding::H264, {}, false},
        {"every frame", TFrameCoding::EveryFrame, {0xFF, 0xD8}, true},
        {"unknown codec", TFrameCoding::Unknown, {1, 2, 3}, true},
    };
    // With no picture to judge, the codecs read by their bytes answer false, while an unknown
    // codec answers true for its frames.
    for (const TKeyFrameCase& c : cases)
        EXPECT_EQ(IsKeyFrame(c.Coding, c.Head), c.Key) << c.Name;
}

TEST(KeyFrameBytes, OnlyCodecsToldByTheirBytesAreRead) {
    // Zero means that the answer does not depend on the frame's content, so nothing has to be read
    // from the file for it.
    EXPECT_EQ(KeyFrameBytes(TFrameCoding::EveryFrame), 0U);
    EXPECT_EQ(KeyFrameBytes(TFrameCoding::Unknown), 0U);
    // The checks are lower bounds, so the amounts may grow but not shrink below what the headers
    // ahead of the first picture can take up.
    EXPECT_GE(KeyFrameBytes(TFrameCoding::Mpeg4Part2), 64U);
    // x264's first frame holds its settings in an SEI of some 600 bytes before the IDR slice.
    EXPECT_GE(KeyFrameBytes(TFrameCoding::H264), 4096U);
}

} // namespace
