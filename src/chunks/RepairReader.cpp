#include "RepairReader.h"

#include "IndexChunks.h"
#include "KsBytes.h"

#include <algorithm>
#include <cstring>

namespace {

// How far past a chunk's data start, and how many bytes in a whole scan (a fixed amount and more per
// byte of the file), the search for the next header of a chunk whose size ends where none starts may
// look; and the links of the chain that confirms one.
constexpr std::uint64_t SEARCH_WINDOW = 1024 * 1024;
constexpr std::uint64_t SEARCH_BUDGET = 64 * 1024 * 1024;
constexpr std::uint64_t SEARCH_BUDGET_PER_BYTE = 4;
constexpr std::uint32_t FIRST_SEARCH_BLOCK = 256;
constexpr std::uint32_t SEARCH_BLOCK = 64 * 1024;
constexpr int CHAIN_LINKS = 64;
constexpr std::uint64_t CHAIN_LINK_COST = 16; // bytes of budget a link of a chain takes
constexpr std::uint64_t ID3V1_TAG_BYTES = 128;
// What a 32-bit size wraps at.
constexpr std::uint64_t SIZE_WRAP = std::uint64_t{1} << 32;
// How many of the last bytes of the file the search for the chunks after the samples looks through: the
// chunks writers put after the audio (INFO and adtl lists, cue points, peaks, tags, XMP) take far less.
constexpr std::uint64_t CHUNKS_AFTER_SAMPLES_WINDOW = 4 * 1024 * 1024;

bool IsIdByte(std::uint8_t byte) {
    return byte >= 32 && byte <= 126;
}

bool IsPrintableId(const std::uint8_t* at) {
    // Copied, so that the four bytes are loaded at once.
    std::uint8_t id[4];
    std::memcpy(id, at, 4);
    return std::all_of(id, id + 4, IsIdByte);
}

// A stream's chunk ("00dc", "01wb") or a stream's index ("ix00"), as a movi list holds them.
bool IsMoviChildId(const std::uint8_t* id) {
    const auto digit = [](std::uint8_t byte) { return byte >= '0' && byte <= '9'; };
    return (digit(id[0]) && digit(id[1])) || (id[0] == 'i' && id[1] == 'x' && digit(id[2]) && digit(id[3]));
}

} // namespace

void TRepairReader::Start(std::uint64_t fileSize, bool bigEndian, bool oddPadding) {
    FFileSize = fileSize;
    FBigEndian = bigEndian;
    FOddPadding = oddPadding;
    // Linear in the file's size: a large file is searched as thoroughly as a small one.
    FSearchBudget = SEARCH_BUDGET + SEARCH_BUDGET_PER_BYTE * fileSize;
    FKnownChainStarts.clear();
    FChainStartsAfterFrames.clear();
    FChainsFound = false;
}

