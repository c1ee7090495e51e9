/*
 * Plans structural edits of a chunked file (delete, replace, insert, pad, cut) and has them
 * written and proved. Each Plan function reads the scanned chunk list through a TLayout, refuses
 * with a reason where a size or position cannot be relied on, and otherwise fills a TEditBuilder.
 * The order there matters: the cut and the inserted bytes must be set before the ancestors are
 * resized, because their new sizes come from the difference in length, and Finish comes last. A
 * plan writes nothing. WriteStructureEdit carries the splice out and passes along ReadsAsPlanned,
 * which scans the result and compares it chunk by chunk with the old list.
 */
#include "StructureEdits.h"

#include "IndexChunks.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "KsText.h"
#include "PayloadSpans.h"
#include "SizeMending.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unordered_map>

namespace {

// The four ID bytes and the 32-bit size field; a chunk's data start this far after its Offset.
constexpr std::uint64_t HEADER_BYTES = 8;

// A plan without an edit, carrying the reason. Finish returns the opposite: an edit and an empty
// reason.
TStructurePlan Refused(std::string why) {
    return {std::nullopt, std::move(why)};
}

// The document's chunks and the reading they were listed by.
class TLayout {
public:
    // Only references are kept, so the document and its reader must outlive the layout, and the
    // chunk list may not change while it is in use.
    explicit TLayout(const TChunkDocument& document)
        : FDocument(document), FReader(*document.ChunkReader), FChunks(FReader.FChunks),
          FFileSize(FReader.ScannedSize()) {}

    [[nodiscard]] const TChunkDocument& Document() const { return FDocument; }
    [[nodiscard]] const TRiffChunkReader& Reader() const { return FReader; }
    [[nodiscard]] const TChunkList& Chunks() const { return FChunks; }
    [[nodiscard]] std::uint64_t FileSize() const { return FFileSize; }
    [[nodiscard]] bool BigEndian() const { return FReader.ScannedBigEndian(); }
    [[nodiscard]] bool Padding() const { return FReader.FOddPadding; }

    // A chunk's parent is the nearest record before it one level up. A flat list of millions is walked
    // back once per plan: the walk notes the parent of every container it passes on the way.
    [[nodiscard]] std::optional<std::size_t> ParentOf(std::size_t index) const {
        // A known answer may itself be null, for a top-level chunk, so the test is whether the
        // entry exists and not whether it holds a parent.
        if (const auto known = FParents.find(index); known != FParents.end())
            return known->second;
        // With levels 0, 1, 2, 2, 1 and index 4, the walk passes records 3, 2 and 1, whose levels
        // are not 0, and notes record 0 as the parent. Record 0 is then the child, and its level 0
        // ends the loop.
        std::size_t child = index;
        for (std::size_t i = index; FChunks[child].Level > 0 && i-- > 0;)
            if (FChunks[i].Level == FChunks[child].Level - 1) {
                // The walk goes on upward from the parent just found, so one pass to level 0
                // answers the later questions for all the ancestors too.
                FParents[child] = i;
                child = i;
            }
        // The topmost chunk reached has no parent. For a top-level index that is the index itself,
        // and the null noted here is what the next line returns.
        FParents[child] = std::nullopt;
        return FParents[index];
    }
    // The containers around the chunk, the nearest first.
    [[nodiscard]] std::vector<std::size_t> AncestorsOf(std::size_t index) const {
        // The chunk itself is not in the list. A top-level chunk yields an empty list, so resizing
        // its ancestors does nothing.
        std::vector<std::size_t> ancestors;
        for (auto parent = ParentOf(index); parent; parent = ParentOf(*parent))
            ancestors.push_back(*parent);
        return ancestors;
    }
    // The end of the data without any pad byte: a chunk at 12 that was read with size 5 ends at 12
    // + 8 + 5 = 25. The result can lie past the parent or the file, which UnsoundSize checks.
    [[nodiscard]] static std::uint64_t DataEnd(const TRiffChunk& chunk) {
        return chunk.Offset + HEADER_BYTES + chunk.WalkSize();
    }
    // Where the chunk's room ends: its parent's data end, or the file's end.
    [[nodiscard]] std::uint64_t LimitOf(std::size_t index) const {
        const auto parent = ParentOf(index);
        return parent ? DataEnd(FChunks[*parent]) : FFileSize;
    }
    // Tells only that the size is odd and padding is on; whether the byte is really there is for
    // HasPadByte to say.
    [[nodiscard]] bool NeedsPad(const TRiffChunk& chunk) const {
        return Padding() && chunk.WalkSize() % 2 == 1;
    }
    [[nodiscard]] bool HasPadByte(std::size_t index) const {
        // The pad byte must itself fit in the room. For data ending at 25, a parent ending at 26
        // leaves byte 25 as the pad, while a parent ending at 25 leaves none.
        const TRiffChunk& chunk = FChunks[index];
        return NeedsPad(chunk) && !chunk.Unpadded() && DataEnd(chunk) < LimitOf(index);
    }
    // The chunk's bytes with its header and its pad byte, where it has one.
    [[nodiscard]] std::uint64_t EndOf(std::size_t index) const {
        return DataEnd(FChunks[index]) + (HasPadByte(index) ? 1 : 0);
    }
    // The last chunk of the subtree that Index starts.
    [[nodiscard]] std::size_t SubtreeEnd(std::size_t index) const {
        // The index returned is one past the subtree's last record, so it may equal the size of
        // the list and must be checked before it is used as an index.
        std::size_t last = index + 1;
        while (last < FChunks.size() && FChunks[last].Level > FChunks[index].Level)
            ++last;
        return last;
    }

