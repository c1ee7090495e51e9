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

bool IsIdByte(std::uint8_t byte) {
    return byte >= 32 && byte <= 126;
}

bool IsPrintableId(const std::uint8_t* at) {
    // Copied, so that the four bytes are loaded at once.
    std::uint8_t id[4];
    std::memcpy(id, at, 4);
    return std::all_of(id, id + 4, IsIdByte);
}

} // namespace

void TRepairReader::Start(std::uint64_t fileSize, bool bigEndian, bool oddPadding) {
    FFileSize = fileSize;
    FBigEndian = bigEndian;
    FOddPadding = oddPadding;
    // Linear in the file's size: a large file is searched as thoroughly as a small one.
    FSearchBudget = SEARCH_BUDGET + SEARCH_BUDGET_PER_BYTE * fileSize;
}

void TRepairReader::ReadSize(TRiffChunk& chunk, const TRepairLevel& level) {
    const std::uint64_t longSize = chunk.WalkSize();
    const std::uint64_t room = level.Stop - chunk.Offset - 8;
    if (HasPlaceholderSize(chunk, longSize, level)) {
        chunk.SetWalkSize(room);
        chunk.SetSizeSource(TSizeSource::Placeholder);
        return;
    }
    // A ds64 size past the parent is a recording or a copy cut short: read to what is left of it.
    if (chunk.SizeSource() == TSizeSource::Ds64) {
        if (chunk.WalkSize() > room) {
            chunk.SetWalkSize(room);
            chunk.SetSizeSource(TSizeSource::Truncated);
        }
        return;
    }
    if (FFileSize > SIZE_WRAP && ReadsWrappedSize(chunk, longSize, level))
        return;
    if (KeepsOwnSize(chunk, longSize, level))
        return;
    // An index the file cuts short is read to the end of what is left: its entries begin with chunk IDs,
    // and a search would take one of them for the next header.
    const bool cutIndex = IsIndexId(chunk.ID) && RunsPastFile(chunk, FFileSize);
    // A size zeroed or left stale by its writer, with valid chunks after its data, as in an AIFF-C whose
    // COMM size was zeroed. A container's own end is judged before its children are read; they may still
    // grow it.
    if (!chunk.IsContainer() && !cutIndex)
        if (const std::optional<std::uint64_t> next = FindNextHeader(chunk.Offset + 8, level)) {
            chunk.SetWalkSize(*next - chunk.Offset - 8);
            chunk.SetSizeSource(TSizeSource::NextChunk);
            chunk.SetUnpadded(FOddPadding && (chunk.WalkSize() & 1) != 0);
            return;
        }
    // A recording or a download cut short: what the file still holds is read.
    if (chunk.WalkSize() > room) {
        chunk.SetWalkSize(room);
        chunk.SetSizeSource(TSizeSource::Truncated);
    } else if (!chunk.IsContainer() && level.Level > 0 &&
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
    // A ds64 size of 0 is judged as a header's: ffmpeg's RF64 to a pipe keeps every ds64 size at 0.
    if (longSize != 0)
        return false;
    // ffmpeg's AIFF to a pipe leaves its FORM size at 0, and an AVI whose recording stopped its RIFF and
    // LIST movi sizes: read as a size, movi and the first frame's ID would make a chunk that is not there.
    // Another list of size 0 keeps it until the chunks after the audio can be told from its own: run to
    // its parent's end, it would take them in.
    if (chunk.IsContainer() && (level.Level == 0 || HasId(chunk.SubID, "movi")))
        return true;
    // A writer that cannot seek back may leave a size of 0 in front of the data it streams, as ffmpeg
    // does with an AIFF's SSND: bytes that form no chunk header follow.
    const std::uint64_t next = chunk.Offset + 8;
    return level.ReadToStop && next < level.Stop && !StartsValidHeader(next, level.Stop);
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
    // header that fits the file.
    if (odd) {
        const THeaderLikeness paddedLikeness = HeaderLikeness(padded);
        if (paddedLikeness != THeaderLikeness::Fitting && HeaderLikeness(end) > paddedLikeness &&
            Lands(end, level)) {
            chunk.SetUnpadded(true);
            return true;
        }
    }
    return Lands(padded, level);
}

bool TRepairReader::Lands(std::uint64_t end, const TRepairLevel& level) {
    // Past the container's end too: a wrong guess there grows the container over bytes the file holds,
    // while cutting a chunk whose size is right would lose its data.
    return end <= level.Outer &&
           (HeaderLikeness(end) != THeaderLikeness::None || StartsDamagedHeader(end, level));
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
            if (!IsPrintableId(block + i))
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
        const std::uint64_t end = position + 8 + size;
        if (end > FFileSize)
            return link > 0; // a cut last chunk, after at least one whole one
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

bool TRepairReader::ContinuesSamples(std::uint64_t at) {
    if (at >= FFileSize)
        return false;
    const std::uint8_t* header = FBytes.Header(at);
    if ((at + 4 <= FFileSize && IsPrintableId(header)) || std::memcmp(header, "ID3", 3) == 0)
        return false;
    if (at + 8 <= FFileSize && SizeAt(header) == FFileSize - at - 8)
        return false;
    if (FFileSize - at >= ID3V1_TAG_BYTES) {
        std::uint8_t tag[3] = {};
        if (FBytes.Read(FFileSize - ID3V1_TAG_BYTES, 3, tag) == 3 && std::memcmp(tag, "TAG", 3) == 0)
            return false;
    }
    return !ZeroToEnd(at);
}

bool TRepairReader::ZeroToEnd(std::uint64_t at) {
    // Samples mostly hold a byte that is not zero within their first few; only fill is read to its end.
    std::uint8_t block[SEARCH_BLOCK];
    for (std::uint64_t blockAt = at; blockAt < FFileSize; blockAt += SEARCH_BLOCK) {
        const std::uint32_t got = FBytes.Read(blockAt, SEARCH_BLOCK, block);
        if (got == 0)
            return true;
        if (std::any_of(block, block + got, [](std::uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}