void TRepairReader::ReadSize(TRiffChunk& chunk, const TRepairLevel& level) {
    const std::uint64_t longSize = chunk.WalkSize();
    const std::uint64_t room = level.Stop - chunk.Offset - 8;
    if (HasPlaceholderSize(chunk, longSize, level)) {
        // Writers leave placeholders in the sizes they come back to: those of the samples and of the
        // containers around them. Another chunk's (a JUNK of size 0 before an AVI's movi list) is a size
        // damaged since, when a named header leads on from inside its parent.
        if (!chunk.IsContainer() && !HoldsSamples(chunk, level) && ReadsUpToNextHeader(chunk, level))
            return;
        ReadPlaceholderSize(chunk, level);
        return;
    }
    if (chunk.SizeSource() == TSizeSource::Ds64) {
        // A ds64 size of the samples that leads nowhere, as a recorder killed before it filled its ds64
        // in leaves it (0 before samples that may start with four printable bytes), is judged as a
        // header's size of the samples is.
        if (IsLastSampleChunk(chunk, level) && !EndsOnExactChain(chunk, longSize, level)) {
            ReadSampleChunkSize(chunk, longSize, level);
            return;
        }
        // A ds64 size past the parent is a recording or a copy cut short: read to what is left of it.
        if (chunk.WalkSize() > room) {
            chunk.SetWalkSize(room);
            chunk.SetSizeSource(TSizeSource::Truncated);
        }
        return;
    }
    if (FFileSize > SIZE_WRAP && ReadsWrappedSize(chunk, longSize, level))
        return;
    // Four printable bytes and a size that fits turn up in any sample data: the end of a chunk of
    // samples lands only where the chunks after it lead, each by its own size, to the end.
    const bool lastSamples = IsLastSampleChunk(chunk, level);
    if (KeepsOwnSize(chunk, longSize, level) && (!lastSamples || EndsOnExactChain(chunk, longSize, level)))
        return;
    if (lastSamples) {
        ReadSampleChunkSize(chunk, longSize, level);
        return;
    }
    // An index the file cuts short is read to the end of what is left: its entries begin with chunk IDs,
    // and a search would take one of them for the next header.
    const bool cutIndex = IsIndexId(chunk.ID) && RunsPastFile(chunk, FFileSize);
    // A frame is never searched: its bytes are samples or pictures.
    const bool frame = level.Samples == TLevelSamples::Frames && HoldsSamples(chunk, level);
    // A size zeroed or left stale by its writer, with valid chunks after its data, as in an AIFF-C whose
    // COMM size was zeroed. A container's own end is judged before its children are read; they may still
    // grow it.
    if (!chunk.IsContainer() && !cutIndex && !frame && ReadsUpToNextHeader(chunk, level))
        return;
    // A recording or a download cut short: what the file still holds is read.
    if (chunk.WalkSize() > room) {
        chunk.SetWalkSize(room);
        chunk.SetSizeSource(TSizeSource::Truncated);
    } else if (!chunk.IsContainer() && !frame && level.Level > 0 &&
               !LooksUnlisted(OwnEnd(chunk, longSize), level.Stop)) {
        // Inside a container, bytes after a size that ends where no chunk starts are most likely its
        // own (samples after a size its writer left too small): it is read to its parent's end. Not so
        // when they start with zero fill, or have a chunk's shape (a header whose size fits the rest of
        // the parent, or a placeholder) if with an ID that is not printable. A container's size, or a
        // top-level chunk's, stands: the bytes after it are reported, never taken in.
        chunk.SetWalkSize(room);
        chunk.SetSizeSource(TSizeSource::NextChunk);
    }
}

std::uint32_t TRepairReader::SizeAt(const std::uint8_t* header) const {
    return DecodeUint32(header + 4, FBigEndian);
}

bool TRepairReader::StartsValidHeader(std::uint64_t start, std::uint64_t stop) {
    return start + 8 <= stop && IsPrintableId(FBytes.Header(start));
}

bool TRepairReader::HasPlaceholderSize(const TRiffChunk& chunk, std::uint64_t longSize,
                                       const TRepairLevel& level) {
    // ffmpeg writing a WAVE to a pipe leaves its RIFF and data sizes at 0xFFFFFFFF.
    if (chunk.SizeSource() == TSizeSource::Header && chunk.Size == PLACEHOLDER_SIZE)
        return true;
    // libsndfile killed before it closed a recording leaves its RIFF size at 8, which holds no chunk
    // after the form's type, with its chunks and samples after it.
    if (level.Level == 0 && chunk.IsContainer() && longSize < 12 && chunk.Offset + 8 + longSize < FFileSize &&
        StartsValidHeader(chunk.Offset + 12, FFileSize))
        return true;
    if (chunk.IsContainer() && StartsFramesAfterEmptyMovi(chunk, longSize, level))
        return true;
    // A ds64 size of 0 is judged as a header's: ffmpeg's RF64 to a pipe keeps every ds64 size at 0.
    if (longSize != 0)
        return false;
    // ffmpeg's AIFF to a pipe leaves its FORM size at 0, and an AVI whose recording stopped its RIFF and
    // LIST movi sizes: read as a size, movi and the first frame's ID would make a chunk that is not there.
    // Another list of size 0 holds the chunks after its sub-type (IsListOfUnsetSize).
    if (chunk.IsContainer() &&
        (level.Level == 0 || HasId(chunk.SubID, "movi") || IsListOfUnsetSize(chunk, level)))
        return true;
    // A writer that cannot seek back may leave a size of 0 in front of the data it streams, as ffmpeg
    // does with an AIFF's SSND: bytes that form no chunk header follow, not even one with a damaged ID.
    const std::uint64_t next = chunk.Offset + 8;
    return level.ReadToStop && next < level.Stop && !StartsValidHeader(next, level.Stop) &&
           !StartsDamagedHeader(next, level);
}