    // Why an edit may not rely on the chunk's size: it is not the size the chunk was read by, or the
    // chunk does not lie inside its room.
    [[nodiscard]] std::optional<std::string> UnsoundSize(std::size_t index) const {
        // The checks run from the size's origin to its extent, because comparing ends means little
        // for a size that did not come from a size field. Ending exactly at the limit is allowed.
        const TRiffChunk& chunk = FChunks[index];
        const TSizeSource source = chunk.SizeSource();
        // Mend Sizes cannot set such a size either: its advice would lead nowhere.
        if (source == TSizeSource::Wrapped)
            return "the size of " + ChunkText(chunk) +
                   " wrapped past 4 GiB, and its 32-bit size field cannot hold the size it would take";
        // Only a size taken from the header or from ds64 has a field that an edit can rewrite. Any
        // other size differs in origin from what the field holds, so old size plus change would
        // not be a correction of that field.
        if (source != TSizeSource::Header && source != TSizeSource::Ds64)
            return "the size of " + ChunkText(chunk) +
                   " is not the one it was read by; mend the sizes first (Mend Sizes)";
        // A size too small for the container's own type is no size to keep: what follows it is not its.
        if (chunk.IsContainer() && chunk.WalkSize() < 4)
            return ChunkText(chunk) + " has a size too small for its type; mend the sizes first (Mend Sizes)";
        if (DataEnd(chunk) > LimitOf(index))
            return ChunkText(chunk) + " runs past the end of " +
                   (ParentOf(index) ? ChunkText(FChunks[*ParentOf(index)]) : std::string("the file")) +
                   "; mend the sizes first (Mend Sizes)";
        return std::nullopt;
    }

    // The valid ds64 of the RF64/BW64 form that holds the chunk, or null.
    [[nodiscard]] const TDs64* Ds64Around(std::size_t index) const {
        // Climbs to the top-level chunk. ParentOf is dereferenced unchecked, which relies on every
        // nested record having a record one level up somewhere before it.
        std::size_t form = index;
        while (FChunks[form].Level > 0)
            form = *ParentOf(form);
        const TRiffChunk& top = FChunks[form];
        if (!top.IsContainer() || !IsDs64FormId(top.ID))
            return nullptr;
        // The table must start right after the form's header and 4-byte type: for a form at offset
        // 0 that is offset 12. A table found elsewhere, or one that is not valid, is not used.
        for (const TDs64& ds64 : FReader.Ds64Tables())
            if (ds64.Offset == top.Offset + 12 && ds64.Status == TDs64Status::Valid)
                return &ds64;
        return nullptr;
    }
    // Where the size the chunk was read by lies: its header's Size, or the ds64 field for its 0xFFFFFFFF.
    [[nodiscard]] TSizeField SizeFieldOf(std::size_t index) const {
        // Resize patches exactly the field named here, so it must be the one the reader took the
        // size from. If no valid table or no matching entry is found, the header's own field is
        // the answer.
        const TRiffChunk& chunk = FChunks[index];
        if (chunk.SizeSource() == TSizeSource::Ds64)
            if (const TDs64* ds64 = Ds64Around(index))
                if (auto field = Ds64FieldOf(*ds64, chunk))
                    return *field;
        // The size field follows the four ID bytes, hence Offset + 4. Value is what the field
        // holds now, which can differ from WalkSize.
        return {chunk.Offset + 4, HEADER_SIZE_WIDTH, chunk.Size};
    }
    // True only for a ds64 directly under a top-level form with such an ID; a chunk named ds64
    // elsewhere is treated like any other. The table's validity is not asked, so a broken one is
    // protected as well.
    [[nodiscard]] bool IsFormDs64(std::size_t index) const {
        const auto parent = ParentOf(index);
        return parent && FChunks[*parent].Level == 0 && IsDs64FormId(FChunks[*parent].ID) &&
               std::memcmp(FChunks[index].ID, "ds64", 4) == 0;
    }

private:
    const TChunkDocument& FDocument;
    const TRiffChunkReader& FReader;
    const TChunkList& FChunks;
    std::uint64_t FFileSize;
    // Answers already found by ParentOf, mutable so that the const queries can fill it. Entries
    // stay right only as long as the chunk list does not change.
    mutable std::unordered_map<std::size_t, std::optional<std::size_t>> FParents;
};

// An edit as one cut of the old version's bytes [RemoveAt, RemoveEnd), the new bytes put there, and size
// fields changed elsewhere.
class TEditBuilder {
public:
    // The document's file becomes source 0, which the copies in CopyPatched rely on.
    TEditBuilder(const TLayout& layout, TStructureEditKind kind, std::string title) : FLayout(layout) {
        FEdit.Kind = kind;
        FEdit.Title = std::move(title);
        FEdit.Sources.push_back(layout.Document().CurrentFileName);
    }

    // Equal ends remove nothing and only mark where bytes are inserted. Delta() and the patches'
    // side of the cut depend on this range, so it is set before any size is changed.
    void Cut(std::uint64_t at, std::uint64_t end) {
        FRemoveAt = at;
        FRemoveEnd = end;
    }
    // The cut runs to the end of the file: a size read to there, whatever its field held, is then given
    // exactly the bytes left before the cut.
    void TakeSizesReadToTheFileEnd() { FSizesToFileEnd = true; }
    // Inserted pieces follow one another in the order of the calls. The length is counted first,
    // because the vector is empty once it has been moved.
    void InsertBytes(std::vector<std::uint8_t> bytes) {
        FInsertedLength += bytes.size();
        FInserted.Add(std::move(bytes));
    }
    void InsertZeros(std::uint64_t count) {
        FInsertedLength += count;
        FInserted.AddZeros(count);
    }
    // The copy names source 1, which is right only while the document is the sole source before
    // this call. One builder can therefore take a single file.
    void InsertFromFile(const std::string& fileName, std::uint64_t length) {
        FEdit.Sources.push_back(fileName);
        FInsertedLength += length;
        FInserted.Copy(1, 0, length);
    }
    // ReadsAsPlanned looks for this ID at the offset where the cut starts, so it may be set only
    // when the inserted bytes begin with the chunk's header.
    void ExpectInsertedId(const char (&id)[4]) {
        std::array<char, 4> expected{};
        std::memcpy(expected.data(), id, 4);
        FEdit.InsertedId = expected;
    }
    // A change of bytes in place, before the cut, that the new version carries with the sizes.
    void Patch(TByteReplacement patch) { FPatches.push_back(std::move(patch)); }
    // Bytes gained, negative when the file shrinks: a cut of 10 with 4 inserted gives -6. Both
    // lengths are made signed before subtracting, so the result can fall below zero.
    [[nodiscard]] std::int64_t Delta() const {
        return static_cast<std::int64_t>(FInsertedLength) - static_cast<std::int64_t>(FRemoveEnd - FRemoveAt);
    }

