// Where the samples of a file whose first bytes are gone lie: after the header of its chunk of samples
// when a chain of chunk headers that survived the destroyed region leads to it, else, after a run of one
// value (zeros, or the fill a recovery tool leaves), the first whole frame after the run. Bytes of no one
// value give no such frame: samples look like them, so where those bytes end is not guessed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Whether a chunk ID is named (by the definitions, or by a good file's layout): only a header with such an
// ID is taken for one that survived the destroyed region.
using TNamedId = std::function<bool(const std::string& id)>;

// The chunk that holds a form's samples and how its sizes read.
struct TSampleChunkForm {
    std::string Id = "data";
    bool BigEndian = false;
    // AIFF's SSND: its data starts with an offset and a block size, and the samples come that offset later.
    bool OffsetAndBlockSize = false;
};

struct TSampleStart {
    std::uint64_t DestroyedEnd = 0; // after a run of one value, the first byte after it; else SurvivingHeader
    std::uint8_t DestroyedValue = 0;
    std::optional<std::uint64_t> DataHeader; // the header of the chunk of samples that survived
    std::uint64_t Start = 0;                 // the first byte of the first whole frame kept
    std::uint64_t Length = 0;                // the bytes of whole frames kept
    std::uint64_t FileSize = 0;
    bool Varying = false; // the destroyed bytes are of no one value
    // The first chunk header after the destroyed region whose chain of sizes leads to DataHeader.
    std::optional<std::uint64_t> SurvivingHeader;
};
struct TSampleStartResult {
    std::optional<TSampleStart> Found;
    std::string Error;
};

// The run of one value that FileName starts with, as the start of a destroyed region: Varying when it is
// too short to be one (the region, if any, is of varying bytes). None when the file cannot be read or is
// empty, with why in Error.
struct TDestroyedRun {
    std::uint64_t End = 0;
    std::uint8_t Value = 0;
    bool Varying = false;
    std::uint64_t FileSize = 0;
};
[[nodiscard]] std::optional<TDestroyedRun> DestroyedRunOf(const std::string& fileName, std::string& error);

// The frames of FileName after its destroyed region. A header counts as surviving when its ID is Named
// (or is Form's samples ID) and each chunk from it leads by its own size to the next, up to the chunk of
// samples, whose size is a placeholder, runs past the end of a file cut short, or leads to the end of the
// file or to chunks that lead there. Without one, after a run of one value the frames are taken to lie
// where the writer's header puts them (every FrameOrigin + k * block align); after bytes of no one value
// the start is refused.
[[nodiscard]] TSampleStartResult FindSampleStart(const std::string& fileName, std::uint32_t blockAlign,
                                                 std::uint64_t frameOrigin, const TNamedId& named = {},
                                                 const TSampleChunkForm& form = {});
