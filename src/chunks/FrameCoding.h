// Which frames of an AVI stream a player may start decoding at, told from the frames' own bytes. An index
// rebuilt from the frames flags those as keyframes; a player seeks to the keyframe before its target.
#pragma once

#include <cstdint>
#include <span>

// How a stream's frames tell a keyframe.
enum class TFrameCoding : std::uint8_t {
    EveryFrame, // audio, uncompressed and Motion JPEG video: each frame stands alone
    Mpeg4Part2, // by the coding type of the frame's first VOP
    H264,       // by an IDR slice, in Annex B start codes or 4-byte lengths
    Unknown,    // a codec not read: every frame is taken for a keyframe
};

// The coding of a stream by its strh type and handler and, for video, the strf compression; the
// handler and compression are the four bytes as the file holds them.
[[nodiscard]] TFrameCoding FrameCodingOf(const char (&streamType)[4], const char (&handler)[4],
                                         const char (&compression)[4]);

// How many of a frame's first bytes KeyFrame needs to tell.
[[nodiscard]] std::uint32_t KeyFrameBytes(TFrameCoding coding);

// Whether the frame whose first bytes Head holds (KeyFrameBytes of them, or fewer where the frame is
// smaller) is a keyframe.
[[nodiscard]] bool IsKeyFrame(TFrameCoding coding, std::span<const std::uint8_t> head);