    // Gives each chunk its new size (its own for NewSize, else its size changed by Delta()); the reason
    // when a size field cannot hold it.
    [[nodiscard]] std::optional<std::string> Resize(std::size_t index,
                                                    std::optional<std::uint64_t> newSize = {}) {
        const TRiffChunk& chunk = FLayout.Chunks()[index];
        // Lets an otherwise refused size through when the cut reaches the file's end and this
        // chunk was read to there as well. In a file of 108 bytes, a form at 0 with WalkSize 100
        // and a cut from 80 gets 100 - 28 = 72, exactly the bytes between its header and the cut.
        const bool toFileEnd = FSizesToFileEnd && TLayout::DataEnd(chunk) == FLayout.FileSize();
        if (auto unsound = FLayout.UnsoundSize(index); unsound && !toFileEnd)
            return unsound;
        const TSizeField field = FLayout.SizeFieldOf(index);
        // A negative delta wraps when made unsigned, and the addition wraps back: 100 plus the
        // unsigned form of -6 is 94.
        const std::uint64_t size =
            newSize ? *newSize : chunk.WalkSize() + static_cast<std::uint64_t>(Delta());
        // Only the header's field is limited here. A size held in ds64 goes into its wider field
        // and passes.
        if (field.Width == HEADER_SIZE_WIDTH && size > LARGEST_HEADER_SIZE)
            return Format(
                "%s would need a size of %u, more than its 32-bit size holds (no RF64 conversion is made)",
                {ChunkText(chunk), size});
        // The old bytes are encoded from the field's present value and not from WalkSize, so they
        // match what the file holds even where the chunk was read to the file's end.
        std::vector<std::uint8_t> before(field.Width);
        std::vector<std::uint8_t> after(field.Width);
        EncodeUnsigned(field.Value, field.Width, FLayout.BigEndian(), before.data());
        EncodeUnsigned(size, field.Width, FLayout.BigEndian(), after.data());
        FPatches.push_back({field.Offset, std::move(before), std::move(after)});
        // The index is the one in the old chunk list; ReadsAsPlanned uses it to know which chunks
        // should come back with another size.
        FNewSizes.emplace_back(index, size);
        FEdit.Changes.push_back(
            Format("%s of %s: %u -> %u", {field.Width == HEADER_SIZE_WIDTH ? "size" : "ds64 size",
                                          ChunkText(chunk), field.Value, size}));
        return std::nullopt;
    }
    // Stops at the first refusal, with the sizes before it already noted in the builder. A builder
    // that has refused must be dropped, as the callers here do.
    [[nodiscard]] std::optional<std::string> ResizeAll(const std::vector<std::size_t>& chunks) {
        for (const std::size_t index : chunks)
            if (auto refusal = Resize(index))
                return refusal;
        return std::nullopt;
    }

    // Call it once, after everything else: it moves the edit, the sizes and the inserted pieces
    // out of the builder.
    [[nodiscard]] TStructurePlan Finish(std::uint64_t selectAfter) {
        // The removal goes to the front of the list of changes, ahead of the sizes noted earlier.
        // The end is shown inclusively, so a cut of [0x10, 0x20) reads 0x10..0x1f.
        if (FRemoveEnd > FRemoveAt)
            FEdit.Changes.insert(FEdit.Changes.begin(),
                                 Format("remove 0x%.8x..0x%.8x (%s)",
                                        {FRemoveAt, FRemoveEnd - 1, ByteCountText(FRemoveEnd - FRemoveAt)}));
        // Goes second when a removal is listed and first otherwise, so the changes read remove,
        // insert, then sizes.
        if (FInsertedLength > 0)
            FEdit.Changes.insert(FEdit.Changes.begin() + (FRemoveEnd > FRemoveAt ? 1 : 0),
                                 Format("insert %s at 0x%.8x", {ByteCountText(FInsertedLength), FRemoveAt}));
        BuildSplice();
        // Sorted by chunk index because ReadsAsPlanned steps through them with a single cursor
        // that never goes back. Resize adds them nearest ancestor first, which is the reverse
        // order.
        std::sort(FNewSizes.begin(), FNewSizes.end());
        FEdit.NewSizes = std::move(FNewSizes);
        FEdit.RemovedAt = FRemoveAt;
        FEdit.RemovedEnd = FRemoveEnd;
        FEdit.InsertedLength = FInsertedLength;
        FEdit.SelectAfter = selectAfter;
        return {std::move(FEdit), {}};
    }

private:
    // Copies [From, To) of the old version with the size patches that fall in it.
    void CopyPatched(std::uint64_t from, std::uint64_t to) {
        // Needs the patches sorted by offset and not overlapping, since From only moves forward.
        // For [0, 100) with a 4-byte patch at 4 it copies 0..4, adds the four new bytes and copies
        // on from 8.
        for (const TByteReplacement& patch : FPatches) {
            // Patches beyond the cut are left to the call for the other side, so each call takes
            // only those that start in its own range.
            if (patch.Offset < from || patch.Offset >= to)
                continue;
            FEdit.Splice.Copy(0, from, patch.Offset - from);
            FEdit.Splice.Add(patch.Replacement);
            from = patch.Offset + patch.Replacement.size();
        }
        FEdit.Splice.Copy(0, from, to - from);
    }

    void BuildSplice() {
        // Patches arrive in the order of the Resize calls, and CopyPatched would step over ground
        // already copied if it met them unsorted.
        std::sort(FPatches.begin(), FPatches.end(),
                  [](const TByteReplacement& a, const TByteReplacement& b) { return a.Offset < b.Offset; });
        // A copy, because CopyPatched still reads FPatches below.
        FEdit.Splice.Checks = FPatches;
        // The new version is the patched bytes before the cut, the inserted pieces, then the
        // patched bytes after it. The pieces keep their source numbers, as they were numbered
        // against this same edit's Sources.
        CopyPatched(0, FRemoveAt);
        for (TSplicePiece& piece : FInserted.Pieces)
            FEdit.Splice.Pieces.push_back(std::move(piece));
        CopyPatched(FRemoveEnd, FLayout.FileSize());
    }

