#include "LibRiffChunks.h"

#include "KsPath.h"
#include "KsText.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char SECTION_CONTAINERS[] = "Containers";
constexpr char SECTION_CHUNKS[] = "Chunks";
constexpr char SECTION_SKIP[] = "SkipContainers";
constexpr char SECTION_CODECS[] = "Codecs";
constexpr char SECTION_SOUND_FORMATS[] = "SoundFmt";

// Values are seen as a profile read with a 260-byte buffer sees them.
constexpr std::size_t MAX_VALUE_LENGTH = 259;

bool IsPrintable(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 32 && byte <= 126;
}

bool AllPrintable(const char (&bytes)[4]) {
    return std::all_of(bytes, bytes + 4, IsPrintable);
}

bool IsDs64Form(const char (&id)[4]) {
    return std::memcmp(id, "RF64", 4) == 0 || std::memcmp(id, "BW64", 4) == 0;
}

void CleanId(char (&bytes)[4]) {
    for (char& c : bytes)
        if (!IsPrintable(c))
            c = '_';
}

} // namespace

TRiffChunkReader::TRiffChunkReader(std::string fileName, std::string defFileName)
    : FDefFileName(defFileName.empty() ? DataDir() + "RiffDef.ini" : std::move(defFileName)),
      FFileName(std::move(fileName)), FDefinitions(FDefFileName) {}

void TRiffChunkReader::RefreshDefinitions() {
    if (FDefinitions.Refresh()) {
        FContainerMemo.Clear();
        FLastIdKey.reset();
    }
}

std::string_view SizeSourceName(TSizeSource source) {
    switch (source) {
    case TSizeSource::Ds64:
        return "ds64";
    case TSizeSource::Placeholder:
        return "placeholder";
    case TSizeSource::Truncated:
        return "truncated";
    case TSizeSource::Header:
        break;
    }
    return {};
}

std::int32_t TRiffChunkReader::ScanFile(std::uint64_t startOffset) {
    FChunks.clear();
    FDs64Tables.clear();
    RefreshDefinitions();
    if (!OpenBinaryFile(FFileName, FFile, FILE_MODE_READ))
        return 0;
    struct TCloser {
        TBinaryFile& File;
        ~TCloser() { CloseBinaryFile(File); }
    } closer{FFile};
    FFileSize = BinaryFileSize(FFile);
    if (FFileSize >= 8)
        ScanRange(startOffset, FFileSize, 0);
    return static_cast<std::int32_t>(std::min<std::size_t>(FChunks.size(), INT32_MAX));
}

inline void TRiffChunkReader::ReadHeader(std::uint64_t start, TRiffChunk& chunk) {
    // One read of the twelve header bytes; bytes past the end of the file stay zero.
    std::uint8_t header[12] = {};
    SeekBinaryFile(FFile, start);
    ReadBlock(FFile, 12, header);
    chunk.Offset = start;
    std::memcpy(chunk.ID, header, 4);
    std::memcpy(chunk.SubID, header + 8, 4);
    chunk.Size = FBigEndian ? (std::uint32_t{header[4]} << 24 | std::uint32_t{header[5]} << 16 |
                               std::uint32_t{header[6]} << 8 | header[7])
                            : (std::uint32_t{header[7]} << 24 | std::uint32_t{header[6]} << 16 |
                               std::uint32_t{header[5]} << 8 | header[4]);
}

inline bool TRiffChunkReader::IsContainerId(const char (&id)[4]) {
    const std::uint32_t key = TIdMap::KeyOf(id);
    // Neighbouring chunks mostly share their IDs.
    if (key == FLastIdKey)
        return FLastIdIsContainer;
    FLastIdKey = key;
    if (const auto cached = FContainerMemo.Find(key))
        return FLastIdIsContainer = *cached == 1;
    FLastIdIsContainer = IsContainer(IdText(id));
    FContainerMemo.Store(key, FLastIdIsContainer ? 1 : 0);
    return FLastIdIsContainer;
}

