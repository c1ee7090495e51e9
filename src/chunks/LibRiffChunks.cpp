#include "LibRiffChunks.h"

#include "KsBytes.h"
#include "KsFormat.h"
#include "KsPath.h"
#include "KsText.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

constexpr char SECTION_CONTAINERS[] = "Containers";
constexpr char SECTION_CHUNKS[] = "Chunks";
constexpr char SECTION_SKIP[] = "SkipContainers";
constexpr char SECTION_CODECS[] = "Codecs";
constexpr char SECTION_SOUND_FORMATS[] = "SoundFmt";

bool IsPrintable(char c) {
    return IsPrintableIdByte(static_cast<std::uint8_t>(c));
}

bool AllPrintable(const char (&bytes)[4]) {
    return std::all_of(bytes, bytes + 4, IsPrintable);
}

bool ValidIds(const char (&id)[4], const char (&subId)[4], bool container) {
    return AllPrintable(id) && (!container || AllPrintable(subId));
}

void CleanId(char (&bytes)[4]) {
    for (char& c : bytes)
        if (!IsPrintable(c))
            c = '_';
}

// Whether Held, a header's bytes in the file, reads as the record encoded in Record: the same bytes, an
// unprintable ID (or container SubID) byte read as '_'.
bool ReadsAs(const std::vector<std::uint8_t>& held, const std::uint8_t (&record)[12], bool container) {
    for (std::size_t i = 0; i < held.size(); ++i) {
        const bool idByte = i < 4 || (container && i >= 8);
        const auto byte = static_cast<char>(held[i]);
        const std::uint8_t read = idByte && !IsPrintable(byte) ? std::uint8_t{'_'} : held[i];
        if (read != record[i])
            return false;
    }
    return true;
}

} // namespace

TRiffChunkReader::TRiffChunkReader(std::string fileName, std::string defFileName)
    : FDefFileName(defFileName.empty() ? DataDir() + "RiffDef.ini" : std::move(defFileName)),
      FFileName(std::move(fileName)), FDefinitions(FDefFileName) {}

void TRiffChunkReader::RefreshDefinitions() {
    if (FDefinitions.Refresh()) {
        FContainerMemo.Clear();
        FKnownMemo.Clear();
        FLastIdKey.reset();
    }
}

void TRiffChunkReader::ShareDefinitions(const TRiffChunkReader& other) {
    FDefFileName = other.FDefFileName;
    FDefinitions = other.FDefinitions;
    FContainerMemo.Clear();
    FKnownMemo.Clear();
    FLastIdKey.reset();
}

std::int32_t TRiffChunkReader::ScanFile(std::uint64_t startOffset) {
    FChunks.clear();
    FDs64Tables.clear();
    RefreshDefinitions();
    FScannedFile.reset();
    FScannedBigEndian = FBigEndian;
    if (!OpenBinaryFile(FFileName, FFile, FILE_MODE_READ))
        return 0;
    struct TCloser {
        TBinaryFile& File;
        ~TCloser() {
            CloseBinaryFile(File);
            File.FPatches.reset();
        }
    } closer{FFile};
    FScannedFile = BinaryFileIdentity(FFile);
    FFile.FPatches = FPatches;
    FRepair.Bytes().Forget();
    FFileSize = BinaryFileSize(FFile);
    // A form read alone is read as a file that ends where the form does: the repair reading judges its
    // sizes by what follows them up to there.
    if (FScanEnd != 0)
        FFileSize = std::min(FFileSize, FScanEnd);
    if (FFileSize > TRiffChunk::LARGEST_WALK_SIZE) {
        FScannedFile.reset();
        throw std::length_error(
            Format("the file's %u bytes are more than a chunk list can describe (%u at most)",
                   {FFileSize, TRiffChunk::LARGEST_WALK_SIZE}));
    }
    FRepair.Start(FFileSize, FBigEndian, FOddPadding);
    FRepair.SetKnownId([this](const char(&id)[4]) { return IsKnownId(id); });
    if (FFileSize >= 8)
        ScanRange(startOffset, FFileSize, 0);
    return static_cast<std::int32_t>(std::min<std::size_t>(FChunks.size(), INT32_MAX));
}