    const TLayout& FLayout;
    TStructureEdit FEdit;
    std::uint64_t FRemoveAt = 0;
    std::uint64_t FRemoveEnd = 0;
    bool FSizesToFileEnd = false;
    // Kept apart from the edit's splice until BuildSplice, because the bytes before the cut cannot
    // be laid out until all size patches are known.
    TSplicePlan FInserted;
    std::uint64_t FInsertedLength = 0;
    std::vector<TByteReplacement> FPatches;
    std::vector<std::pair<std::size_t, std::uint64_t>> FNewSizes;
};

// Comes first in the plans that take a chunk, since the layout's methods index the list without a
// check of their own. A scan without a file identity is refused too: WriteStructureEdit passes
// that identity on as the expected one.
std::optional<std::string> RefuseIndex(const TLayout& layout, std::size_t chunk) {
    if (chunk >= layout.Chunks().size())
        return std::string("no chunk is selected");
    if (layout.FileSize() == 0 || !layout.Reader().ScannedFile())
        return std::string("the file could not be read");
    return std::nullopt;
}

// Only a regular file has a length that tells how many bytes a copy will find; directories, pipes
// and devices yield null, like a path that does not exist.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

// Compares device and inode instead of the path, so another spelling, a symbolic link or a hard
// link to the document is recognised too.
bool IsDocumentFile(const TLayout& layout, const std::string& path) {
    struct stat info {};
    const auto& scanned = layout.Reader().ScannedFile();
    return stat(path.c_str(), &info) == 0 && scanned &&
           static_cast<std::uint64_t>(info.st_dev) == scanned->Device &&
           static_cast<std::uint64_t>(info.st_ino) == scanned->Inode;
}

// Space counts as printable, so an ID padded with one, such as "fmt ", is accepted.
bool PrintableId(const std::uint8_t* id) {
    return std::all_of(id, id + 4, [](std::uint8_t byte) { return byte >= 32 && byte <= 126; });
}

// The new chunk's bytes as the builder inserts them, its ID, and why there are none.
struct TChunkSource {
    char ID[4] = {};
    std::uint64_t Size = 0;
    // Empty means that the bytes are in the builder and ID and Size are filled in.
    std::string Refusal;
};

// Builds an empty chunk when no file is named, else takes a file that is itself one whole chunk.
// Every refusal comes before the first insertion, so a refused source leaves the builder without
// bytes.
TChunkSource InsertNewChunk(const TLayout& layout, const TNewChunk& newChunk, TEditBuilder& builder) {
    TChunkSource source;
    const bool padded = layout.Padding();
    if (newChunk.FileName.empty()) {
        std::memcpy(source.ID, newChunk.ID, 4);
        source.Size = newChunk.Size;
        if (!PrintableId(reinterpret_cast<const std::uint8_t*>(source.ID)))
            return {{}, 0, "a chunk ID is four printable characters"};
        std::vector<std::uint8_t> header(HEADER_BYTES);
        std::memcpy(header.data(), source.ID, 4);
        EncodeUnsigned(source.Size, 4, layout.BigEndian(), header.data() + 4);
        builder.InsertBytes(std::move(header));
        // The header keeps the odd size while one more zero serves as the pad: Size 5 with padding
        // on inserts 6 zeros under a header that says 5.
        builder.InsertZeros(source.Size + (padded && source.Size % 2 == 1 ? 1 : 0));
        return source;
    }
    const std::string shown = "'" + newChunk.FileName + "'";
    if (IsDocumentFile(layout, newChunk.FileName))
        return {{}, 0, shown + " is the file itself: a chunk cannot be inserted into itself"};
    const auto length = RegularFileSize(newChunk.FileName);
    const auto header = ReadBytesAt(newChunk.FileName, 0, HEADER_BYTES);
    if (!length || !header)
        return {{}, 0, shown + " cannot be read as one chunk with its header"};
    // Read in the document's byte order, since the header is copied unchanged and will be read
    // that way. A chunk saved in the other order usually fails the length check below.
    const std::uint64_t size = DecodeUnsigned(header->data() + 4, 4, layout.BigEndian());
    // The file must be exactly one chunk, with or without a pad byte: size 5 allows 13 or 14
    // bytes, size 6 only 14.
    const bool fits = *length == HEADER_BYTES + size || (size % 2 == 1 && *length == HEADER_BYTES + size + 1);
    if (!PrintableId(header->data()) || !fits)
        return {{},
                0,
                Format("%s is not one chunk: its header's size %u (%s) leaves %u bytes, where it holds %u",
                       {shown, size, layout.BigEndian() ? "big-endian" : "little-endian", HEADER_BYTES + size,
                        *length})};
    std::memcpy(source.ID, header->data(), 4);
    source.Size = size;
    builder.InsertFromFile(newChunk.FileName, *length);
    // A pad byte the file brought was already copied with it, so one is added only when the file
    // ends right after its odd data.
    if (padded && size % 2 == 1 && *length == HEADER_BYTES + size)
        builder.InsertBytes({0});
    return source;
}

// Why an advised change may not go ahead: it would remove [At, End) from, or insert at At (End == At)
// into, samples or frames of a chunk other than Own's subtree.
std::optional<std::string> AltersSamples(const TLayout& layout, std::uint64_t at, std::uint64_t end,
                                         std::optional<std::size_t> own = std::nullopt) {
    const auto span = SamplesAltered(layout.Chunks(), layout.FileSize(), at, end, own);
    if (!span)
        return std::nullopt;
    const std::string holder = ChunkText(layout.Chunks()[span->Chunk]);
    const std::string what = span->Claimed ? "the samples that the size of " + holder + " gives it"
                                           : "the samples or frames of " + holder;
    if (end == at)
        return Format("a byte put at 0x%.8x would shift %s", {at, what});
    // Counts only the overlap of the cut with the span: cutting [100, 200) from samples at [150,
    // 400) loses 50 bytes.
    const std::uint64_t lost = std::min(end, span->End) - std::max(at, span->Start);
    return Format("it would delete %u bytes of %s", {lost, what});
}

// Why the data of the chunk cannot be replaced: no such chunk, or the ds64 that holds its form's sizes.
std::optional<std::string> RefuseDataChange(const TLayout& layout, std::size_t chunk) {
    if (auto refusal = RefuseIndex(layout, chunk))
        return refusal;
    if (layout.IsFormDs64(chunk))
        return ChunkText(layout.Chunks()[chunk]) +
               " holds the sizes of its form: its data cannot be replaced";
    return std::nullopt;
}

} // namespace