void TRiffChunkReader::ScanRange(std::uint64_t start, std::uint64_t stop, std::int32_t level) {
    // An explicit stack of levels instead of recursion: a crafted file may nest a million levels deep.
    std::vector<TLevel> levels{{start, std::min(stop, FFileSize), level, -1, false}};
    while (!levels.empty()) {
        TLevel& current = levels.back();
        if (current.Start + 8 > current.Stop) {
            levels.pop_back();
            continue;
        }
        TRiffChunk chunk{};
        ReadHeader(current.Start, chunk);
        chunk.Level = current.Level;
        chunk.IsContainer = IsContainerId(chunk.ID);
        chunk.IsValid = IsValidID(chunk);
        chunk.Skip = chunk.IsContainer && IsSkipContainer(IdText(chunk.SubID));
        chunk.LongSize = chunk.WalkSize = chunk.Size;
        // Eight zero bytes, an unprintable ID of size 0, or a size beyond the whole file end this
        // level's walk; the level above goes on. Lenient reading takes the sizes of valid chunks only.
        if (!chunk.IsValid && chunk.Size == 0) {
            levels.pop_back();
            continue;
        }
        std::int32_t ds64 = current.Ds64;
        if (FLenientSizes && chunk.IsValid) {
            if (current.Level == 0 && chunk.IsContainer && IsDs64Form(chunk.ID))
                ds64 = ReadDs64Of(chunk);
            ReadSizeLeniently(chunk, current, ds64);
        } else if (chunk.Size > FFileSize) {
            levels.pop_back();
            continue;
        }
        CleanId(chunk.ID);
        if (chunk.IsContainer)
            CleanId(chunk.SubID);
        FChunks.push_back(chunk);

        current.Start += chunk.WalkSize + 8;
        if (FOddPadding && (current.Start & 1) != 0)
            ++current.Start;
        if (chunk.IsContainer && !chunk.Skip) {
            const std::uint64_t childStop = std::min(chunk.Offset + 8 + chunk.WalkSize, FFileSize);
            levels.push_back({chunk.Offset + 12, childStop, chunk.Level + 1, ds64, IsSizeMarked(chunk)});
        }
    }
}

std::int32_t TRiffChunkReader::ReadDs64Of(const TRiffChunk& form) {
    TRiffChunk first{};
    ReadHeader(form.Offset + 12, first);
    if (std::memcmp(first.ID, "ds64", 4) != 0)
        return -1;
    FDs64Tables.push_back(ReadDs64(FFile, first.Offset, first.Size, FBigEndian, FFileSize));
    return FDs64Tables.back().Status == TDs64Status::Valid ? static_cast<std::int32_t>(FDs64Tables.size() - 1)
                                                           : -1;
}

bool TRiffChunkReader::StartsValidHeader(std::uint64_t start, std::uint64_t stop) {
    if (start + 8 > stop)
        return false;
    TRiffChunk next{};
    ReadHeader(start, next);
    return AllPrintable(next.ID);
}

bool TRiffChunkReader::HasPlaceholderSize(const TRiffChunk& chunk, const TLevel& level) {
    if (chunk.SizeSource == TSizeSource::Header && chunk.Size == PLACEHOLDER_SIZE)
        return true;
    // A ds64 size of 0 is judged as a header's: ffmpeg's RF64 to a pipe keeps every ds64 size at 0.
    if (chunk.LongSize != 0)
        return false;
    if (chunk.IsContainer && level.Level == 0)
        return true;
    // A writer that cannot seek back may leave a size of 0 in front of the data it streams, as ffmpeg
    // does with an AIFF's SSND: bytes that form no chunk header follow.
    const std::uint64_t next = chunk.Offset + 8;
    return level.ReadToStop && next < level.Stop && !StartsValidHeader(next, level.Stop);
}