inline void TRiffChunkReader::ReadHeader(std::uint64_t start, TChunkReading& chunk) {
    const std::uint8_t* header = FRepair.Bytes().Header(start);
    chunk.Offset = start;
    std::memcpy(chunk.ID, header, 4);
    std::memcpy(chunk.SubID, header + 8, 4);
    chunk.Size = DecodeUint32(header + 4, FBigEndian);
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

bool TRiffChunkReader::IsKnownId(const char (&id)[4]) {
    const std::uint32_t key = TIdMap::KeyOf(id);
    if (const auto cached = FKnownMemo.Find(key))
        return *cached == 1;
    const std::string_view text = IdText(id);
    const bool known = IsContainer(text) || !Definitions()->Value(SECTION_CHUNKS, text).empty();
    FKnownMemo.Store(key, known ? 1 : 0);
    return known;
}

void TRiffChunkReader::ScanRange(std::uint64_t start, std::uint64_t stop, std::int32_t level) {
    // An explicit stack of levels instead of recursion: a crafted file may nest a million levels deep.
    const std::uint64_t end = std::min(stop, FFileSize);
    std::vector<TLevel> levels{{{end, end, level, false}, start, -1, false, SIZE_MAX}};
    while (!levels.empty()) {
        TLevel& current = levels.back();
        if (current.Start + 8 > current.Stop) {
            FinishLevel(levels);
            continue;
        }
        TChunkReading chunk{};
        ReadHeader(current.Start, chunk);
        chunk.Level = current.Level;
        const bool container = IsContainerId(chunk.ID);
        chunk.SetWalkSizeAndFlags(chunk.Size, container, ValidIds(chunk.ID, chunk.SubID, container),
                                  container && IsSkipContainer(IdText(chunk.SubID)), false,
                                  TSizeSource::Header);
        chunk.LongSize = chunk.Size;
        // Eight zero bytes, an unprintable ID of size 0, or a size beyond the whole file end this
        // level's walk; the level above goes on. Lenient reading takes the sizes of valid chunks only.
        if ((!chunk.IsValid() && chunk.Size == 0) || (current.Grown && EndsGrownWalk(chunk, current))) {
            FinishLevel(levels);
            continue;
        }
        std::int32_t ds64 = current.Ds64;
        if ((FLenientSizes || FExactSizes) && chunk.IsValid() && current.Level == 0 && chunk.IsContainer() &&
            IsDs64FormId(chunk.ID))
            ds64 = ReadDs64Of(chunk);
        if (FLenientSizes && chunk.IsValid()) {
            ReadDs64Size(chunk, current, ds64);
            FRepair.ReadSize(chunk, current);
        } else {
            if (FExactSizes && chunk.IsValid())
                ReadDs64Size(chunk, current, ds64);
            if (chunk.LongSize > FFileSize) {
                FinishLevel(levels);
                continue;
            }
            chunk.SetUnpadded(FExactSizes &&
                              std::binary_search(FUnpaddedAt.begin(), FUnpaddedAt.end(), chunk.Offset));
        }
        CleanId(chunk.ID);
        if (chunk.IsContainer())
            CleanId(chunk.SubID);
        FChunks.push_back(chunk, chunk.LongSize);
        if (FProgress && FChunks.size() % SCAN_PROGRESS_CHUNKS == 0 && !FProgress(chunk.Offset))
            throw TScanCancelled();

        current.Start += chunk.WalkSize() + 8;
        // The strict walk pads after an odd position, as it always has; the lenient and exact readings
        // pad after an odd size, as readers do, so that a list that starts at an odd position after a
        // missing pad byte is read right to its end.
        const std::uint64_t padBy = FLenientSizes || FExactSizes ? chunk.WalkSize() : current.Start;
        if (FOddPadding && !chunk.Unpadded() && (padBy & 1) != 0)
            ++current.Start;
        // A pad byte past the end is only missing; data past it grows the container. Only a valid chunk
        // was read by the lenient rules, which let it run past only where its container may grow.
        if (FLenientSizes && chunk.IsValid() && chunk.Offset + 8 + chunk.WalkSize() > current.Stop)
            RunPastStop(current);
        if (chunk.IsContainer() && !chunk.Skip()) {
            const std::uint64_t childStop = std::min(chunk.Offset + 8 + chunk.WalkSize(), FFileSize);
            // A container whose ID is not valid was walked by its header alone: it does not grow.
            const std::uint64_t outer = chunk.IsValid() ? current.Stop : childStop;
            const TLevelSamples samples = FLenientSizes ? LevelSamplesOf(chunk) : TLevelSamples::None;
            levels.push_back({{childStop, outer, chunk.Level + 1, IsSizeMarked(chunk), samples},
                              chunk.Offset + 12,
                              ds64,
                              false,
                              FChunks.size() - 1});
        }
    }
}

void TRiffChunkReader::RunPastStop(TLevel& level) const {
    // A child that keeps its size past its container's end shows that the container's size is short.
    // The children of a top-level form go on to the end of the file, as readers that ignore the form's
    // size read them; deeper, the container ends with that child.
    level.Grown = true;
    const bool formChildren = level.Container != SIZE_MAX && FChunks[level.Container].Level == 0;
    level.Stop = formChildren ? level.Outer : std::min(level.Start, level.Outer);
}

bool TRiffChunkReader::EndsGrownWalk(const TChunkReading& chunk, const TLevel& level) const {
    // Past a short form's end, the next form of a series (an AVI's RIFF AVIX) is no child of it.
    if (level.Container == SIZE_MAX)
        return false;
    // Its size is as read until the level is finished.
    const TRiffChunk& form = FChunks[level.Container];
    return form.Level == 0 && level.Start >= form.Offset + 8 + form.WalkSize() &&
           std::memcmp(chunk.ID, form.ID, 4) == 0;
}

namespace {

// Whether Chunk is the chunk of samples a form of Form's ID and type ends with.
bool HoldsSamples(const TRiffChunk& form, const TRiffChunk& chunk) {
    if (HasId(form.ID, "RIFF") || IsDs64FormId(form.ID))
        return HasId(form.SubID, "WAVE") && HasId(chunk.ID, "data");
    if (!HasId(form.ID, "FORM"))
        return false;
    return ((HasId(form.SubID, "AIFF") || HasId(form.SubID, "AIFC")) && HasId(chunk.ID, "SSND")) ||
           (HasId(form.SubID, "8SVX") && HasId(chunk.ID, "BODY"));
}

} // namespace

bool TRiffChunkReader::ContinueSamples(TLevel& level) {
    // A recorder that wrote its sizes when it started, or rewrote its header only now and then, leaves
    // the samples it wrote since after the main form, and after them the chunks it wrote at the close.
    // When the form ends with its sample chunk and what follows is samples (no chunk, no zero fill, no
    // tag), that chunk runs on over them, as readers that ignore the sizes play it: cut as trailing bytes,
    // those samples would be lost. The chunks after them are the form's own.
    if (level.Container != 0 || level.Grown || level.Start < level.Stop || level.Stop >= FFileSize)
        return false;
    TRiffChunk& last = FChunks[FChunks.size() - 1];
    const TRiffChunk& form = FChunks[0];
    if (!form.IsContainer() || last.Level != 1 || !last.IsValid() || last.IsContainer() ||
        !HoldsSamples(form, last))
        return false;
    const std::optional<std::uint64_t> end = FRepair.SamplesAfterForm(level.Stop);
    if (!end || FChunks.LongSize(last) >= *end - last.Offset - 8)
        return false;
    last.SetWalkSize(*end - last.Offset - 8);
    last.SetSizeSource(TSizeSource::Continued);
    last.SetUnpadded(FOddPadding && (last.WalkSize() & 1) != 0 && *end < FFileSize);
    level.Start = *end;
    level.Stop = FFileSize;
    level.Grown = true;
    return level.Start < level.Stop;
}

void TRiffChunkReader::FinishLevel(std::vector<TLevel>& levels) {
    // The walk of the form goes on over the chunks after the samples it took in.
    if (FLenientSizes && ContinueSamples(levels.back()))
        return;
    const TLevel done = levels.back();
    levels.pop_back();
    if (!done.Grown || levels.empty())
        return;
    // The container holds the children read past its size; the walk of its own level goes on after them.
    TRiffChunk& container = FChunks[done.Container];
    const std::uint64_t end = std::min(done.Start, FFileSize);
    container.SetWalkSize(end - container.Offset - 8);
    container.SetSizeSource(TSizeSource::Children);
    container.SetUnpadded(FOddPadding && (container.WalkSize() & 1) != 0 && end < FFileSize);
    TLevel& parent = levels.back();
    parent.Start = end;
    if (parent.Start > parent.Stop)
        RunPastStop(parent);
}

std::int32_t TRiffChunkReader::ReadDs64Of(const TChunkReading& form) {
    TChunkReading first{};
    ReadHeader(form.Offset + 12, first);
    if (std::memcmp(first.ID, "ds64", 4) != 0)
        return -1;
    FDs64Tables.push_back(ReadDs64(FFile, first.Offset, first.Size, FBigEndian, FFileSize));
    return FDs64Tables.back().Status == TDs64Status::Valid ? static_cast<std::int32_t>(FDs64Tables.size() - 1)
                                                           : -1;
}

void TRiffChunkReader::ReadDs64Size(TChunkReading& chunk, const TLevel& level, std::int32_t ds64) {
    if (chunk.Size != PLACEHOLDER_SIZE || ds64 < 0)
        return;
    const TDs64& table = FDs64Tables[static_cast<std::size_t>(ds64)];
    const std::optional<std::uint64_t> size = level.Level == 0 ? table.RiffSize : table.SizeFor(chunk.ID);
    if (size) {
        chunk.LongSize = *size;
        chunk.SetWalkSize(*size);
        chunk.SetSizeSource(TSizeSource::Ds64);
    }
}

bool TRiffChunkReader::IsContainer(std::string_view key) const {
    return !key.empty() && !Definitions()->Value(SECTION_CONTAINERS, key).empty();
}

bool TRiffChunkReader::IsSkipContainer(std::string_view key) const {
    return !key.empty() && !Definitions()->Value(SECTION_SKIP, key).empty();
}

std::string_view TRiffChunkReader::ChunkName(std::string_view key) const {
    if (key.empty())
        return UNKNOWN_CHUNK_NAME;
    for (const char* section : {SECTION_CONTAINERS, SECTION_CHUNKS}) {
        const std::string_view name = Definitions()->Value(section, key);
        if (!name.empty())
            return name.substr(0, ProfileValueLimit);
    }
    return UNKNOWN_CHUNK_NAME;
}

std::string_view TRiffChunkReader::CodecName(std::string_view key) const {
    const std::string_view name =
        key.empty() ? std::string_view() : Definitions()->Value(SECTION_CODECS, key);
    return name.empty() ? UNKNOWN_NAME : name.substr(0, ProfileValueLimit);
}

std::string_view TRiffChunkReader::SoundFormatName(std::uint32_t tag) const {
    const std::string_view name = Definitions()->Value(SECTION_SOUND_FORMATS, std::to_string(tag));
    return name.empty() ? UNKNOWN_NAME : name.substr(0, ProfileValueLimit);
}

void EncodeChunkHeader(const TRiffChunk& chunk, bool bigEndian, unsigned parts, std::uint8_t (&bytes)[12]) {
    if ((parts & HEADER_ID) != 0)
        std::memcpy(bytes, chunk.ID, 4);
    if ((parts & HEADER_SIZE) != 0)
        EncodeUnsigned(chunk.Size, 4, bigEndian, bytes + 4);
    if ((parts & HEADER_SUBID) != 0 && chunk.IsContainer())
        std::memcpy(bytes + 8, chunk.SubID, 4);
}

TReplaceResult TRiffChunkReader::WriteChange(const TByteReplacement& change) const {
    return FScannedFile ? ReplaceBytesAt(FFileName, *FScannedFile, change) : TReplaceResult::Failed;
}

const char* TRiffChunkReader::RefusalReason(TReplaceResult result) {
    switch (result) {
    case TReplaceResult::Replaced:
        return "";
    case TReplaceResult::Differs:
        return "the file has changed there since it was scanned";
    case TReplaceResult::OtherFile:
        return "the file is no longer the one that was scanned (another file is under its name, or its size "
               "changed)";
    case TReplaceResult::Unconfirmed:
        return "the bytes were written, but the system could not confirm that they reached the disk";
    case TReplaceResult::Failed:
        break;
    }
    return "the file could not be read or written there";
}

TByteReplacement TRiffChunkReader::HeaderChange(const TRiffChunk& asRead, const TRiffChunk& edited,
                                                unsigned parts) const {
    const std::uint32_t length = HeaderLength(asRead);
    std::uint8_t header[12] = {};
    EncodeChunkHeader(asRead, FScannedBigEndian, HEADER_ALL, header);
    // The record shows an unprintable ID byte as '_': the file's own bytes stand for the header as read
    // when they read as the record does. Otherwise the record's bytes are expected, which the file does
    // not hold, so the write is refused.
    if (const auto held = ReadBytesAt(FFileName, asRead.Offset, length);
        held && ReadsAs(*held, header, asRead.IsContainer()))
        std::copy(held->begin(), held->end(), header);
    TByteReplacement change{asRead.Offset, {header, header + length}, {}};
    EncodeChunkHeader(edited, FBigEndian, parts, header);
    change.Replacement.assign(header, header + length);
    return change;
}

TWriteOutcome TRiffChunkReader::WriteChunkHeader(const TRiffChunk& asRead, const TRiffChunk& edited,
                                                 unsigned parts) {
    TWriteOutcome outcome{HeaderChange(asRead, edited, parts)};
    outcome.Result = WriteChange(outcome.Change);
    return outcome;
}

std::string ChunkText(const TRiffChunk& chunk) {
    return Format("[%s] at 0x%.8x", {IdUtf8(chunk.ID), chunk.Offset});
}