// Cuts header, data and pad byte together and shrinks each ancestor by the same amount. A chunk at
// 36 of size 5 with its pad byte is the cut [36, 50), so every container around it loses 14.
TStructurePlan PlanDeleteChunk(const TChunkDocument& document, std::size_t chunk) {
    const TLayout layout(document);
    if (auto refusal = RefuseIndex(layout, chunk))
        return Refused(*refusal);
    const TRiffChunk& target = layout.Chunks()[chunk];
    if (layout.IsFormDs64(chunk))
        return Refused(ChunkText(target) + " holds the sizes of its form: it cannot be deleted");
    // An index the file cuts short is never mended, nor are the sizes around it: what is left of it, to
    // the end of the file, goes, and they are set to what is left before it.
    const bool cutIndex =
        IsCutIndex(target, layout.FileSize()) && TLayout::DataEnd(target) == layout.FileSize();
    // An index cut short cannot pass the size check, and its removal does not need it to: the cut
    // ends at the file's end whatever the size field says.
    if (auto unsound = layout.UnsoundSize(chunk); unsound && !cutIndex)
        return Refused(*unsound);
    // Without a reliable size, the range to the file's end may also cover sample data that belongs
    // to others, so this case alone is checked. The chunk's own subtree is exempt.
    if (auto samples =
            cutIndex ? AltersSamples(layout, target.Offset, layout.EndOf(chunk), chunk) : std::nullopt)
        return Refused(*samples);
    TEditBuilder builder(layout, TStructureEditKind::Delete, "Delete Chunk " + ChunkText(target));
    builder.Cut(target.Offset, layout.EndOf(chunk));
    if (cutIndex)
        builder.TakeSizesReadToTheFileEnd();
    if (auto refusal = builder.ResizeAll(layout.AncestorsOf(chunk)))
        return Refused(*refusal);
    // The next chunk takes the deleted one's place; without one, the parent is selected.
    const std::size_t next = layout.SubtreeEnd(chunk);
    const auto parent = layout.ParentOf(chunk);
    // The offset is one in the new version. What followed the cut moves down to its start, so the
    // next sibling is found at the deleted chunk's old offset; a parent lies before the cut and
    // does not move.
    std::uint64_t select = target.Offset;
    if (next >= layout.Chunks().size() || layout.Chunks()[next].Level != target.Level)
        select = parent ? layout.Chunks()[*parent].Offset : 0;
    return builder.Finish(select);
}

// Keeps the header in place and swaps everything after it, so the ID stays and the size field is
// patched like those of the ancestors.
TStructurePlan PlanReplaceChunkData(const TChunkDocument& document, std::size_t chunk,
                                    const std::string& dataFile) {
    const TLayout layout(document);
    if (auto refusal = RefuseDataChange(layout, chunk))
        return Refused(*refusal);
    const TRiffChunk& target = layout.Chunks()[chunk];
    const std::string shown = "'" + dataFile + "'";
    const auto length = RegularFileSize(dataFile);
    // Knowing a file's length takes no right to read it, so a read of no bytes is tried as well,
    // before the plan is built on the file.
    if (!length || !ReadBytesAt(dataFile, 0, 0))
        return Refused(shown + " cannot be read");
    if (target.IsContainer() && *length < 4)
        return Refused(ChunkText(target) + " is a container: its data start with a 4-byte sub-type");
    TEditBuilder builder(layout, TStructureEditKind::ReplaceData, "Replace Chunk Data " + ChunkText(target));
    // The old pad byte goes with the old data, because whether one is needed depends on the new
    // length alone.
    builder.Cut(target.Offset + HEADER_BYTES, layout.EndOf(chunk));
    builder.InsertFromFile(dataFile, *length);
    if (layout.Padding() && *length % 2 == 1)
        builder.InsertBytes({0});
    // The size is given outright because Delta() counts pad bytes. Replacing 5 bytes and a pad
    // with 8 gives a delta of 2, and 5 + 2 would be 7; the ancestors, which contain the pad, do
    // change by 2.
    if (auto refusal = builder.Resize(chunk, *length))
        return Refused(*refusal);
    if (auto refusal = builder.ResizeAll(layout.AncestorsOf(chunk)))
        return Refused(*refusal);
    return builder.Finish(target.Offset);
}

// Replaces a range inside a chunk's data. Only a range that reaches the end of the data may change
// length; elsewhere the count must match, so that nothing after it moves.
TStructurePlan PlanReplaceDataBytes(const TChunkDocument& document, std::size_t chunk, TByteSpan replaced,
                                    std::vector<std::uint8_t> bytes, std::string title) {
    const TLayout layout(document);
    if (auto refusal = RefuseDataChange(layout, chunk))
        return Refused(*refusal);
    const TRiffChunk& target = layout.Chunks()[chunk];
    // A container's 4-byte type counts as part of its data but is kept out of reach here.
    const std::uint64_t dataStart = target.Offset + HEADER_BYTES + (target.IsContainer() ? 4 : 0);
    const std::uint64_t dataEnd = TLayout::DataEnd(target);
    // Reversed ranges are refused before any length is computed, since the unsigned subtractions
    // below would wrap.
    if (replaced.Begin < dataStart || replaced.End < replaced.Begin || replaced.End > dataEnd ||
        dataEnd > layout.FileSize())
        return Refused(Format("0x%.8x..0x%.8x is not within the data of %s the file holds",
                              {replaced.Begin, replaced.End, ChunkText(target)}));
    const bool toDataEnd = replaced.End == dataEnd;
    if (!toDataEnd && bytes.size() != replaced.End - replaced.Begin)
        return Refused(Format("%u bytes cannot replace %u inside %s without moving the bytes after them",
                              {bytes.size(), replaced.End - replaced.Begin, ChunkText(target)}));
    // The data kept before the range plus the new bytes: replacing from byte 60 of the data to its
    // end with 30 bytes gives 90.
    const std::uint64_t newSize = (replaced.Begin - target.Offset - HEADER_BYTES) + bytes.size();
    TEditBuilder builder(layout, TStructureEditKind::ReplaceBytes, std::move(title));
    // A range that ends at the data's end takes the old pad byte with it, and a new one is added
    // below if the new size is odd.
    builder.Cut(replaced.Begin, toDataEnd ? layout.EndOf(chunk) : replaced.End);
    builder.InsertBytes(std::move(bytes));
    if (toDataEnd && layout.Padding() && newSize % 2 == 1)
        builder.InsertBytes({0});
    // With the size unchanged the chunk's field is left alone, and the soundness check that Resize
    // makes is not asked for either.
    if (toDataEnd && newSize != target.WalkSize())
        if (auto refusal = builder.Resize(chunk, newSize))
            return Refused(*refusal);
    // A pad byte the chunk lacked and now gets moves what follows it too.
    if (builder.Delta() != 0)
        if (auto refusal = builder.ResizeAll(layout.AncestorsOf(chunk)))
            return Refused(*refusal);
    return builder.Finish(target.Offset);
}