void TRiffChunkReader::ReadSizeLeniently(TRiffChunk& chunk, const TLevel& level, std::int32_t ds64) {
    if (chunk.Size == PLACEHOLDER_SIZE && ds64 >= 0) {
        const TDs64& table = FDs64Tables[static_cast<std::size_t>(ds64)];
        const std::optional<std::uint64_t> size = level.Level == 0 ? table.RiffSize : table.SizeFor(chunk.ID);
        if (size) {
            chunk.LongSize = chunk.WalkSize = *size;
            chunk.SizeSource = TSizeSource::Ds64;
        }
    }
    const std::uint64_t room = level.Stop - chunk.Offset - 8;
    if (HasPlaceholderSize(chunk, level)) {
        chunk.WalkSize = room;
        chunk.SizeSource = TSizeSource::Placeholder;
    } else if (chunk.WalkSize > room) {
        chunk.WalkSize = room;
        chunk.SizeSource = TSizeSource::Truncated;
    }
}

bool TRiffChunkReader::IsContainer(std::string_view key) const {
    return !key.empty() && !Definitions()->Value(SECTION_CONTAINERS, key).empty();
}

bool TRiffChunkReader::IsSkipContainer(std::string_view key) const {
    return !key.empty() && !Definitions()->Value(SECTION_SKIP, key).empty();
}

bool TRiffChunkReader::IsValidID(const TRiffChunk& chunk) {
    return AllPrintable(chunk.ID) && (!chunk.IsContainer || AllPrintable(chunk.SubID));
}

std::string_view TRiffChunkReader::ChunkName(std::string_view key) const {
    if (key.empty())
        return UNKNOWN_CHUNK_NAME;
    for (const char* section : {SECTION_CONTAINERS, SECTION_CHUNKS}) {
        const std::string_view name = Definitions()->Value(section, key);
        if (!name.empty())
            return name.substr(0, MAX_VALUE_LENGTH);
    }
    return UNKNOWN_CHUNK_NAME;
}

std::string_view TRiffChunkReader::CodecName(std::string_view key) const {
    const std::string_view name =
        key.empty() ? std::string_view() : Definitions()->Value(SECTION_CODECS, key);
    return name.empty() ? UNKNOWN_NAME : name.substr(0, MAX_VALUE_LENGTH);
}

std::string_view TRiffChunkReader::SoundFormatName(std::uint32_t tag) const {
    const std::string_view name = Definitions()->Value(SECTION_SOUND_FORMATS, std::to_string(tag));
    return name.empty() ? UNKNOWN_NAME : name.substr(0, MAX_VALUE_LENGTH);
}

void EncodeChunkHeader(const TRiffChunk& chunk, bool bigEndian, unsigned parts, std::uint8_t (&bytes)[12]) {
    if ((parts & HEADER_ID) != 0)
        std::memcpy(bytes, chunk.ID, 4);
    if ((parts & HEADER_SIZE) != 0)
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = static_cast<std::uint8_t>(chunk.Size >> (bigEndian ? 8 * (3 - i) : 8 * i));
    if ((parts & HEADER_SUBID) != 0 && chunk.IsContainer)
        std::memcpy(bytes + 8, chunk.SubID, 4);
}

bool TRiffChunkReader::WriteChunkHeader(TRiffChunk& chunk, unsigned parts) {
    if (!OpenBinaryFile(FFileName, FFile, FILE_MODE_WRITE))
        return false;
    struct TCloser {
        TBinaryFile& File;
        ~TCloser() { CloseBinaryFile(File); }
    } closer{FFile};
    FFileSize = BinaryFileSize(FFile);
    const std::uint32_t length = HeaderLength(chunk);
    if (chunk.Offset + length > FFileSize)
        return false;
    std::uint8_t header[12] = {};
    EncodeChunkHeader(chunk, FBigEndian, parts, header);
    // Each part is written on its own, so a part left out is never written over.
    for (const unsigned part : {HEADER_ID, HEADER_SIZE, HEADER_SUBID}) {
        const std::uint32_t start = part == HEADER_ID ? 0 : part == HEADER_SIZE ? 4 : 8;
        if ((parts & part) == 0 || start >= length)
            continue;
        SeekBinaryFile(FFile, chunk.Offset + start);
        if (WriteBlock(FFile, 4, header + start) != 4)
            return false;
    }
    return true;
}
