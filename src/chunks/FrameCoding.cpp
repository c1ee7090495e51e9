#include "FrameCoding.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// The first bytes of a frame read for its coding type: a VOP follows a few header bytes, an IDR slice
// follows the parameter sets and the encoder's SEI (x264 writes its settings, some 600 bytes, there).
constexpr std::uint32_t MPEG4_HEAD_BYTES = 1024;
constexpr std::uint32_t H264_HEAD_BYTES = 16 * 1024;
constexpr std::uint8_t VOP_START = 0xB6;
constexpr std::uint8_t NAL_TYPE_MASK = 0x1F;
constexpr std::uint8_t NAL_IDR_SLICE = 5;
constexpr std::uint8_t NAL_SLICE = 1;

bool IsOneOf(const char (&code)[4], std::initializer_list<std::string_view> codes) {
    std::array<char, 4> upper{};
    std::transform(code, code + 4, upper.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    const std::string_view text(upper.data(), upper.size());
    return std::find(codes.begin(), codes.end(), text) != codes.end();
}

bool IsCode(const char (&code)[4], const char* text) {
    return std::memcmp(code, text, 4) == 0;
}

bool IsMotionJpeg(const char (&code)[4]) {
    return IsOneOf(code, {"MJPG", "AVRN", "LJPG", "JPGL", "DMB1", "JPEG", "MJLS"});
}

bool IsUncompressed(const char (&code)[4]) {
    // BI_RGB and BI_BITFIELDS are numbers, not four letters.
    constexpr char rgb[4] = {0, 0, 0, 0};
    constexpr char bitFields[4] = {3, 0, 0, 0};
    return std::memcmp(code, rgb, 4) == 0 || std::memcmp(code, bitFields, 4) == 0 ||
           IsOneOf(code, {"DIB ", "RAW ", "YUY2", "UYVY", "YVYU", "I420", "IYUV", "YV12", "NV12", "Y800",
                          "GREY", "Y8  ", "V210", "BGR ", "RGB "});
}

bool IsMpeg4Part2(const char (&code)[4]) {
    return IsOneOf(code, {"FMP4", "XVID", "DIVX", "DX50", "MP4V", "M4S2", "MP4S", "3IV2", "DIV5", "DIV6",
                          "RMP4", "UMP4", "BLZ0", "DXGM", "SEDG", "WV1F", "XVIX"});
}

bool IsH264(const char (&code)[4]) {
    return IsOneOf(code,
                   {"H264", "X264", "AVC1", "DAVC", "VSSH", "Q264", "V264", "GAVC", "UMSV", "TSHD", "INMC"});
}

// The position after the next 00 00 01 start code at or after From, or the end.
std::size_t AfterStartCode(std::span<const std::uint8_t> bytes, std::size_t from) {
    for (std::size_t i = from; i + 3 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            return i + 3;
    return bytes.size();
}

bool IsMpeg4KeyFrame(std::span<const std::uint8_t> head) {
    // The header of a VOP starts with its coding type in two bits: 0 is an intra-coded VOP.
    for (std::size_t at = AfterStartCode(head, 0); at < head.size(); at = AfterStartCode(head, at))
        if (head[at] == VOP_START)
            return at + 1 < head.size() && (head[at + 1] >> 6) == 0;
    return false;
}

// The first slice's type decides: an IDR picture's slices all are IDR slices.
bool IsSliceNal(std::uint8_t type) {
    return type >= NAL_SLICE && type <= NAL_IDR_SLICE;
}

bool IsAnnexBKeyFrame(std::span<const std::uint8_t> head) {
    for (std::size_t at = AfterStartCode(head, 0); at < head.size(); at = AfterStartCode(head, at)) {
        const std::uint8_t type = head[at] & NAL_TYPE_MASK;
        if (IsSliceNal(type))
            return type == NAL_IDR_SLICE;
    }
    return false;
}

bool IsLengthPrefixedKeyFrame(std::span<const std::uint8_t> head) {
    std::size_t at = 0;
    while (at + 5 <= head.size()) {
        const std::uint32_t length = (std::uint32_t{head[at]} << 24) | (std::uint32_t{head[at + 1]} << 16) |
                                     (std::uint32_t{head[at + 2]} << 8) | head[at + 3];
        const std::uint8_t type = head[at + 4] & NAL_TYPE_MASK;
        if (IsSliceNal(type))
            return type == NAL_IDR_SLICE;
        if (length == 0)
            return false;
        at += 4 + std::size_t{length};
    }
    return false;
}

bool StartsWithStartCode(std::span<const std::uint8_t> head) {
    const bool three = head.size() >= 3 && head[0] == 0 && head[1] == 0 && head[2] == 1;
    const bool four = head.size() >= 4 && head[0] == 0 && head[1] == 0 && head[2] == 0 && head[3] == 1;
    return three || four;
}

} // namespace

TFrameCoding FrameCodingOf(const char (&streamType)[4], const char (&handler)[4],
                           const char (&compression)[4]) {
    if (!IsCode(streamType, "vids"))
        return TFrameCoding::EveryFrame;
    // The compression of strf is what decoders go by; the handler of strh often names the writer's choice.
    for (const auto* code : {&compression, &handler}) {
        if (IsMotionJpeg(*code))
            return TFrameCoding::EveryFrame;
        if (IsMpeg4Part2(*code))
            return TFrameCoding::Mpeg4Part2;
        if (IsH264(*code))
            return TFrameCoding::H264;
    }
    return IsUncompressed(compression) ? TFrameCoding::EveryFrame : TFrameCoding::Unknown;
}

std::uint32_t KeyFrameBytes(TFrameCoding coding) {
    switch (coding) {
    case TFrameCoding::Mpeg4Part2:
        return MPEG4_HEAD_BYTES;
    case TFrameCoding::H264:
        return H264_HEAD_BYTES;
    case TFrameCoding::EveryFrame:
    case TFrameCoding::Unknown:
        return 0;
    }
    return 0;
}

bool IsKeyFrame(TFrameCoding coding, std::span<const std::uint8_t> head) {
    switch (coding) {
    case TFrameCoding::EveryFrame:
    case TFrameCoding::Unknown:
        return true;
    case TFrameCoding::Mpeg4Part2:
        return IsMpeg4KeyFrame(head);
    case TFrameCoding::H264:
        return StartsWithStartCode(head) ? IsAnnexBKeyFrame(head) : IsLengthPrefixedKeyFrame(head);
    }
    return false;
}