// Puts one new chunk before or after the selected one, or at the end of the selected container.
TStructurePlan PlanInsertChunk(const TChunkDocument& document, std::size_t chunk, TInsertPlace place,
                               const TNewChunk& newChunk) {
    const TLayout layout(document);
    if (auto refusal = RefuseIndex(layout, chunk))
        return Refused(*refusal);
    const TRiffChunk& target = layout.Chunks()[chunk];
    if (place == TInsertPlace::Into && !target.IsContainer())
        return Refused(ChunkText(target) +
                       " is no container: a chunk can go before or after it, not into it");
    // Needed even though the selected chunk may not change: its end decides where After and Into
    // insert.
    if (auto unsound = layout.UnsoundSize(chunk))
        return Refused(*unsound);
    if (place == TInsertPlace::Before && layout.IsFormDs64(chunk))
        return Refused("the ds64 chunk must stay first in its form");

    TEditBuilder builder(layout, TStructureEditKind::Insert, "Insert Chunk");
    // Into stops before the container's pad byte and After goes past it. For a container at 12
    // with size 21 and a pad byte, Into inserts at 41 and After at 42.
    const std::uint64_t at = place == TInsertPlace::Before  ? target.Offset
                             : place == TInsertPlace::After ? layout.EndOf(chunk)
                                                            : TLayout::DataEnd(target);
    // An empty cut, which only sets the insertion point. It and the inserted bytes come before
    // ResizeAll, which reads the difference in length.
    builder.Cut(at, at);
    const TChunkSource source = InsertNewChunk(layout, newChunk, builder);
    if (!source.Refusal.empty())
        return Refused(source.Refusal);
    std::vector<std::size_t> resized = layout.AncestorsOf(chunk);
    // The container itself grows only when the chunk goes into it; for a sibling, the containers
    // around both are enough.
    if (place == TInsertPlace::Into)
        resized.insert(resized.begin(), chunk);
    if (auto refusal = builder.ResizeAll(resized))
        return Refused(*refusal);
    // A container whose children are not listed lists no new child either.
    if (!(place == TInsertPlace::Into && target.Skip()))
        builder.ExpectInsertedId(source.ID);
    const char* where = place == TInsertPlace::Before  ? "before"
                        : place == TInsertPlace::After ? "after"
                                                       : "into";
    TStructurePlan plan = builder.Finish(at);
    // The title has to wait until here, because the ID of a chunk taken from a file is known only
    // after its header was read. Finish always returns an edit, so it can be dereferenced.
    plan.Edit->Title = Format("Insert Chunk [%s] %s %s", {IdUtf8(source.ID), where, ChunkText(target)});
    return plan;
}

namespace {

// The container's last child when that child is odd and lacks its pad byte at the container's end, as
// the .sf3 converter leaves smpl at the end of LIST sdta. A pad byte after the container would leave the
// child's missing, and readers that go by the container's size stumble over it.
std::optional<std::size_t> LastChildWithoutPad(const TLayout& layout, std::size_t container) {
    const TChunkList& chunks = layout.Chunks();
    const std::size_t end = layout.SubtreeEnd(container);
    std::optional<std::size_t> last;
    // Deeper descendants are passed over; the last record one level down wins.
    for (std::size_t index = container + 1; index < end; ++index)
        if (chunks[index].Level == chunks[container].Level + 1)
            last = index;
    // Both must end at the same byte. A container at 12 of size 17 and its child at 24 of size 5
    // both end at 37; a pad byte for the child makes the container 18, which is even and needs
    // none.
    if (!last || !layout.NeedsPad(chunks[*last]) || layout.HasPadByte(*last) ||
        TLayout::DataEnd(chunks[*last]) != TLayout::DataEnd(chunks[container]))
        return std::nullopt;
    return last;
}

} // namespace

// Adds one zero after the chunk's data. The chunk's own size does not count its pad byte and stays
// as it is; only the ancestors grow by one.
TStructurePlan PlanAddPadByte(const TChunkDocument& document, std::size_t chunk) {
    const TLayout layout(document);
    if (auto refusal = RefuseIndex(layout, chunk))
        return Refused(*refusal);
    const TRiffChunk& target = layout.Chunks()[chunk];
    if (!layout.Padding())
        return Refused("Odd Chunk Padding is off: no chunk takes a pad byte");
    if (!layout.NeedsPad(target))
        return Refused(ChunkText(target) + " has an even size: it takes no pad byte");
    if (layout.HasPadByte(chunk))
        return Refused(ChunkText(target) + " has its pad byte");
    // The pad byte goes where the size says the data end, so a size that cannot be relied on would
    // put it in the wrong place.
    if (auto unsound = layout.UnsoundSize(chunk))
        return Refused(*unsound);
    if (auto last = LastChildWithoutPad(layout, chunk))
        return Refused(Format("%s ends with %s, which lacks its pad byte: add that one, and the size of %s "
                              "becomes even",
                              {ChunkText(target), ChunkText(layout.Chunks()[*last]), ChunkText(target)}));
    const std::uint64_t at = TLayout::DataEnd(target);
    if (auto samples = AltersSamples(layout, at, at))
        return Refused(*samples);
    TEditBuilder builder(layout, TStructureEditKind::AddPad, "Add Pad Byte to " + ChunkText(target));
    builder.Cut(at, at);
    builder.InsertBytes({0});
    if (auto refusal = builder.ResizeAll(layout.AncestorsOf(chunk)))
        return Refused(*refusal);
    return builder.Finish(target.Offset);
}

// Answers false for an index outside the list. True does not promise that PlanAddPadByte will
// agree, since that also checks the size, the last child and the samples.
bool LacksPadByte(const TChunkDocument& document, std::size_t chunk) {
    const TLayout layout(document);
    return chunk < layout.Chunks().size() && layout.NeedsPad(layout.Chunks()[chunk]) &&
           !layout.HasPadByte(chunk);
}