bool TRepairReader::StartsFramesAfterEmptyMovi(const TRiffChunk& chunk, std::uint64_t longSize,
                                               const TRepairLevel& level) {
    // GStreamer's avimux killed before it closed a recording leaves the sizes it started with: LIST movi
    // of 4 bytes, its sub-type alone, and the RIFF form ending with it, the frames after both.
    const bool form = level.Level == 0 && HasId(chunk.SubID, "AVI ") && longSize >= 16;
    const bool movi = level.Samples == TLevelSamples::MoviList && HasId(chunk.SubID, "movi") && longSize == 4;
    const std::uint64_t end = chunk.Offset + 8 + longSize;
    if ((!form && !movi) || chunk.SizeSource() != TSizeSource::Header || end + 8 > FFileSize ||
        !IsMoviChildId(FBytes.Header(end)))
        return false;
    return movi || std::memcmp(FBytes.Header(end - 12), "LIST\x04\0\0\0movi", 12) == 0;
}

std::uint64_t TRepairReader::OwnEnd(const TRiffChunk& chunk, std::uint64_t longSize) const {
    const std::uint64_t end = chunk.Offset + 8 + longSize;
    return FOddPadding && (longSize & 1) != 0 ? end + 1 : end;
}

bool TRepairReader::LooksUnlisted(std::uint64_t at, std::uint64_t stop) {
    if (at >= stop)
        return false;
    const std::uint8_t* header = FBytes.Header(at);
    // The twelve header bytes as far as the parent holds them; those past the file read as zero.
    const std::uint64_t held = std::min<std::uint64_t>(12, stop - at);
    const bool zero = std::all_of(header, header + held, [](std::uint8_t b) { return b == 0; });
    if (zero)
        return true;
    const std::uint32_t size = SizeAt(header);
    return held >= 8 && (size == PLACEHOLDER_SIZE || size <= stop - at - 8);
}

bool TRepairReader::KeepsOwnSize(TRiffChunk& chunk, std::uint64_t longSize, const TRepairLevel& level) {
    // A form whose size its writer left short while every chunk in it is right, as when a chunk was
    // appended without growing the form: the chunk's own size is read, and the form grows to hold it.
    const std::uint64_t end = chunk.Offset + 8 + longSize;
    const bool odd = FOddPadding && (longSize & 1) != 0;
    const std::uint64_t padded = odd ? end + 1 : end;
    // A pad byte the file or the parent has no room for is told as missing; the size stands.
    if (end == level.Stop || padded == level.Stop || end == FFileSize || padded == FFileSize)
        return end <= level.Outer;
    // The .sf3 soundfonts Debian ships leave out the pad byte after their odd chunks. Most odd chunks
    // have it: the byte before the next header is looked at only when the padded position holds no
    // header that fits the file, and taken only for a header that the definitions name or whose chunks
    // lead to the end (one byte before a header, its ID's last three bytes and its size's first are no
    // header).
    if (odd) {
        const THeaderLikeness paddedLikeness = HeaderLikeness(padded);
        if (paddedLikeness != THeaderLikeness::Fitting && HeaderLikeness(end) > paddedLikeness &&
            (IsKnownAt(end) || ChainLands(end, level.Stop)) && Lands(end, level)) {
            chunk.SetUnpadded(true);
            return true;
        }
    }
    return Lands(padded, level);
}

