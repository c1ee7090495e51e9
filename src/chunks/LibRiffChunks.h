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
// chunk, the repair reading (RepairReader.h) gives each valid chunk the size it is walked with, a
// container grows to hold the children that keep their own sizes past its end, and a main form that
// ends with its sample chunk (WAVE data, AIFF/AIFC SSND, 8SVX BODY) grows with that chunk over the
// samples a writer left after the sizes it wrote.
#pragma once

#include "ChunkList.h"
#include "Ds64.h"
#include "KsFile.h"
#include "KsIdMap.h"
#include "KsProfile.h"
#include "KsText.h"
#include "RepairReader.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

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
    // Where a scan takes the file to end (0 for its real end): one form inside a larger file read alone,
    // its offsets those of the file.
    std::uint64_t FScanEnd = 0;
    // Called every SCAN_PROGRESS_CHUNKS chunks with the offset the walk has reached; false stops the scan
    // with TScanCancelled.
    std::function<bool(std::uint64_t offset)> FProgress;
    std::string FFileName;
    TChunkList FChunks;

private:
    std::optional<TFileIdentity> FScannedFile;
    bool FScannedBigEndian = false;
    // One level of the walk: the chunks between Start and Stop.
    struct TLevel : TRepairLevel {
        std::uint64_t Start;
        std::int32_t Ds64; // index in FDs64Tables of the valid ds64 of the form around, or -1
        // Lenient reading only:
        bool Grown = false;               // a child ran past the end the container's size gives
        std::size_t Container = SIZE_MAX; // index in FChunks; SIZE_MAX for the file
    };
    // A chunk as the walk reads it, before it is listed: its record, and the size its header means.
    struct TChunkReading : TRiffChunk {
        std::uint64_t LongSize = 0;
    };
    bool IsContainerId(const char (&id)[4]);
    // Whether the definitions name the ID, as a container or a chunk.
    bool IsKnownId(const char (&id)[4]);
    void ReadHeader(std::uint64_t start, TChunkReading& chunk);
    void ReadDs64Size(TChunkReading& chunk, const TLevel& level, std::int32_t ds64);
    [[nodiscard]] bool EndsGrownWalk(const TChunkReading& chunk, const TLevel& level) const;
    void RunPastStop(TLevel& level) const;
    bool ContinueSamples(TLevel& level);
    void FinishLevel(std::vector<TLevel>& levels);
    [[nodiscard]] std::int32_t ReadDs64Of(const TChunkReading& form);

    TProfileFile FDefinitions;
    TIdMap FContainerMemo; // per ID: is it a container (1) or not (0)
    TIdMap FKnownMemo;     // per ID: do the definitions name it (1) or not (0)
    std::optional<std::uint32_t> FLastIdKey;
    bool FLastIdIsContainer = false;
    std::vector<TDs64> FDs64Tables; // of the RF64/BW64 forms met in the last scan
    TRepairReader FRepair{FFile};
};