namespace {

// Why the bytes after the main form are not cut: they are samples of Chunk, which the lenient reading
// read on past its size to the end of the file.
std::string SamplesAfterFormText(const TLayout& layout, std::size_t chunk) {
    const TChunkList& chunks = layout.Chunks();
    const TRiffChunk& form = chunks[0];
    // Held to the file's size, so the count of lost bytes below cannot wrap when the form claims
    // more than the file holds.
    const std::uint64_t formEnd =
        std::min(layout.FileSize(), form.Offset + HEADER_BYTES + chunks.LongSize(form));
    return Format(
        "the bytes after %s are samples of %s: cutting them would delete %u bytes of samples; Mend "
        "Sizes grows %s over them",
        {ChunkText(form), ChunkText(chunks[chunk]), layout.FileSize() - formEnd, ChunkText(chunks[chunk])});
}

} // namespace

// Keeps everything up to the end of the last usable top-level chunk, its pad byte included, and
// removes the rest. Nothing is resized, since the cut lies outside every top-level chunk that is
// kept.
TStructurePlan PlanCutTrailingBytes(const TChunkDocument& document) {
    const TLayout layout(document);
    if (layout.FileSize() == 0 || !layout.Reader().ScannedFile())
        return Refused("the file could not be read");
    const TChunkList& chunks = layout.Chunks();
    std::optional<std::size_t> last;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        // One chunk read on past its size is enough to refuse, wherever it stands in the list,
        // because the bytes after the form are then its data.
        if (chunks[index].SizeSource() == TSizeSource::Continued)
            return Refused(SamplesAfterFormText(layout, index));
        // Later matches replace earlier ones. A top-level record with an unsound size is no place
        // to cut after, as its end is not known.
        if (chunks[index].Level == 0 && chunks[index].IsValid() && !layout.UnsoundSize(index))
            last = index;
    }
    if (!last)
        return Refused("the file holds no chunk to keep");
    const std::uint64_t end = layout.EndOf(*last);
    if (end >= layout.FileSize())
        return Refused("no bytes follow the last chunk");
    if (auto samples = AltersSamples(layout, end, layout.FileSize()))
        return Refused(*samples);
    TEditBuilder builder(layout, TStructureEditKind::CutTrailing,
                         Format("Cut Trailing Bytes after %s", {ChunkText(chunks[*last])}));
    builder.Cut(end, layout.FileSize());
    return builder.Finish(chunks[*last].Offset);
}

// Describes a plain copy of the chunk's bytes out of the document, for use without an edit. With
// the header it also includes the pad byte; without it, the data alone.
TSplicePlan ChunkBytesPlan(const TChunkDocument& document, std::size_t chunk, bool withHeader) {
    const TLayout layout(document);
    const TRiffChunk& target = layout.Chunks().at(chunk);
    // Both ends are held inside the file. In a file of 100 bytes, a chunk at 90 of size 50 yields
    // its data from 98 to 100; if the header itself is cut short, start equals end and the copy is
    // empty.
    const std::uint64_t end =
        std::min(layout.FileSize(), withHeader ? layout.EndOf(chunk) : TLayout::DataEnd(target));
    const std::uint64_t start = std::min(end, withHeader ? target.Offset : target.Offset + HEADER_BYTES);
    TSplicePlan plan;
    plan.Copy(0, start, end - start);
    return plan;
}

// Scans the new version and walks both chunk lists side by side. Every old chunk outside the cut
// must come back in order, moved and resized as planned; chunks that start in the inserted bytes
// have no old counterpart.
bool ReadsAsPlanned(const TChunkDocument& document, const TStructureEdit& edit, const std::string& path) {
    const TRiffChunkReader& scanned = *document.ChunkReader;
    TRiffChunkReader reader(path, scanned.FDefFileName);
    // The definitions, byte order, padding and leniency of the first scan are taken over, so that
    // a difference in the lists comes from the bytes and not from the way of reading.
    reader.ShareDefinitions(scanned);
    reader.FBigEndian = scanned.ScannedBigEndian();
    reader.FOddPadding = scanned.FOddPadding;
    reader.FLenientSizes = scanned.FLenientSizes;
    try {
        reader.ScanFile(0);
    } catch (const std::exception&) {
        return false;
    }
    const TChunkList& old = scanned.FChunks;
    const std::uint64_t insertedEnd = edit.RemovedAt + edit.InsertedLength;
    // Maps an old offset to the new version. With [100, 120) removed and 8 bytes inserted, 200
    // becomes 188 and 90 stays 90.
    const auto moved = [&edit](std::uint64_t offset) {
        return offset < edit.RemovedEnd ? offset
                                        : offset - (edit.RemovedEnd - edit.RemovedAt) + edit.InsertedLength;
    };
    std::size_t next = 0;
    // Old chunks that start in the cut are expected to be gone. The cursor has to pass them before
    // each comparison, or the first chunk after the cut would be compared with a removed one.
    const auto skipRemoved = [&] {
        while (next < old.size() && old[next].Offset >= edit.RemovedAt && old[next].Offset < edit.RemovedEnd)
            ++next;
    };
    std::size_t resized = 0;
    // An edit that expects no ID counts as found from the start; otherwise a chunk with that ID
    // must begin exactly where the cut was.
    bool insertedFound = !edit.InsertedId;
    for (const TRiffChunk& chunk : reader.FChunks) {
        if (chunk.Offset >= edit.RemovedAt && chunk.Offset < insertedEnd) {
            if (chunk.Offset == edit.RemovedAt && edit.InsertedId)
                insertedFound = insertedFound || std::memcmp(chunk.ID, edit.InsertedId->data(), 4) == 0;
            continue;
        }
        skipRemoved();
        // The new version has a chunk more than the old list accounts for, for instance because
        // moved bytes now read as a chunk.
        if (next == old.size())
            return false;
        const TRiffChunk& was = old[next];
        std::uint64_t walkSize = was.WalkSize();
        std::uint64_t longSize = old.LongSize(was);
        TSizeSource source = was.SizeSource();
        // Relies on NewSizes being sorted by index, as Finish leaves them; entries of chunks
        // already passed are dropped.
        while (resized < edit.NewSizes.size() && edit.NewSizes[resized].first < next)
            ++resized;
        // A resized chunk is read by the field the edit wrote, even where it was read to the file's end.
        if (resized < edit.NewSizes.size() && edit.NewSizes[resized].first == next) {
            walkSize = longSize = edit.NewSizes[resized].second;
            source = source == TSizeSource::Ds64 ? TSizeSource::Ds64 : TSizeSource::Header;
        }
        if (chunk.Offset != moved(was.Offset) || std::memcmp(chunk.ID, was.ID, 4) != 0 ||
            chunk.WalkSize() != walkSize || reader.FChunks.LongSize(chunk) != longSize ||
            chunk.SizeSource() != source)
            return false;
        ++next;
    }
    // Removed chunks at the very end of the old list have no new chunk after them to trigger the
    // skip, so it is done once more. Old chunks still left over mean that something was lost.
    skipRemoved();
    return insertedFound && next == old.size();
}