bool TRepairReader::Lands(std::uint64_t end, const TRepairLevel& level) {
    // Past the container's end too: a wrong guess there grows the container over bytes the file holds,
    // while cutting a chunk whose size is right would lose its data.
    // Four printable bytes whose size runs past the file are a header only of a chunk the file cuts
    // short: in a chunk two bytes short, its neighbour's last bytes and the next ID's first two make such
    // a run.
    const THeaderLikeness likeness = HeaderLikeness(end);
    return end <= level.Outer && (likeness == THeaderLikeness::Fitting ||
                                  (likeness == THeaderLikeness::Printable && StartsCutChunk(end, level)) ||
                                  StartsDamagedHeader(end, level));
}

bool TRepairReader::StartsCutChunk(std::uint64_t at, const TRepairLevel& level) {
    // One the definitions name, or the samples of its level, which recordings cut short end with.
    if (IsKnownAt(at))
        return true;
    TRiffChunk chunk{};
    std::memcpy(chunk.ID, FBytes.Header(at), 4);
    if (HoldsSamples(chunk, level))
        return true;
    // Another is none when a header inside its eight bytes leads on to the end: headers do not overlap.
    for (std::uint64_t inside = at + 1; inside < at + 8; ++inside)
        if (HeaderLikeness(inside) == THeaderLikeness::Fitting && ChainLands(inside, level.Stop))
            return false;
    return true;
}

bool TRepairReader::StartsDamagedHeader(std::uint64_t at, const TRepairLevel& level) {
    // One ID byte hit by a bad sector or a faulty copy: the chunk is still there, and its size still
    // leads to the next one. Taken for sample data instead, it would be swallowed by the chunk before
    // it, whose fields would then be read from its header. A size of 0 ends the walk of the level.
    if (at + 8 > level.Stop)
        return false;
    const std::uint8_t* header = FBytes.Header(at);
    if (IsPrintableId(header))
        return false;
    const std::uint32_t size = SizeAt(header);
    if (size == 0 || size > level.Stop - at - 8)
        return false;
    // The walk pads after an odd size.
    const std::uint64_t end = at + 8 + size;
    const std::uint64_t padded = FOddPadding && (size & 1) != 0 ? end + 1 : end;
    if (end == level.Stop || padded == level.Stop)
        return true;
    return padded < level.Stop && HeaderLikeness(padded) != THeaderLikeness::None;
}

bool TRepairReader::ReadsWrappedSize(TRiffChunk& chunk, std::uint64_t longSize, const TRepairLevel& level) {
    // Recorders and SDR programs that write a plain RIFF/WAVE past 4 GiB keep its RIFF and data sizes
    // modulo 2^32. The data chunk is looked at only in a form read to its end, as a wrapped form is.
    const bool form =
        level.Level == 0 && chunk.IsContainer() && HasId(chunk.ID, "RIFF") && HasId(chunk.SubID, "WAVE");
    const bool data = level.Level == 1 && level.ReadToStop && !chunk.IsContainer() && HasId(chunk.ID, "data");
    if ((!form && !data) || chunk.SizeSource() != TSizeSource::Header)
        return false;
    // Where the size as it stands ends lies among the samples of a wrapped chunk, where four bytes may
    // look like a header: only chunks that lead from there to the end tell that the size is right.
    const std::uint64_t ownEnd = OwnEnd(chunk, longSize);
    if (ownEnd == level.Stop || ChainLands(ownEnd, level.Stop))
        return false;
    for (std::uint64_t size = longSize + SIZE_WRAP; chunk.Offset + 8 + size <= level.Stop;
         size += SIZE_WRAP) {
        const std::uint64_t end = OwnEnd(chunk, size);
        if (chunk.Offset + 8 + size == level.Stop || end == level.Stop || ChainLands(end, level.Stop)) {
            chunk.SetWalkSize(size);
            chunk.SetSizeSource(TSizeSource::Wrapped);
            return true;
        }
    }
    return false;
}

