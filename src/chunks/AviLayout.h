// The parts of an AVI's main form that its index and frame counts are made of: the main header, the
// stream headers in stream order, the OpenDML header, the LIST movi with its frames in file order, and
// the old idx1. Read from a lenient scan's chunk list and the file's bytes: the frames from the file,
// since the scan lists no children of a movi list by default. An AVI this reading cannot take is
// refused with the reason.
#pragma once

#include "ChunkList.h"
#include "KsFile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Where a header field lies and what it holds.
struct TAviField {
    std::uint64_t Offset = 0;
    std::uint32_t Value = 0;
    std::size_t Chunk = 0; // the header chunk's index in the chunk list
};

struct TAviStream {
    char Type[4] = {};        // strh fccType: "vids", "auds", "txts"
    char Handler[4] = {};     // strh fccHandler
    char Compression[4] = {}; // a video strf's biCompression; zero bytes for other streams
    std::uint32_t SampleSize = 0;
    TAviField Length; // strh dwLength
};

// One frame of the movi list (a chunk whose ID is a stream number and a type, "00dc", "01wb").
struct TAviFrame {
    char ID[4] = {};
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    std::uint32_t Stream = 0;
};

struct TAviLayout {
    std::size_t Form = 0;
    std::size_t Movi = 0;
    std::optional<std::size_t> OldIndex;    // the idx1 chunk, whole or cut
    TAviField TotalFrames;                  // avih dwTotalFrames
    TAviField MainFlags;                    // avih dwFlags
    std::optional<TAviField> OpenDmlFrames; // dmlh dwTotalFrames
    std::vector<TAviStream> Streams;
    std::vector<TAviFrame> Frames;
    // The last chunk of a movi list that the file's end cuts short, which no player can decode whole.
    std::optional<TAviFrame> CutFrame;
};

struct TAviLayoutReading {
    std::optional<TAviLayout> Layout;
    std::string Refusal; // why there is none
};

inline constexpr std::uint32_t AVI_HAS_INDEX = 0x10; // avih dwFlags: the file has an idx1

// Reads the layout of the AVI whose chunks a lenient scan listed, its header fields read from File.
[[nodiscard]] TAviLayoutReading ReadAviLayout(const TChunkList& chunks, TBinaryFile& file,
                                              std::uint64_t fileSize);

// The stream a frame ID names ("01wb": 1), or none for an ID that names no stream's frame.
[[nodiscard]] std::optional<std::uint32_t> FrameStreamOf(const char (&id)[4]);

// A frame count of the headers and what the frames found make it.
enum class TAviCountOf : std::uint8_t { StreamLength, TotalFrames, OpenDmlFrames };
struct TAviCount {
    TAviField Field;
    std::uint64_t Right = 0;
    TAviCountOf Of = TAviCountOf::StreamLength;
    std::uint32_t Stream = 0;
};

// The counts, in stream order and then avih's and dmlh's: a stream's length counts its frames, or its
// samples where its samples have a fixed size; avih and dmlh count the frames of the first video stream.
[[nodiscard]] std::vector<TAviCount> AviCounts(const TAviLayout& layout);
// What names the count: "strh length of stream 1", "avih total frames".
[[nodiscard]] std::string AviCountText(const TAviCount& count);