// The end is that of the form's data, so a pad byte after the form counts among the bytes
// returned. Null when there is no top-level first chunk or its data reach the file's end.
std::optional<TByteSpan> BytesAfterMainForm(const TRiffChunkReader& reader) {
    const TChunkList& chunks = reader.FChunks;
    if (chunks.empty() || chunks[0].Level != 0)
        return std::nullopt;
    const TRiffChunk& form = chunks[0];
    const std::uint64_t end = form.Offset + HEADER_BYTES + chunks.LongSize(form);
    if (end >= reader.ScannedSize())
        return std::nullopt;
    return TByteSpan{end, reader.ScannedSize()};
}

// Explains one failure only: a pad byte inside the form shifts what follows it by one, which can
// change how those bytes are read as chunks. For other edits, or with nothing after the form,
// there is no reason to give.
std::optional<std::string> NotAsPlannedReason(const TChunkDocument& document, const TStructureEdit& edit,
                                              const std::string& cutCommand) {
    const std::optional<TByteSpan> after = BytesAfterMainForm(*document.ChunkReader);
    if (edit.Kind != TStructureEditKind::AddPad || !after)
        return std::nullopt;
    const std::uint64_t count = after->End - after->Begin;
    return Format(
        "the %s after the form (from offset %s) would move on by the pad byte and then read as "
        "other chunks than before, so the new version did not read back as planned; to add the "
        "pad byte, cut %s off first with %s, then add it",
        {ByteCountText(count), HexOffsetText(after->Begin), count == 1 ? "it" : "them", cutCommand});
}

// An empty output name replaces the document's own file; any other name gets a copy.
TSpliceResult WriteStructureEdit(const TChunkDocument& document, const TStructureEdit& edit,
                                 const std::string& outputFile, TSpliceOptions options) {
    // Both settings are put in whatever the caller passed, in a local copy of the options.
    // Expected is the identity recorded by the scan, on which all offsets in the plan rest.
    options.Expected = document.ChunkReader->ScannedFile();
    // Captures the document and the edit by reference, so the callback may be used only while this
    // call runs.
    options.Prove = [&document, &edit](const std::string& path) {
        return ReadsAsPlanned(document, edit, path);
    };
    return outputFile.empty() ? ReplaceBySplice(edit.Sources, edit.Splice, options)
                              : WriteSplicedCopy(edit.Sources, edit.Splice, outputFile, options);
}

// Either replaces a given chunk with the caller's ready-made bytes or appends them at the end of
// the first form. The bytes in the tail are inserted as they are, so header, size and any pad byte
// of the new chunk are the caller's to provide.
TStructurePlan PlanLastChunkOfForm(const TChunkDocument& document, std::optional<std::size_t> replaced,
                                   const TFormTail& tail) {
    const TLayout layout(document);
    if (layout.Chunks().empty() || layout.FileSize() == 0 || !layout.Reader().ScannedFile())
        return Refused("the file could not be read");
    const TRiffChunk& form = layout.Chunks()[0];
    // When appending, the form's data end is the insertion point and must be right. When
    // replacing, the form's size is checked later by Resize, which can accept one read to the
    // file's end.
    if (auto unsound = layout.UnsoundSize(0); unsound && !replaced)
        return Refused(*unsound);
    TEditBuilder builder(layout, TStructureEditKind::ReplaceData, tail.Title);
    std::size_t around = 0;
    if (replaced) {
        const TRiffChunk& old = layout.Chunks()[*replaced];
        // As a deletion takes it: a cut index goes to the end of the file, and the sizes read to there
        // are given what is left before it.
        const bool cutIndex =
            IsCutIndex(old, layout.FileSize()) && TLayout::DataEnd(old) == layout.FileSize();
        if (auto unsound = layout.UnsoundSize(*replaced); unsound && !cutIndex)
            return Refused(*unsound);
        builder.Cut(old.Offset, layout.EndOf(*replaced));
        if (cutIndex)
            builder.TakeSizesReadToTheFileEnd();
        around = *replaced;
    } else {
        builder.Cut(TLayout::DataEnd(form), TLayout::DataEnd(form));
    }
    const bool pad = tail.PaddedList && !replaced;
    // The zero comes before the new chunk, and the list is grown over it below, so it ends up as
    // the list's last byte.
    if (pad)
        builder.InsertBytes({0});
    builder.InsertBytes(tail.Chunk);
    for (const TByteReplacement& patch : tail.Patches)
        builder.Patch(patch);
    // Given outright because the list takes in only the one byte, while Delta() also counts the
    // new chunk. A list of 17 becomes 18.
    if (pad)
        if (auto refusal = builder.Resize(*tail.PaddedList, layout.Chunks()[*tail.PaddedList].WalkSize() + 1))
            return Refused(*refusal);
    // When appending, only the form grows by the full delta. The padded list is left out, since it
    // already has its new size and a second patch of the same field would clash.
    std::vector<std::size_t> resized = replaced ? layout.AncestorsOf(around) : std::vector<std::size_t>{0};
    if (auto refusal = builder.ResizeAll(resized))
        return Refused(*refusal);
    // After a pad byte the new chunk is no longer where the inserted bytes start: the caller proves it.
    char id[4];
    // Reads the ID from the first four inserted bytes, so the tail's chunk must hold at least its
    // header.
    std::memcpy(id, tail.Chunk.data(), 4);
    if (!pad)
        builder.ExpectInsertedId(id);
    return builder.Finish(replaced ? layout.Chunks()[*replaced].Offset : TLayout::DataEnd(form));
}