TRepairReader::THeaderLikeness TRepairReader::HeaderLikeness(std::uint64_t at) {
    if (at + 8 > FFileSize)
        return THeaderLikeness::None;
    const std::uint8_t* header = FBytes.Header(at);
    if (!IsPrintableId(header))
        return THeaderLikeness::None;
    const std::uint32_t size = SizeAt(header);
    return size == PLACEHOLDER_SIZE || size <= FFileSize - at - 8 ? THeaderLikeness::Fitting
                                                                  : THeaderLikeness::Printable;
}

std::optional<std::uint64_t> TRepairReader::FindNextHeader(std::uint64_t from, const TRepairLevel& level) {
    if (FSearchBudget == 0 || from + 8 > level.Stop)
        return std::nullopt;
    // Bounded, so that a crafted file of a million broken chunks still scans in linear time.
    const std::uint64_t last = std::min({level.Stop - 8, from + SEARCH_WINDOW, from + FSearchBudget});
    std::uint8_t block[SEARCH_BLOCK + 8];
    // The next header mostly lies a few bytes on: the blocks start small and grow.
    std::uint32_t blockSize = FIRST_SEARCH_BLOCK;
    for (std::uint64_t blockAt = from; blockAt <= last;
         blockAt += blockSize, blockSize = std::min(2 * blockSize, SEARCH_BLOCK)) {
        const std::uint32_t got = FBytes.Read(blockAt, blockSize + 8, block);
        for (std::uint32_t i = 0; i + 8 <= got && i < blockSize && blockAt + i <= last; ++i) {
            if (!IsPrintableId(block + i) || !IsKnownId(block + i))
                continue;
            if (ChainLands(blockAt + i, level.Stop)) {
                FSearchBudget -= std::min(FSearchBudget, blockAt + i - from);
                return blockAt + i;
            }
        }
    }
    FSearchBudget -= std::min(FSearchBudget, last - from + 1);
    return std::nullopt;
}

bool TRepairReader::ChainLands(std::uint64_t at, std::uint64_t stop) {
    // A header found by searching counts only when the chunks from it lead, each by its own size, to
    // the end of the level or of the file: four printable bytes alone turn up in any sample data. Each
    // link is paid for from the search budget too.
    std::uint64_t position = at;
    for (int link = 0; link < CHAIN_LINKS; ++link) {
        if (FSearchBudget < CHAIN_LINK_COST)
            return false;
        FSearchBudget -= CHAIN_LINK_COST;
        if (HeaderLikeness(position) == THeaderLikeness::None)
            return false;
        const std::uint32_t size = SizeAt(FBytes.Header(position));
        if (size == PLACEHOLDER_SIZE)
            return true;
        const std::uint64_t end = LinkEnd(FBytes.Header(position), position, size);
        // Not even a cut last chunk, but for an idx1 (reported as cut on its own): in sample data, a
        // printable run with a size past the end of the file often follows one whose size happens to land
        // on it.
        if (end > FFileSize)
            return std::memcmp(FBytes.Header(position), "idx1", 4) == 0;
        const std::uint64_t padded = FOddPadding && (size & 1) != 0 ? end + 1 : end;
        if (end == stop || padded == stop || end == FFileSize || padded == FFileSize)
            return true;
        if (padded > stop)
            return false;
        position = HeaderLikeness(padded) == THeaderLikeness::None && padded != end &&
                           HeaderLikeness(end) != THeaderLikeness::None
                       ? end
                       : padded;
    }
    return true;
}

