// The chunk scanner: walks the chunk headers of a RIFF-style file into a flat, depth-tagged list, by
// the container rules of the definitions file "RiffDef.ini", and writes an edited header back.
//
// Header layout at every depth: 4-byte ID, 32-bit Size (least significant byte first, or most
// significant first with the big-endian option), Size data bytes. A container's data begin with a
// 4-byte sub-type (its SubID) followed by its child chunks. With odd padding on, a chunk that ends at
// an odd position is followed by one pad byte.
//
// With lenient sizes on, the file is read as the readers people use read it, which is also the reading
// that size mends follow (SizeMending.h): an RF64/BW64 form takes its 0xFFFFFFFF sizes from its ds64
// chunk; a valid chunk keeps its own size when its end lands on a chunk header, on its parent's end or on
// the file's end, whatever its parent's size says (the parent then grows to hold it); a streaming
// placeholder, or a size that runs past the parent, is read to the parent's end; a size that ends where
// no chunk starts is read up to the next chunk header of its level; an odd-sized chunk whose pad byte
// is missing is read without it when a header starts right after its data and none one byte later.
#pragma once

#include "Ds64.h"
#include "KsFile.h"
#include "KsIdMap.h"
#include "KsProfile.h"
#include "KsText.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
static_assert(static_cast<std::uint8_t>(TSizeSource::Children) < 8, "a size source takes three bits");

// Whether the chunk was read with a size other than its header's own.
[[nodiscard]] inline bool IsSizeMarked(const TRiffChunk& chunk) {
    return chunk.SizeSource() != TSizeSource::Header;
}
// The JSON and report name of a size source: "ds64", "placeholder", "truncated", "next-chunk",
// "children"; empty for the header.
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

// The parts of a chunk header, as a set.
enum THeaderPart : unsigned {
    HEADER_ID = 1,
    HEADER_SIZE = 2,
    HEADER_SUBID = 4,
    HEADER_ALL = HEADER_ID | HEADER_SIZE | HEADER_SUBID,
};

// The header's length in the file: 12 bytes for a container (with its SubID), 8 otherwise.
[[nodiscard]] inline std::uint32_t HeaderLength(const TRiffChunk& chunk) {
    return static_cast<std::uint32_t>(ChooseInt(8, 12, chunk.IsContainer()));
}
// How messages name a chunk: "[data] at 0x00000024".
[[nodiscard]] std::string ChunkText(const TRiffChunk& chunk);
// Puts the record's Parts into Bytes, the header's bytes in file order; other bytes stay as they are.
void EncodeChunkHeader(const TRiffChunk& chunk, bool bigEndian, unsigned parts, std::uint8_t (&bytes)[12]);

// Thrown by a scan whose progress callback asked it to stop; the chunks listed so far stay listed.
class TScanCancelled : public std::runtime_error {
public:
    TScanCancelled() : std::runtime_error("the scan was cancelled") {}
};

// A scan reports its progress after this many chunks listed, and then again after as many.
inline constexpr std::size_t SCAN_PROGRESS_CHUNKS = 4096;

inline constexpr char UNKNOWN_CHUNK_NAME[] = "Unknown Chunk";
inline constexpr char UNKNOWN_NAME[] = "Unknown";

class TRiffChunkReader {
public:
    // DefFileName: the definitions file; empty means "RiffDef.ini" in the data directory (DataDir).
    explicit TRiffChunkReader(std::string fileName, std::string defFileName = {});
    virtual ~TRiffChunkReader() = default;

    // Empties the list and walks the file from StartOffset. A file that cannot be opened leaves the list
    // empty (and FFileSize as it was) and ScannedFile() empty. Returns the number of records. Virtual so that
    // a test can stand in a scan that fails part-way.
    virtual std::int32_t ScanFile(std::uint64_t startOffset);
    // Lists the chunks between Start and Stop at nesting Level, and below them their children.
    void ScanRange(std::uint64_t start, std::uint64_t stop, std::int32_t level);

    // Lookups in the definitions as of the last refresh (ScanFile refreshes; other operations call
    // RefreshDefinitions once at their start). Returned views stay valid until the next refresh.
    [[nodiscard]] bool IsContainer(std::string_view key) const;
    [[nodiscard]] bool IsSkipContainer(std::string_view key) const;
    [[nodiscard]] static bool IsValidID(const TRiffChunk& chunk);
    [[nodiscard]] std::string_view ChunkName(std::string_view key) const;
    [[nodiscard]] std::string_view CodecName(std::string_view key) const;
    [[nodiscard]] std::string_view SoundFormatName(std::uint32_t tag) const;

    // Re-reads the definitions file if it changed since the last refresh.
    void RefreshDefinitions();
    // Takes Other's definitions as last read, so that a second reading of the same file does not parse
    // them again (a refresh still re-reads a file that changed since).
    void ShareDefinitions(const TRiffChunkReader& other);
    // True when the last refresh refused the definitions file for its size: none of its entries count.
    [[nodiscard]] bool DefinitionsTooLarge() const { return FDefinitions.TooLarge(); }
    [[nodiscard]] const std::shared_ptr<const TProfileSnapshot>& Definitions() const {
        return FDefinitions.Snapshot();
    }

