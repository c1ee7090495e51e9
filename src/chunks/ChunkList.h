// The record of one listed chunk and the list a scan fills with them.
#pragma once

#include "Ds64.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// The bytes of a chunk's header before its data: its ID and its size.
inline constexpr std::uint64_t CHUNK_HEADER_BYTES = 8;

// Where the size a chunk was walked with came from.
enum class TSizeSource : std::uint8_t {
    Header,      // the header's Size
    Ds64,        // the 64-bit size an RF64/BW64 form's ds64 chunk gives for a Size of 0xFFFFFFFF
    Placeholder, // a streaming placeholder (0xFFFFFFFF, 0 for a top-level container, ...): read to the
                 // parent's end
    Truncated,   // the size runs past the parent's end (the file's at the top level): read to there
    NextChunk,   // the size ends where no chunk header starts: read up to the next header of its level,
                 // or to its parent's end when none follows
    Children,    // a container whose children run past its size, and land where a chunk or the file
                 // starts or ends: read so that it holds them
    Continued,   // the last chunk of samples of the main form, whose samples go on past its size and the
                 // form's end: read to the end of the file
    Wrapped,     // a size that a file over 4 GiB wrapped past 2^32 (a RIFF/WAVE form or its data): read
                 // with the whole multiples of 2^32 that lead exactly to where the chunk ends
};

// One listed chunk. ID, Size and SubID mirror the first twelve bytes of the chunk in file order.
//
// A record is packed into 32 bytes: the data bytes the walk read share a word with the flags, and the
// size the header means is its Size but for the few chunks whose 0xFFFFFFFF an RF64/BW64 form's ds64
// chunk stands in for, whose 64-bit size the list keeps aside (TChunkList::LongSize). The word is a
// plain integer under masks rather than bit-fields: the compiler stores a flag bit-field as one byte, and
// the scan's next read of the whole word then waits until that byte has reached the cache.
struct TRiffChunk {
    char ID[4];           // as read, every byte outside 32..126 replaced by '_'
    std::uint32_t Size;   // as read, in the selected byte order
    char SubID[4];        // the 4 bytes after Size; cleaned like ID in a container, else as read
    std::int32_t Level;   // 0 for a top-level chunk, one more than its container's for a child
    std::uint64_t Offset; // file position of the first ID byte

    // The most data bytes a record holds, and so the largest file a scan lists: 2^56 - 1 (64 PiB).
    static constexpr std::uint64_t LARGEST_WALK_SIZE = (std::uint64_t{1} << 56) - 1;

    // The data bytes the walk read: the size the header means, or up to the parent's end, or up to the
    // next header, or what holds its children (SizeSource says which).
    [[nodiscard]] std::uint64_t WalkSize() const { return FPacked & LARGEST_WALK_SIZE; }
    // The ID as read names a container in [Containers].
    [[nodiscard]] bool IsContainer() const { return (FPacked & CONTAINER) != 0; }
    // ID bytes (and a container's SubID bytes) all lay in 32..126.
    [[nodiscard]] bool IsValid() const { return (FPacked & VALID) != 0; }
    // A container whose SubID is listed in [SkipContainers]: children not listed.
    [[nodiscard]] bool Skip() const { return (FPacked & SKIP) != 0; }
    // Odd-sized, and its pad byte is missing: the next chunk follows at once.
    [[nodiscard]] bool Unpadded() const { return (FPacked & UNPADDED) != 0; }
    [[nodiscard]] TSizeSource SizeSource() const {
        return static_cast<TSizeSource>((FPacked & SIZE_SOURCE) >> SIZE_SOURCE_SHIFT);
    }

    // The setters of WalkSize throw std::length_error past LARGEST_WALK_SIZE: a size cut to fit would
    // walk to the wrong place.
    void SetWalkSize(std::uint64_t size) { FPacked = (FPacked & ~LARGEST_WALK_SIZE) | Checked(size); }
    void SetIsContainer(bool on) { SetBits(CONTAINER, on); }
    void SetIsValid(bool on) { SetBits(VALID, on); }
    void SetSkip(bool on) { SetBits(SKIP, on); }
    void SetUnpadded(bool on) { SetBits(UNPADDED, on); }
    void SetSizeSource(TSizeSource source) { FPacked = (FPacked & ~SIZE_SOURCE) | SourceBits(source); }
    // The whole word at once, as the scan starts a record.
    void SetWalkSizeAndFlags(std::uint64_t size, bool isContainer, bool isValid, bool skip, bool unpadded,
                             TSizeSource source) {
        FPacked = Checked(size) | (isContainer ? CONTAINER : 0) | (isValid ? VALID : 0) | (skip ? SKIP : 0) |
                  (unpadded ? UNPADDED : 0) | SourceBits(source);
    }

private:
    static constexpr std::uint64_t CONTAINER = std::uint64_t{1} << 56;
    static constexpr std::uint64_t VALID = std::uint64_t{1} << 57;
    static constexpr std::uint64_t SKIP = std::uint64_t{1} << 58;
    static constexpr std::uint64_t UNPADDED = std::uint64_t{1} << 59;
    static constexpr int SIZE_SOURCE_SHIFT = 60;
    static constexpr std::uint64_t SIZE_SOURCE = std::uint64_t{7} << SIZE_SOURCE_SHIFT;