std::optional<std::uint64_t> TRepairReader::SamplesAfterForm(std::uint64_t at) {
    if (at >= FFileSize || ChainLands(at, FFileSize))
        return std::nullopt;
    // A recorder whose header was last written early leaves the samples since between the form and the
    // chunks it wrote after them at the close.
    if (const std::optional<std::uint64_t> chunks = ChunksAfterSamples(at, false))
        return *chunks > at && !ZeroBetween(at, *chunks) ? chunks : std::nullopt;
    return ContinuesSamplesToTheEnd(at) ? std::optional<std::uint64_t>(FFileSize) : std::nullopt;
}

bool TRepairReader::ContinuesSamplesToTheEnd(std::uint64_t at) {
    const std::uint8_t* header = FBytes.Header(at);
    // Four printable bytes turn up in samples: only a named ID, a size that fits or too few bytes to hold
    // a size make them a chunk (cut or not) rather than more of the samples.
    if (at + 4 <= FFileSize && IsPrintableId(header) &&
        (at + 8 > FFileSize || IsKnownAt(at) || HeaderLikeness(at) == THeaderLikeness::Fitting))
        return false;
    if (std::memcmp(header, "ID3", 3) == 0)
        return false;
    if (at + 8 <= FFileSize && SizeAt(header) == FFileSize - at - 8)
        return false;
    if (FFileSize - at >= ID3V1_TAG_BYTES) {
        std::uint8_t tag[3] = {};
        if (FBytes.Read(FFileSize - ID3V1_TAG_BYTES, 3, tag) == 3 && std::memcmp(tag, "TAG", 3) == 0)
            return false;
    }
    return !ZeroBetween(at, FFileSize);
}

