// Numbers in both byte orders, the widths the scanner, the problem check and the mends use.
#include "KsBytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TBytesCase {
    unsigned Width;
    bool BigEndian;
    std::uint64_t Value;
    std::vector<std::uint8_t> Bytes;
};

TEST(KsBytes, DecodesAndEncodesBothByteOrders) {
    const TBytesCase cases[] = {
        {1, false, 0xAB, {0xAB}},
        {2, false, 0x1234, {0x34, 0x12}},
        {2, true, 0x1234, {0x12, 0x34}},
        {4, false, 0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {4, true, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        {4, false, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {8, false, 0x0000000140000050, {0x50, 0, 0, 0x40, 1, 0, 0, 0}},
        {8, true, 0x0000000140000050, {0, 0, 0, 1, 0x40, 0, 0, 0x50}},
        {0, true, 0, {}},
    };
    for (const TBytesCase& c : cases) {
        EXPECT_EQ(DecodeUnsigned(c.Bytes.data(), c.Width, c.BigEndian), c.Value) << c.Width << c.BigEndian;
        if (c.Width == 4) {
            EXPECT_EQ(DecodeUint32(c.Bytes.data(), c.BigEndian), c.Value) << c.BigEndian;
        }
        std::vector<std::uint8_t> encoded(c.Width, 0xEE);
        EncodeUnsigned(c.Value, c.Width, c.BigEndian, encoded.data());
        EXPECT_EQ(encoded, c.Bytes) << c.Width << c.BigEndian;
    }
}

TEST(KsBytes, EncodingKeepsTheLowBytesOfAWiderValue) {
    std::uint8_t bytes[3] = {};
    EncodeUnsigned(0xAABBCCDDu, 3, true, bytes);
    EXPECT_EQ(DecodeUnsigned(bytes, 3, true), 0xBBCCDDu);
    EncodeUnsigned(0xAABBCCDDu, 3, false, bytes);
    EXPECT_EQ(bytes[0], 0xDD);
    EXPECT_EQ(bytes[2], 0xBB);
}

} // namespace