    [[nodiscard]] static std::uint64_t Checked(std::uint64_t size) {
        if (size > LARGEST_WALK_SIZE)
            RefuseWalkSize(size);
        return size;
    }
    [[nodiscard]] static std::uint64_t SourceBits(TSizeSource source) {
        return std::uint64_t{static_cast<std::uint8_t>(source)} << SIZE_SOURCE_SHIFT;
    }
    void SetBits(std::uint64_t bits, bool on) { FPacked = (FPacked & ~bits) | (on ? bits : 0); }
    [[noreturn]] static void RefuseWalkSize(std::uint64_t size);

    // WalkSize in the low 56 bits, then IsContainer, IsValid, Skip, Unpadded and the size source.
    std::uint64_t FPacked = 0;
};
// A scan of 10^7 chunks keeps 10^7 records: at 32 bytes they take 320 MB, where the 56 bytes of a
// record that held both 64-bit sizes took 560 MB.
static_assert(sizeof(TRiffChunk) <= 32, "a record of a chunk list takes at most 32 bytes");
static_assert(static_cast<std::uint8_t>(TSizeSource::Wrapped) < 8, "a size source takes three bits");

// Whether a four-byte ID (or sub-type) is Text's first four characters.
[[nodiscard]] inline bool HasId(const char (&id)[4], const char* text) {
    return std::memcmp(id, text, 4) == 0;
}

// Whether the chunk was read with a size other than its header's own.
[[nodiscard]] inline bool IsSizeMarked(const TRiffChunk& chunk) {
    return chunk.SizeSource() != TSizeSource::Header;
}
// The JSON and report name of a size source: "ds64", "placeholder", "truncated", "next-chunk",
// "children", "continued", "wrapped"; empty for the header.
[[nodiscard]] std::string_view SizeSourceName(TSizeSource source);

// The chunks a scan lists, in pre-order: a container before its children, children in file order (a
// strict scan of a broken file may list a child running past its parent, so offsets need not rise).
// Used as a vector of records; the size a ds64 chunk gives a chunk whose Size holds 0xFFFFFFFF has no
// room in the record and is kept aside here, found by the chunk's offset. An RF64/BW64 form has a
// handful of such chunks.
class TChunkList {
public:
    using value_type = TRiffChunk;
    using iterator = std::vector<TRiffChunk>::iterator;
    using const_iterator = std::vector<TRiffChunk>::const_iterator;

    // The size the chunk's header means: its Size, or the ds64 size its 0xFFFFFFFF stands for; shown and
    // totalled. Chunk is a record of this list, or a copy of one: it is found by its offset.
    [[nodiscard]] std::uint64_t LongSize(const TRiffChunk& chunk) const {
        return chunk.Size != PLACEHOLDER_SIZE || FAside.empty() ? chunk.Size : AsideSize(chunk);
    }

    // Adds Chunk with LongSize, the size its header means. Only a Size of 0xFFFFFFFF may mean another
    // size (std::invalid_argument).
    void push_back(const TRiffChunk& chunk, std::uint64_t longSize) {
        if (longSize != chunk.Size)
            KeepAside(chunk.Offset, chunk.Size, longSize);
        FRecords.push_back(chunk);
    }
    // Adds a chunk whose header means its Size.
    void push_back(const TRiffChunk& chunk) { push_back(chunk, chunk.Size); }
    void pop_back();
    void resize(std::size_t count);
    void clear() noexcept {
        FRecords.clear();
        FAside.clear();
    }

    [[nodiscard]] std::size_t size() const noexcept { return FRecords.size(); }
    [[nodiscard]] bool empty() const noexcept { return FRecords.empty(); }
    [[nodiscard]] TRiffChunk& operator[](std::size_t index) { return FRecords[index]; }
    [[nodiscard]] const TRiffChunk& operator[](std::size_t index) const { return FRecords[index]; }
    [[nodiscard]] TRiffChunk& at(std::size_t index) { return FRecords.at(index); }
    [[nodiscard]] const TRiffChunk& at(std::size_t index) const { return FRecords.at(index); }
    [[nodiscard]] TRiffChunk& front() { return FRecords.front(); }
    [[nodiscard]] const TRiffChunk& front() const { return FRecords.front(); }
    [[nodiscard]] TRiffChunk& back() { return FRecords.back(); }
    [[nodiscard]] const TRiffChunk& back() const { return FRecords.back(); }
    [[nodiscard]] TRiffChunk* data() noexcept { return FRecords.data(); }
    [[nodiscard]] const TRiffChunk* data() const noexcept { return FRecords.data(); }
    [[nodiscard]] iterator begin() noexcept { return FRecords.begin(); }
    [[nodiscard]] const_iterator begin() const noexcept { return FRecords.begin(); }
    [[nodiscard]] iterator end() noexcept { return FRecords.end(); }
    [[nodiscard]] const_iterator end() const noexcept { return FRecords.end(); }

private:
    struct TAsideSize {
        std::uint64_t Offset;
        std::uint64_t LongSize;
    };
    // The index in FAside of the first size kept for Offset or a later one.
    [[nodiscard]] std::size_t AsidePlace(std::uint64_t offset) const;
    [[nodiscard]] std::uint64_t AsideSize(const TRiffChunk& chunk) const;
    // Offsets name the records: a list holds one record per offset, as a scan's lists do.
    void KeepAside(std::uint64_t offset, std::uint32_t size, std::uint64_t longSize);
    void DropAside(const TRiffChunk& chunk);

    std::vector<TRiffChunk> FRecords;
    std::vector<TAsideSize> FAside; // by rising offset
};