bool TRepairReader::ZeroBetween(std::uint64_t at, std::uint64_t end) {
    // Samples mostly hold a byte that is not zero within their first few; only fill is read to its end,
    // and of a sparse file's fill only what is not a hole.
    std::uint8_t block[SEARCH_BLOCK];
    for (std::uint64_t blockAt = FBytes.NextDataAt(at, end); blockAt < end;
         blockAt = FBytes.NextDataAt(blockAt + SEARCH_BLOCK, end)) {
        const auto length = static_cast<std::uint32_t>(std::min<std::uint64_t>(SEARCH_BLOCK, end - blockAt));
        const std::uint32_t got = FBytes.Read(blockAt, length, block);
        if (got == 0)
            return true;
        if (std::any_of(block, block + got, [](std::uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

std::uint64_t TRepairReader::LinkEnd(const std::uint8_t* header, std::uint64_t at, std::uint32_t size) {
    // A list whose writer never set its size is followed by its sub-type and its children, which the
    // chain goes on through.
    return size == 0 && std::memcmp(header, "LIST", 4) == 0 ? at + 12 : at + 8 + size;
}

bool TRepairReader::IsKnownId(const std::uint8_t* at) const {
    char id[4];
    std::memcpy(id, at, 4);
    return FKnownId && FKnownId(id);
}

bool TRepairReader::EndsOnExactChain(const TRiffChunk& chunk, std::uint64_t longSize,
                                     const TRepairLevel& level) {
    const std::uint64_t end = chunk.Offset + 8 + longSize;
    const std::uint64_t padded = FOddPadding && (longSize & 1) != 0 && !chunk.Unpadded() ? end + 1 : end;
    if (end == level.Stop || padded == level.Stop || end == FFileSize || padded == FFileSize)
        return true;
    return ChainLands(padded, level.Stop);
}

void TRepairReader::ReadPlaceholderSize(TRiffChunk& chunk, const TRepairLevel& level) {
    if (IsListOfUnsetSize(chunk, level))
        chunk.SetWalkSize(ListChildrenEnd(chunk, level) - chunk.Offset - 8);
    // The chunks a writer put after the samples it streamed are not more of them.
    else if (!IsLastSampleChunk(chunk, level) || !ReadToChunksAfterSamples(chunk, level))
        chunk.SetWalkSize(level.Stop - chunk.Offset - 8);
    chunk.SetSizeSource(TSizeSource::Placeholder);
}

void TRepairReader::ReadSampleChunkSize(TRiffChunk& chunk, std::uint64_t longSize,
                                        const TRepairLevel& level) {
    // The samples are never searched for a next header: they run to where the chunks after them begin.
    chunk.SetUnpadded(false);
    if (ReadToChunksAfterSamples(chunk, level)) {
        chunk.SetSizeSource(TSizeSource::NextChunk);
        return;
    }
    const std::uint64_t room = level.Stop - chunk.Offset - 8;
    if (chunk.WalkSize() > room) {
        chunk.SetWalkSize(room);
        chunk.SetSizeSource(TSizeSource::Truncated);
        return;
    }
    // A list's size stands: its children may still grow it.
    if (chunk.IsContainer())
        return;
    // With no chunk after them that leads to the end, the bytes after a size too small are more of the
    // samples, unless they start a chunk the definitions name (one whose chunks after it end in bytes that
    // are no chunk, such as an ID3v1 tag), zero fill or a chunk's shape.
    const std::uint64_t end = OwnEnd(chunk, longSize);
    if (end >= level.Stop || IsKnownAt(end) || StartsCutHeader(end) || LooksUnlisted(end, level.Stop))
        return;
    chunk.SetWalkSize(room);
    chunk.SetSizeSource(TSizeSource::NextChunk);
}

bool TRepairReader::ReadsUpToNextHeader(TRiffChunk& chunk, const TRepairLevel& level) {
    const std::optional<std::uint64_t> next = FindNextHeader(chunk.Offset + 8, level);
    if (!next)
        return false;
    chunk.SetWalkSize(*next - chunk.Offset - 8);
    chunk.SetSizeSource(TSizeSource::NextChunk);
    chunk.SetUnpadded(FOddPadding && (chunk.WalkSize() & 1) != 0);
    return true;
}

bool TRepairReader::StartsCutHeader(std::uint64_t at) {
    // A copy cut inside the header of the chunk after the samples leaves its ID and a few size bytes.
    return at + 4 <= FFileSize && at + 8 > FFileSize && IsPrintableId(FBytes.Header(at));
}

bool TRepairReader::IsKnownAt(std::uint64_t at) {
    return at + 8 <= FFileSize && IsPrintableId(FBytes.Header(at)) && IsKnownId(FBytes.Header(at));
}

bool TRepairReader::ReadToChunksAfterSamples(TRiffChunk& chunk, const TRepairLevel& level) {
    const std::uint64_t dataStart = chunk.Offset + (chunk.IsContainer() ? 12 : 8);
    const std::optional<std::uint64_t> after = ChunksAfterSamples(dataStart, chunk.IsContainer());
    if (!after || *after > level.Stop)
        return false;
    chunk.SetWalkSize(*after - chunk.Offset - 8);
    chunk.SetUnpadded(FOddPadding && (chunk.WalkSize() & 1) != 0);
    return true;
}

std::optional<std::uint64_t> TRepairReader::ChunksAfterSamples(std::uint64_t from, bool afterFrames) {
    if (!FChainsFound)
        FindChainsToTheEnd();
    // The frames of a movi list chain to the end of the file too when nothing follows them: the chunks
    // after them are the first that are no frame and no index of the list's own.
    const std::vector<std::uint64_t>& starts = afterFrames ? FChainStartsAfterFrames : FKnownChainStarts;
    const auto first = std::lower_bound(starts.begin(), starts.end(), from);
    return first == starts.end() ? std::nullopt : std::optional<std::uint64_t>(*first);
}

void TRepairReader::FindChainsToTheEnd() {
    // From the end of the file backwards, so that the cost is that of the chunks after the samples, not
    // of the samples: a header starts a chain when its size leads to the end or to a header that does.
    // Each position is looked at once, whatever the number of chunks of samples that ask.
    FChainsFound = true;
    const std::uint64_t window = std::min({CHUNKS_AFTER_SAMPLES_WINDOW, FSearchBudget, FFileSize});
    FSearchBudget -= window;
    const std::uint64_t windowStart = FFileSize - window;
    std::vector<std::uint64_t> starts; // from the last backwards
    const auto reaches = [&](std::uint64_t end) {
        return end == FFileSize || std::binary_search(starts.begin(), starts.end(), end, std::greater<>());
    };
    std::uint8_t block[SEARCH_BLOCK + 8];
    for (std::uint64_t blockEnd = FFileSize; blockEnd > windowStart;) {
        const std::uint64_t blockAt =
            std::max(windowStart, blockEnd > SEARCH_BLOCK ? blockEnd - SEARCH_BLOCK : 0);
        const auto length = static_cast<std::uint32_t>(blockEnd - blockAt);
        const std::uint32_t got = FBytes.Read(blockAt, length + 8, block);
        for (std::uint32_t i = std::min(got, length); i-- > 0;) {
            if (i + 8 > got || !IsPrintableId(block + i))
                continue;
            const std::uint32_t size = DecodeUint32(block + i + 4, FBigEndian);
            const std::uint64_t at = blockAt + i;
            const std::uint64_t end = LinkEnd(block + i, at, size);
            if (size == PLACEHOLDER_SIZE)
                continue;
            // An idx1 the file cuts short ends the chunks after the frames as the end of the file does.
            const bool cutIndex = end > FFileSize && std::memcmp(block + i, "idx1", 4) == 0;
            if (end > FFileSize && !cutIndex)
                continue;
            const bool padded = FOddPadding && (size & 1) != 0;
            if (!cutIndex && !reaches(end) && !(padded && reaches(end + 1)))
                continue;
            starts.push_back(at);
            if (!IsKnownId(block + i))
                continue;
            FKnownChainStarts.push_back(at);
            if (!IsMoviChildId(block + i))
                FChainStartsAfterFrames.push_back(at);
        }
        blockEnd = blockAt;
    }
    std::reverse(FKnownChainStarts.begin(), FKnownChainStarts.end());
    std::reverse(FChainStartsAfterFrames.begin(), FChainStartsAfterFrames.end());
}

bool TRepairReader::IsListOfUnsetSize(const TRiffChunk& chunk, const TRepairLevel& level) const {
    // A list whose writer never came back to set its size. A placeholder (0xFFFFFFFF) streams on to its
    // parent's end as it always has; a movi list is the last chunk of samples.
    return chunk.Size == 0 && chunk.IsContainer() && level.Level > 0 &&
           chunk.SizeSource() == TSizeSource::Header && HasId(chunk.ID, "LIST") &&
           !IsLastSampleChunk(chunk, level);
}

std::uint64_t TRepairReader::ListChildrenEnd(const TRiffChunk& list, const TRepairLevel& level) {
    // The list holds the chunks that follow its sub-type, each by its own size, up to its parent's end,
    // a chunk of samples of its parent, another list, or bytes that are no chunk. Its sub-type is never
    // read as a chunk.
    std::uint64_t at = std::min(list.Offset + 12, level.Stop);
    while (at + 8 <= level.Stop && FSearchBudget >= CHAIN_LINK_COST) {
        FSearchBudget -= CHAIN_LINK_COST;
        const std::uint8_t* header = FBytes.Header(at);
        if (!IsPrintableId(header))
            return at;
        TRiffChunk child{};
        std::memcpy(child.ID, header, 4);
        const std::uint32_t size = SizeAt(header);
        if (HasId(child.ID, "LIST") || HoldsSamples(child, level) || size == PLACEHOLDER_SIZE)
            return at;
        const std::uint64_t end = at + 8 + size;
        const std::uint64_t padded = FOddPadding && (size & 1) != 0 ? end + 1 : end;
        // A last child that runs past the end, as a writer stopped while it wrote it leaves it, is the
        // list's own.
        if (end >= level.Stop || padded == level.Stop)
            return level.Stop;
        at = padded;
    }
    return std::min(at, level.Stop);
}
