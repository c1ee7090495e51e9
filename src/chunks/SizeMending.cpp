#include "SizeMending.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

// A size field of the file and the value it holds.
struct TSizeField {
    std::uint64_t Offset;
    std::uint8_t Width;
    std::uint64_t Value;
};

// A container whose children are being met, and where they have to end.
struct TOpenContainer {
    std::int32_t Level;
    std::uint64_t ChildrenEnd;
};

bool IsDs64Form(const TRiffChunk& chunk) {
    return chunk.IsContainer &&
           (std::memcmp(chunk.ID, "RF64", 4) == 0 || std::memcmp(chunk.ID, "BW64", 4) == 0);
}

// Per chunk: whether no later chunk shares its parent. In pre-order, a chunk's next sibling is the first
// later chunk of its level before one of a lower level.
std::vector<bool> LastOfTheirLevel(const TChunkList& chunks) {
    std::vector<bool> last(chunks.size(), true);
    std::vector<std::size_t> open;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const std::int32_t level = chunks[index].Level;
        while (!open.empty() && chunks[open.back()].Level >= level) {
            if (chunks[open.back()].Level == level)
                last[open.back()] = false;
            open.pop_back();
        }
        open.push_back(index);
    }
    return last;
}

// The ds64 of a top-level form whose fields may be written: read in full, its sizes possibly stale.
// Tables lie in the order of their forms, so Next only moves on.
const TDs64* FormDs64(const TRiffChunk& form, const std::vector<TDs64>& tables, std::size_t& next) {
    if (!IsDs64Form(form))
        return nullptr;
    const std::uint64_t at = form.Offset + 12;
    while (next < tables.size() && tables[next].Offset < at)
        ++next;
    if (next == tables.size() || tables[next].Offset != at)
        return nullptr;
    const TDs64& ds64 = tables[next];
    return ds64.Status == TDs64Status::Valid || ds64.Status == TDs64Status::PastFile ? &ds64 : nullptr;
}

// The ds64 field that stands for a Size of 0xFFFFFFFF of Chunk, inside the form of Ds64.
std::optional<TSizeField> Ds64FieldOf(const TDs64& ds64, const TRiffChunk& chunk) {
    if (chunk.Level == 0)
        return TSizeField{ds64.Offset + DS64_RIFF_SIZE_AT, DS64_SIZE_WIDTH, ds64.RiffSize};
    if (std::memcmp(chunk.ID, "data", 4) == 0)
        return TSizeField{ds64.Offset + DS64_DATA_SIZE_AT, DS64_SIZE_WIDTH, ds64.DataSize};
    for (std::size_t entry = 0; entry < ds64.Table.size(); ++entry)
        if (std::memcmp(ds64.Table[entry].ID, chunk.ID, 4) == 0)
            // An entry is the chunk ID, then its size.
            return TSizeField{ds64.Offset + DS64_TABLE_AT + entry * DS64_ENTRY_SIZE + 4, DS64_SIZE_WIDTH,
                              ds64.Table[entry].Size};
    return std::nullopt;
}

std::optional<TSizeMend> MendOf(const TRiffChunk& chunk, std::size_t index, std::uint64_t parentEnd,
                                const TDs64* ds64, bool oddPadding) {
    TSizeField field{chunk.Offset + 4, HEADER_SIZE_WIDTH, chunk.Size};
    bool ignoredField = false;
    if (ds64 && chunk.Size == PLACEHOLDER_SIZE)
        if (const auto ds64Field = Ds64FieldOf(*ds64, chunk)) {
            field = *ds64Field;
            ignoredField = ds64->Status != TDs64Status::Valid;
        }
    // The scan lists a chunk only where its header fits its parent.
    const std::uint64_t left = parentEnd - chunk.Offset - 8;
    // A scan that ignored the ds64 read this chunk to its parent's end as a placeholder. That is where
    // the chunk ends only if its ds64 size runs past there too; a size that fits may well be right, and
    // the chunk then ends before what the scan took for its parent's end.
    if (ignoredField && field.Value <= left)
        return std::nullopt;
    const bool padByteLeft = oddPadding && left != 0 && field.Value == left - 1 && field.Value % 2 == 1;
    if (field.Value == left || padByteLeft)
        return std::nullopt;
    if (field.Width == HEADER_SIZE_WIDTH && left > LARGEST_HEADER_SIZE)
        return std::nullopt;
    TSizeMend mend;
    mend.ChunkIndex = index;
    mend.ChunkOffset = chunk.Offset;
    std::memcpy(mend.ID, chunk.ID, 4);
    mend.OldSize = field.Value;
    mend.NewSize = left;
    mend.FieldOffset = field.Offset;
    mend.FieldWidth = field.Width;
    return mend;
}

std::vector<std::uint8_t> EncodeSize(std::uint64_t value, std::uint8_t width, bool bigEndian) {
    std::vector<std::uint8_t> bytes(width);
    for (std::uint8_t i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (bigEndian ? 8 * (width - 1 - i) : 8 * i));
    return bytes;
}

} // namespace

std::vector<TSizeMend> ProposeSizeMends(const TRiffChunkReader& reader) {
    const TChunkList& chunks = reader.FChunks;
    const std::vector<bool> last = LastOfTheirLevel(chunks);
    std::vector<TSizeMend> mends;
    std::vector<TOpenContainer> open;
    const TDs64* ds64 = nullptr;
    std::size_t nextTable = 0;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TRiffChunk& chunk = chunks[index];
        while (!open.empty() && open.back().Level >= chunk.Level)
            open.pop_back();
        const std::uint64_t parentEnd = open.empty() ? reader.FFileSize : open.back().ChildrenEnd;
        if (chunk.Level == 0)
            ds64 = FormDs64(chunk, reader.Ds64Tables(), nextTable);

        std::optional<TSizeMend> mend;
        if (last[index] && chunk.IsValid)
            mend = MendOf(chunk, index, parentEnd, ds64, reader.FOddPadding);
        if (mend)
            mends.push_back(*mend);
        // Children end where the container will end: its parent's end once mended, else where the scan
        // stopped reading it.
        if (chunk.IsContainer)
            open.push_back(
                {chunk.Level,
                 mend ? parentEnd : std::min(chunk.Offset + 8 + chunk.WalkSize, reader.FFileSize)});
    }
    return mends;
}

std::vector<std::uint8_t> EncodeSizeMend(const TSizeMend& mend, bool bigEndian) {
    return EncodeSize(mend.NewSize, mend.FieldWidth, bigEndian);
}

std::vector<std::uint8_t> EncodeOldSize(const TSizeMend& mend, bool bigEndian) {
    return EncodeSize(mend.OldSize, mend.FieldWidth, bigEndian);
}
