/*
 * Keeps the 64-bit sizes that do not fit in a chunk's packed record, in a side list sorted by
 * offset that holds only the chunks needing one. Lookups, inserts and removals all find their
 * place by the same binary search, so that order must hold. Removing a record also removes its
 * entry, or a later record at the same offset would inherit its size.
 */
#include "ChunkList.h"

#include "KsFormat.h"

#include <algorithm>
#include <stdexcept>

std::string_view SizeSourceName(TSizeSource source) {
    switch (source) {
    case TSizeSource::Ds64:
        return "ds64";
    case TSizeSource::Placeholder:
        return "placeholder";
    case TSizeSource::Truncated:
        return "truncated";
    case TSizeSource::NextChunk:
        return "next-chunk";
    case TSizeSource::Children:
        return "children";
    case TSizeSource::Continued:
        return "continued";
    case TSizeSource::Wrapped:
        return "wrapped";
    case TSizeSource::Header:
        break;
    }
    return {};
}

void TRiffChunk::RefuseWalkSize(std::uint64_t size) {
    throw std::length_error(Format("a chunk of %u data bytes is more than a chunk record holds (%u at most)",
                                   {size, LARGEST_WALK_SIZE}));
}

// With entries at 12 and 80, offset 50 gives 1 and offset 90 gives 2, the end, so callers check
// both the range and the offset itself.
std::size_t TChunkList::AsidePlace(std::uint64_t offset) const {
    const auto at =
        std::lower_bound(FAside.begin(), FAside.end(), offset,
                         [](const TAsideSize& aside, std::uint64_t key) { return aside.Offset < key; });
    return static_cast<std::size_t>(at - FAside.begin());
}

std::uint64_t TChunkList::AsideSize(const TRiffChunk& chunk) const {
    const std::size_t place = AsidePlace(chunk.Offset);
    // None kept: its 0xFFFFFFFF means itself, a placeholder.
    return place < FAside.size() && FAside[place].Offset == chunk.Offset ? FAside[place].LongSize
                                                                         : chunk.Size;
}

void TChunkList::KeepAside(std::uint64_t offset, std::uint32_t size, std::uint64_t longSize) {
    // A ds64 size stands only for 0xFFFFFFFF, and LongSize finds only those.
    if (size != PLACEHOLDER_SIZE)
        throw std::invalid_argument(
            Format("a header size of %u stands for no other size (%u)", {std::uint64_t{size}, longSize}));
    // A scan adds in rising offsets: this appends.
    const std::size_t place = AsidePlace(offset);
    // A second size for one offset replaces the first, which keeps the offsets unique.
    if (place < FAside.size() && FAside[place].Offset == offset)
        FAside[place].LongSize = longSize;
    else
        FAside.insert(FAside.begin() + static_cast<std::ptrdiff_t>(place), {offset, longSize});
}

void TChunkList::DropAside(const TRiffChunk& chunk) {
    // Other sizes never have an entry, which spares the search.
    if (chunk.Size != PLACEHOLDER_SIZE || FAside.empty())
        return;
    const std::size_t place = AsidePlace(chunk.Offset);
    if (place < FAside.size() && FAside[place].Offset == chunk.Offset)
        FAside.erase(FAside.begin() + static_cast<std::ptrdiff_t>(place));
}

void TChunkList::pop_back() {
    DropAside(FRecords.back());
    FRecords.pop_back();
}

void TChunkList::resize(std::size_t count) {
    // Runs while the records still exist, since their offsets find the entries; a growing list
    // skips it.
    for (std::size_t index = count; index < FRecords.size(); ++index)
        DropAside(FRecords[index]);
    FRecords.resize(count);
}