    // The file the last scan read and the byte order it read the sizes in. Every change to the file goes
    // through WriteChange, so none lands in a file other than the one scanned, or over bytes that
    // changed since.
    [[nodiscard]] const std::optional<TFileIdentity>& ScannedFile() const { return FScannedFile; }
    [[nodiscard]] bool ScannedBigEndian() const { return FScannedBigEndian; }
    // The size of the file at the last scan; 0 when it could not be opened. The views go by this, not by
    // FFileSize, which a scan that cannot open the file leaves at the previous file's size.
    [[nodiscard]] std::uint64_t ScannedSize() const { return FScannedFile ? FScannedFile->Size : 0; }
    // Writes Change into the scanned file, only while its name leads to that file, with its size at the
    // scan, and the file holds Change's Expected bytes. Failed when the last scan could not open it.
    [[nodiscard]] TReplaceResult WriteChange(const TByteReplacement& change) const;
    // Why WriteChange refused, in words every message about a refused write uses.
    [[nodiscard]] static const char* RefusalReason(TReplaceResult result);

    // The header of AsRead as the scan read it (12 bytes for a container, 8 otherwise), and the same
    // bytes with Parts of Edited put over them, its size in the byte order of FBigEndian now: a part
    // left out keeps its bytes as read.
    [[nodiscard]] TByteReplacement HeaderChange(const TRiffChunk& asRead, const TRiffChunk& edited,
                                                unsigned parts = HEADER_ALL) const;
    // WriteChange of HeaderChange. Failed also when the header would reach past the end of the file.
    TWriteOutcome WriteChunkHeader(const TRiffChunk& asRead, const TRiffChunk& edited,
                                   unsigned parts = HEADER_ALL);

    // The ds64 chunks of the RF64/BW64 forms the last lenient scan met, valid or not.
    [[nodiscard]] const std::vector<TDs64>& Ds64Tables() const { return FDs64Tables; }

    TBinaryFile FFile;
    std::uint64_t FFileSize = 0;
    std::string FDefFileName;
    bool FOddPadding = false;
    bool FBigEndian = false;
    bool FLenientSizes = false;
    // Sizes as the headers and ds64 chunks hold them, nothing read leniently, and no pad byte after the
    // chunks at these offsets (sorted): how a mend is read back before it is written.
    bool FExactSizes = false;
    std::vector<std::uint64_t> FUnpaddedAt;
    // Reads see these bytes in place of the file's.
    std::shared_ptr<const TBytePatches> FPatches;
    // Called every SCAN_PROGRESS_CHUNKS chunks with the offset the walk has reached; false stops the scan
    // with TScanCancelled.
    std::function<bool(std::uint64_t offset)> FProgress;
    std::string FFileName;
    TChunkList FChunks;

private:
    std::optional<TFileIdentity> FScannedFile;
    bool FScannedBigEndian = false;
    // One level of the walk: the chunks between Start and Stop.
    struct TLevel {
        std::uint64_t Start;
        std::uint64_t Stop;
        std::int32_t Level;
        std::int32_t Ds64; // index in FDs64Tables of the valid ds64 of the form around, or -1
        bool ReadToStop;   // the container of this level was itself read to its parent's end
        // Lenient reading only:
        bool Grown = false;               // a child ran past the end the container's size gives
        std::uint64_t Outer = 0;          // how far a child may run past Stop: where the container's
                                          // own level stops
        std::size_t Container = SIZE_MAX; // index in FChunks; SIZE_MAX for the file
    };
    // A chunk as the walk reads it, before it is listed: its record, and the size its header means.
    struct TChunkReading : TRiffChunk {
        std::uint64_t LongSize = 0;
    };
    // How much a position looks like the start of a chunk header.
    enum class THeaderLikeness : std::uint8_t {
        None,      // no four printable ID bytes, or too few bytes left
        Printable, // a printable ID whose size runs past the file
        Fitting,   // a printable ID whose size fits the file, or a placeholder
    };
    bool IsContainerId(const char (&id)[4]);
    void ReadHeader(std::uint64_t start, TChunkReading& chunk);
    [[nodiscard]] bool StartsValidHeader(std::uint64_t start, std::uint64_t stop);
    [[nodiscard]] bool HasPlaceholderSize(const TChunkReading& chunk, const TLevel& level);
    void ReadSizeLeniently(TChunkReading& chunk, const TLevel& level, std::int32_t ds64);
    void ReadDs64Size(TChunkReading& chunk, const TLevel& level, std::int32_t ds64);
    [[nodiscard]] bool KeepsOwnSize(TChunkReading& chunk, const TLevel& level);
    [[nodiscard]] std::uint64_t OwnEnd(const TChunkReading& chunk) const;
    [[nodiscard]] bool LooksUnlisted(std::uint64_t at, std::uint64_t stop);
    [[nodiscard]] THeaderLikeness HeaderLikeness(std::uint64_t at);
    [[nodiscard]] bool Lands(std::uint64_t end, const TLevel& level);
    [[nodiscard]] std::optional<std::uint64_t> FindNextHeader(std::uint64_t from, const TLevel& level);
    [[nodiscard]] bool ChainLands(std::uint64_t at, std::uint64_t stop);
    [[nodiscard]] bool EndsGrownWalk(const TChunkReading& chunk, const TLevel& level) const;
    void RunPastStop(TLevel& level) const;
    void FinishLevel(std::vector<TLevel>& levels);
    [[nodiscard]] std::int32_t ReadDs64Of(const TChunkReading& form);

    TProfileFile FDefinitions;
    TIdMap FContainerMemo; // per ID: is it a container (1) or not (0)
    std::optional<std::uint32_t> FLastIdKey;
    bool FLastIdIsContainer = false;
    std::vector<TDs64> FDs64Tables;  // of the RF64/BW64 forms met in the last scan
    std::uint64_t FSearchBudget = 0; // bytes the last scan may still look through for a next header
    // The header bytes read last and where: the lenient reading looks at the next header before the walk
    // reaches it.
    std::uint64_t FHeaderAt = UINT64_MAX;
    std::uint8_t FHeaderBytes[12] = {};
};
