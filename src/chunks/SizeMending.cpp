#include "SizeMending.h"

#include "IndexChunks.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "KsText.h"
#include "PayloadSpans.h"
#include "SampleCounts.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

bool IsDs64Form(const TRiffChunk& chunk) {
    return chunk.IsContainer() && IsDs64FormId(chunk.ID);
}

// Whether the scan read the chunk with a size other than the one its header (or ds64) gives.
bool ReadWithAnotherSize(const TRiffChunk& chunk) {
    return chunk.SizeSource() != TSizeSource::Header && chunk.SizeSource() != TSizeSource::Ds64;
}

// Per chunk: whether it lies (or its top-level chunk lies) after the main form (the first top-level chunk,
// when a container), where bytes are trailing data, except in further forms of its ID (an AVI's RIFF AVIX).
std::vector<bool> Trailing(const TChunkList& chunks) {
    std::vector<bool> trailing(chunks.size(), false);
    const TRiffChunk* mainForm = nullptr;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TRiffChunk& chunk = chunks[index];
        if (chunk.Level != 0)
            trailing[index] = index > 0 && trailing[index - 1];
        else if (!mainForm && chunk.IsContainer() && index == 0)
            mainForm = &chunk;
        else if (mainForm)
            trailing[index] = !(chunk.IsContainer() && std::memcmp(chunk.ID, mainForm->ID, 4) == 0);
    }
    return trailing;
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

// The mend the repair reading calls for, or nothing; Refusal says why a called-for mend cannot be made.
std::optional<TSizeMend> MendOf(const TRiffChunk& chunk, std::size_t index, const TDs64* ds64,
                                std::string& refusal) {
    TSizeField field{chunk.Offset + 4, HEADER_SIZE_WIDTH, chunk.Size};
    bool ignoredField = false;
    if (ds64 && chunk.Size == PLACEHOLDER_SIZE)
        if (const auto ds64Field = Ds64FieldOf(*ds64, chunk)) {
            field = *ds64Field;
            ignoredField = ds64->Status != TDs64Status::Valid;
        }
    const std::uint64_t readSize = chunk.WalkSize();
    // A scan that ignored the ds64 read this chunk to its parent's end as a placeholder. That is where
    // the chunk ends only if its ds64 size runs past there too; a size that fits may well be right, and
    // the chunk then ends before what the scan took for its parent's end.
    if (ignoredField && field.Value <= readSize)
        return std::nullopt;
    if (field.Value == readSize)
        return std::nullopt;
    TSizeMend mend;
    mend.ChunkIndex = index;
    mend.ChunkOffset = chunk.Offset;
    std::memcpy(mend.ID, chunk.ID, 4);
    mend.OldSize = field.Value;
    mend.NewSize = readSize;
    mend.FieldOffset = field.Offset;
    mend.FieldWidth = field.Width;
    // Only sizes that wrapped are what --to-rf64 turns into ds64 fields: a file cut short is mended first.
    if (field.Width == HEADER_SIZE_WIDTH && readSize > LARGEST_HEADER_SIZE)
        refusal = Format(chunk.SizeSource() == TSizeSource::Wrapped
                             ? "a 32-bit size cannot hold %u; chunkwell-edit --to-rf64 converts it"
                             : "a 32-bit size cannot hold %u",
                         {readSize});
    return mend;
}

// Per chunk: the index chunk inside it that the file cuts short, SIZE_MAX for none. A container mended to
// the end of the file would end inside that index, and ffmpeg then reads the entries after the last
// frame as chunks of samples, which it does not while the container's size runs past the file.
std::vector<std::size_t> CutIndexesInside(const TChunkList& chunks, std::uint64_t fileSize) {
    std::vector<std::size_t> inside(chunks.size(), SIZE_MAX);
    std::vector<std::size_t> open;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TRiffChunk& chunk = chunks[index];
        while (!open.empty() && chunks[open.back()].Level >= chunk.Level)
            open.pop_back();
        // The containers further out were marked with the first cut index met inside them.
        if (IsCutIndex(chunk, fileSize))
            for (auto container = open.rbegin(); container != open.rend() && inside[*container] == SIZE_MAX;
                 ++container)
                inside[*container] = index;
        if (chunk.IsContainer())
            open.push_back(index);
    }
    return inside;
}

bool IsDs64Fault(TProblemKind kind) {
    return kind == TProblemKind::Ds64RiffSize || kind == TProblemKind::Ds64DataSize;
}

std::vector<std::uint8_t> EncodeSize(std::uint64_t value, std::uint8_t width, bool bigEndian) {
    std::vector<std::uint8_t> bytes(width);
    EncodeUnsigned(value, width, bigEndian, bytes.data());
    return bytes;
}

// Reads the file again with a set of mends laid over it and judges the reading against the lenient one.
class TMendProof {
public:
    explicit TMendProof(const TRiffChunkReader& lenient) : FLenient(lenient) {}

    // Empty when the mends pass together; else why not.
    std::string Check(const std::vector<const TSizeMend*>& mends) {
        TRiffChunkReader exact(FLenient.FFileName, FLenient.FDefFileName);
        exact.ShareDefinitions(FLenient);
        exact.FBigEndian = FLenient.FBigEndian;
        exact.FOddPadding = FLenient.FOddPadding;
        exact.FExactSizes = true;
        auto patches = std::make_shared<TBytePatches>();
        std::unordered_set<std::uint64_t> mended;
        for (const TSizeMend* mend : mends) {
            patches->push_back({mend->FieldOffset, EncodeSizeMend(*mend, FLenient.FBigEndian)});
            if (mend->Target == TMendTarget::Size)
                mended.insert(mend->ChunkOffset);
        }
        exact.FPatches = patches;
        // The pad bytes a file lacks are no fault of the mends, but a mended chunk must be padded.
        for (const TRiffChunk& chunk : FLenient.FChunks)
            if (chunk.Unpadded() && mended.count(chunk.Offset) == 0)
                exact.FUnpaddedAt.push_back(chunk.Offset);
        exact.ScanFile(0);
        if (exact.FFileSize != FLenient.FFileSize)
            return "the file has changed since it was scanned";
        const std::vector<bool> expected = ExpectedChunks(mended);
        const TChunkList& read = exact.FChunks;
        // Both lists rise in offset: one pass matches them.
        auto next = read.begin();
        for (std::size_t index = 0; index < FLenient.FChunks.size(); ++index) {
            if (!expected[index])
                continue;
            const TRiffChunk& chunk = FLenient.FChunks[index];
            while (next != read.end() && next->Offset < chunk.Offset)
                ++next;
            const TRiffChunk* found = next != read.end() && next->Offset == chunk.Offset ? &*next : nullptr;
            if (!found || found->Level != chunk.Level || std::memcmp(found->ID, chunk.ID, 4) != 0)
                return "a strict reading after it would not list " + ChunkText(chunk);
            if (found->WalkSize() != chunk.WalkSize())
                return Format("a strict reading after it would read %s with %u bytes, not %u",
                              {ChunkText(chunk), found->WalkSize(), chunk.WalkSize()});
        }
        for (const TSizeMend* mend : mends)
            if (std::string fault = mend->Target == TMendTarget::SampleCount
                                        ? CheckCount(*mend, exact, expected)
                                        : CheckField(*mend, read, expected);
                !fault.empty())
                return fault;
        if (const std::string cut = CheckInsideParents(read, expected, FLenient.FChunks); !cut.empty())
            return cut;
        // The sizes a ds64 chunk holds are judged against the file by the problem check alone.
        const bool writesDs64 = std::any_of(mends.begin(), mends.end(), [](const TSizeMend* mend) {
            return mend->FieldWidth == DS64_SIZE_WIDTH;
        });
        if (!writesDs64)
            return {};
        for (const TChunkProblem& problem : FindChunkProblems(exact)) {
            if (!IsSizeFault(problem.Kind) || !problem.Chunk)
                continue;
            const TRiffChunk& at = read[*problem.Chunk];
            const bool ownFault =
                IsDs64Fault(problem.Kind) ? WritesAt(mends, problem.Offset) : mended.count(at.Offset) != 0;
            const bool cutByMend =
                problem.Kind == TProblemKind::PastParent || problem.Kind == TProblemKind::PastFile;
            if (ownFault || (cutByMend && IsExpected(at.Offset, expected)))
                return Format("after it the file would still have this fault at 0x%.8x: ", {problem.Offset}) +
                       ProblemText(problem);
        }
        return {};
    }

private:
    // Per chunk of the lenient reading: whether an exact reading after the mends should list it as the
    // lenient one did. A chunk read with a size its header will not hold throws off the walk of its
    // level from there on, and of everything inside it; the levels above go on by their own sizes.
    std::vector<bool> ExpectedChunks(const std::unordered_set<std::uint64_t>& mended) const {
        const TChunkList& chunks = FLenient.FChunks;
        std::vector<bool> expected(chunks.size(), false);
        // The levels of chunks read with a size their header will not hold, whose own children are
        // still read by their own sizes; their next siblings are where the walk goes astray.
        std::vector<std::int32_t> astrayAfter;
        std::int32_t lostFrom = INT32_MAX;
        for (std::size_t index = 0; index < chunks.size(); ++index) {
            const TRiffChunk& chunk = chunks[index];
            if (chunk.Level < lostFrom)
                lostFrom = INT32_MAX;
            if (lostFrom != INT32_MAX)
                continue;
            while (!astrayAfter.empty() && astrayAfter.back() > chunk.Level)
                astrayAfter.pop_back();
            if (!astrayAfter.empty() && astrayAfter.back() == chunk.Level) {
                astrayAfter.pop_back();
                lostFrom = chunk.Level;
                continue;
            }
            if (ReadWithAnotherSize(chunk) && mended.count(chunk.Offset) == 0)
                astrayAfter.push_back(chunk.Level);
            else
                expected[index] = true;
        }
        return expected;
    }

    // Every chunk the exact reading shares with the lenient one must lie inside the chunk around it and
    // the file, as the lenient reading read it: else a mend would cut it or let it swallow its parent's
    // sibling. Both lists rise in offset.
    std::string CheckInsideParents(const TChunkList& read, const std::vector<bool>& expected,
                                   const TChunkList& lenient) const {
        struct TOpen {
            std::int32_t Level;
            std::uint64_t End;
        };
        std::vector<TOpen> open;
        auto next = lenient.begin();
        for (const TRiffChunk& chunk : read) {
            while (!open.empty() && open.back().Level >= chunk.Level)
                open.pop_back();
            const std::uint64_t end = chunk.Offset + 8 + chunk.WalkSize();
            const std::uint64_t room = open.empty() ? FLenient.FFileSize : open.back().End;
            while (next != lenient.end() && next->Offset < chunk.Offset)
                ++next;
            const bool shared = next != lenient.end() && next->Offset == chunk.Offset &&
                                expected[static_cast<std::size_t>(next - lenient.begin())];
            if (shared && end > room)
                return "after it " + ChunkText(chunk) + " would run past the chunk around it or the file";
            if (chunk.IsContainer() && !chunk.Skip())
                open.push_back({chunk.Level, std::min(end, room)});
        }
        return {};
    }

    bool IsExpected(std::uint64_t offset, const std::vector<bool>& expected) const {
        const TRiffChunk* chunk = Find(FLenient.FChunks, offset);
        return chunk && expected[static_cast<std::size_t>(chunk - FLenient.FChunks.data())];
    }

    // The field must lie in the size of the mended chunk's header, or in the ds64 chunk of its form.
    std::string CheckField(const TSizeMend& mend, const TChunkList& read,
                           const std::vector<bool>& expected) const {
        const TRiffChunk* chunk = Find(read, mend.ChunkOffset);
        if (!chunk || !IsExpected(mend.ChunkOffset, expected))
            return Format("its chunk at 0x%.8x would not be read where it is", {mend.ChunkOffset});
        if (mend.FieldWidth == HEADER_SIZE_WIDTH) {
            if (mend.FieldOffset != chunk->Offset + 4)
                return Format("its field at 0x%.8x is not the size of its chunk's header",
                              {mend.FieldOffset});
            return {};
        }
        const TRiffChunk* ds64 = Ds64ChunkAround(read, *chunk);
        if (!ds64 || !IsExpected(ds64->Offset, expected) || mend.FieldOffset < ds64->Offset + 8 ||
            mend.FieldOffset + mend.FieldWidth > ds64->Offset + 8 + ds64->WalkSize())
            return Format("its field at 0x%.8x lies in no ds64 chunk of its form", {mend.FieldOffset});
        return {};
    }

    // The count must be that of a fact or ds64 chunk read where the lenient scan read it, and hold, read
    // back, the frames its data chunk holds as the mended bytes read.
    std::string CheckCount(const TSizeMend& mend, const TRiffChunkReader& exact,
                           const std::vector<bool>& expected) const {
        TBinaryFile file;
        if (!OpenBinaryFile(exact.FFileName, file, FILE_MODE_READ))
            return "the file cannot be read again";
        file.FPatches = exact.FPatches;
        const std::vector<TSampleCount> counts =
            FindSampleCounts(exact.FChunks, file, exact.FBigEndian, exact.FFileSize);
        const auto count = std::find_if(counts.begin(), counts.end(), [&](const TSampleCount& c) {
            return c.FieldOffset == mend.FieldOffset && c.Width == mend.FieldWidth;
        });
        if (count == counts.end() || exact.FChunks[count->Chunk].Offset != mend.ChunkOffset ||
            !IsExpected(mend.ChunkOffset, expected))
            return Format("its field at 0x%.8x is no sample count of a chunk read where it is",
                          {mend.FieldOffset});
        const TRiffChunk& data = exact.FChunks[count->Data];
        const std::uint64_t frames = FramesOf(*count, data.WalkSize());
        if (!IsExpected(data.Offset, expected) || count->Value != frames || frames != mend.NewSize)
            return Format("a strict reading after it would count %u frames in %s, not %u",
                          {frames, ChunkText(data), count->Value});
        return {};
    }

    static bool WritesAt(const std::vector<const TSizeMend*>& mends, std::uint64_t fieldOffset) {
        return std::any_of(mends.begin(), mends.end(),
                           [&](const TSizeMend* mend) { return mend->FieldOffset == fieldOffset; });
    }

    // The ds64 chunk, first child of the top-level form that holds Chunk (or is it).
    static const TRiffChunk* Ds64ChunkAround(const TChunkList& read, const TRiffChunk& chunk) {
        std::size_t index = static_cast<std::size_t>(&chunk - read.data());
        while (index > 0 && read[index].Level > 0)
            --index;
        if (index + 1 >= read.size() || read[index + 1].Level != 1 ||
            std::memcmp(read[index + 1].ID, "ds64", 4) != 0)
            return nullptr;
        return &read[index + 1];
    }

    // Chunks lie in pre-order, so their offsets rise.
    static const TRiffChunk* Find(const TChunkList& chunks, std::uint64_t offset) {
        const auto at = std::lower_bound(chunks.begin(), chunks.end(), offset,
                                         [](const TRiffChunk& c, std::uint64_t o) { return c.Offset < o; });
        return at != chunks.end() && at->Offset == offset ? &*at : nullptr;
    }

    const TRiffChunkReader& FLenient;
};

std::string PayloadText(const TPayloadSpan& span, const TRiffChunk& holder) {
    if (span.Claimed)
        return "the samples that the size of " + ChunkText(holder) + " gives it";
    if (holder.IsContainer() && !holder.Skip())
        return "the sub-type of " + ChunkText(holder);
    return (span.Samples ? "the samples or frames of " : "the data of ") + ChunkText(holder);
}

// Leaves out the candidates whose header (or ds64 field) reaches into a payload of the reading: a size
// written there would be a header written over data. When that payload is samples a chunk claims by its own
// size past a header found among them, the chunk's own mend, which would give those samples to that "header",
// goes too.
void RefusePayloadWrites(const TRiffChunkReader& reader, std::vector<TSizeMend>& candidates,
                         std::vector<TLeftOutMend>& leftOut) {
    std::vector<TPayloadWrite> writes;
    writes.reserve(candidates.size());
    // A header that reaches into a payload is no header (four bytes of a sub-type and a frame's ID read as
    // one): none of its bytes is a size to write.
    for (const TSizeMend& mend : candidates)
        writes.push_back(mend.FieldWidth == DS64_SIZE_WIDTH
                             ? TPayloadWrite{mend.FieldOffset, mend.FieldWidth, true}
                             : TPayloadWrite{mend.ChunkOffset, CHUNK_HEADER_BYTES, false});
    const std::vector<std::optional<TPayloadSpan>> hits =
        PayloadSpansWritten(reader.FChunks, reader.FFileSize, writes);
    // Per chunk whose claimed samples a field lies in: the chunk of the first such field.
    std::unordered_map<std::size_t, std::uint64_t> claimsHit;
    for (std::size_t i = 0; i < hits.size(); ++i)
        if (hits[i] && hits[i]->Claimed)
            claimsHit.emplace(hits[i]->Chunk, candidates[i].ChunkOffset);
    std::vector<TSizeMend> kept;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const TSizeMend& mend = candidates[i];
        if (const std::optional<TPayloadSpan>& hit = hits[i]) {
            const TRiffChunk& holder = reader.FChunks[hit->Chunk];
            const bool header = mend.FieldWidth == HEADER_SIZE_WIDTH;
            leftOut.push_back(
                {mend, Format("its %s at 0x%.8x overlaps %s: a size written there would "
                              "change them",
                              {header ? "header" : "field", header ? mend.ChunkOffset : mend.FieldOffset,
                               PayloadText(*hit, holder)})});
        } else if (const auto found = claimsHit.find(mend.ChunkIndex); found != claimsHit.end()) {
            leftOut.push_back(
                {mend, Format("the header at 0x%.8x, found inside the samples its size gives it, "
                              "may be samples: this size would hand them to it",
                              {found->second})});
        } else {
            kept.push_back(mend);
        }
    }
    candidates = std::move(kept);
}

// Which of Candidates pass: together when they can, else each alone and then as many together as pass.
void Prove(const TRiffChunkReader& reader, const std::vector<TSizeMend>& candidates, TMendPlan& plan) {
    TMendProof proof(reader);
    std::vector<const TSizeMend*> all;
    for (const TSizeMend& mend : candidates)
        all.push_back(&mend);
    const std::string together = all.empty() ? std::string() : proof.Check(all);
    std::vector<bool> passed(candidates.size(), together.empty());
    std::vector<std::string> reasons(candidates.size(), together);
    if (!together.empty() && candidates.size() <= MAX_MENDS_PROVEN_ONE_BY_ONE) {
        std::vector<const TSizeMend*> accepted;
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            reasons[i] = proof.Check({&candidates[i]});
            if (!reasons[i].empty())
                continue;
            accepted.push_back(&candidates[i]);
            reasons[i] = proof.Check(accepted);
            passed[i] = reasons[i].empty();
            if (!passed[i])
                accepted.pop_back();
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (passed[i])
            plan.Mends.push_back(candidates[i]);
        else
            plan.LeftOut.push_back({candidates[i], reasons[i]});
    }
}

const TSizeMend* FindSizeMend(const std::vector<TSizeMend>& mends, std::size_t chunkIndex) {
    const auto at = std::find_if(mends.begin(), mends.end(), [&](const TSizeMend& mend) {
        return mend.ChunkIndex == chunkIndex && mend.Target == TMendTarget::Size;
    });
    return at == mends.end() ? nullptr : &*at;
}

const TLeftOutMend* FindLeftOutSize(const std::vector<TLeftOutMend>& leftOut, std::size_t chunkIndex) {
    const auto at = std::find_if(leftOut.begin(), leftOut.end(), [&](const TLeftOutMend& entry) {
        return entry.Mend.ChunkIndex == chunkIndex && entry.Mend.Target == TMendTarget::Size;
    });
    return at == leftOut.end() ? nullptr : &*at;
}

// Adds to Plan, whose size mends are proven, the sample counts that follow the sizes of their data
// chunks: proven with those size mends, together when they pass so, else each alone with them (at most
// MAX_MENDS_PROVEN_ONE_BY_ONE of them; more are left out).
void PlanCountMends(const TRiffChunkReader& reader, TMendPlan& plan) {
    TBinaryFile file;
    if (!OpenBinaryFile(reader.FFileName, file, FILE_MODE_READ))
        return;
    file.FPatches = reader.FPatches;
    std::vector<TSizeMend> candidates;
    for (const TSampleCount& count :
         FindSampleCounts(reader.FChunks, file, reader.FBigEndian, reader.FFileSize)) {
        const TSizeMend* data = FindSizeMend(plan.Mends, count.Data);
        const TLeftOutMend* dataLeftOut = data ? nullptr : FindLeftOutSize(plan.LeftOut, count.Data);
        if (!data && !dataLeftOut)
            continue;
        const TSizeMend& dataMend = data ? *data : dataLeftOut->Mend;
        if (!CountFollows(count, dataMend.OldSize, dataMend.NewSize))
            continue;
        const TRiffChunk& chunk = reader.FChunks[count.Chunk];
        TSizeMend mend;
        mend.ChunkIndex = count.Chunk;
        mend.ChunkOffset = chunk.Offset;
        std::memcpy(mend.ID, chunk.ID, 4);
        mend.OldSize = count.Value;
        mend.NewSize = FramesOf(count, dataMend.NewSize);
        mend.FieldOffset = count.FieldOffset;
        mend.FieldWidth = count.Width;
        mend.Target = TMendTarget::SampleCount;
        if (data)
            candidates.push_back(mend);
        else
            plan.LeftOut.push_back({mend, "it counts the frames of " + ChunkText(reader.FChunks[count.Data]) +
                                              ", whose size is not mended"});
    }
    if (candidates.empty())
        return;
    TMendProof proof(reader);
    std::vector<const TSizeMend*> sizes;
    for (const TSizeMend& mend : plan.Mends)
        sizes.push_back(&mend);
    std::vector<const TSizeMend*> all = sizes;
    for (const TSizeMend& mend : candidates)
        all.push_back(&mend);
    const std::string together = proof.Check(all);
    const bool oneByOne = !together.empty() && candidates.size() <= MAX_MENDS_PROVEN_ONE_BY_ONE;
    std::vector<TSizeMend> passed;
    for (const TSizeMend& mend : candidates) {
        std::vector<const TSizeMend*> alone = sizes;
        alone.push_back(&mend);
        const std::string reason = oneByOne ? proof.Check(alone) : together;
        if (reason.empty())
            passed.push_back(mend);
        else
            plan.LeftOut.push_back({mend, reason});
    }
    plan.Mends.insert(plan.Mends.end(), passed.begin(), passed.end());
    std::stable_sort(plan.Mends.begin(), plan.Mends.end(),
                     [](const TSizeMend& a, const TSizeMend& b) { return a.ChunkIndex < b.ChunkIndex; });
}

} // namespace

const char* MendedFieldName(const TSizeMend& mend) {
    return mend.Target == TMendTarget::SampleCount ? "sample count" : "size";
}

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

TMendPlan PlanSizeMends(const TRiffChunkReader& reader) {
    const TChunkList& chunks = reader.FChunks;
    const std::vector<bool> trailing = Trailing(chunks);
    const std::vector<std::size_t> cutIndexes = CutIndexesInside(chunks, reader.FFileSize);
    TMendPlan plan;
    std::vector<TSizeMend> candidates;
    const TDs64* ds64 = nullptr;
    std::size_t nextTable = 0;
    for (std::size_t index = 0; index < chunks.size(); ++index) {
        const TRiffChunk& chunk = chunks[index];
        if (chunk.Level == 0)
            ds64 = FormDs64(chunk, reader.Ds64Tables(), nextTable);
        if (!chunk.IsValid() || !ReadWithAnotherSize(chunk))
            continue;
        std::string refusal;
        if (std::optional<TSizeMend> mend = MendOf(chunk, index, ds64, refusal)) {
            if (trailing[index])
                refusal = "it lies after the main form, where bytes are reported, never mended";
            else if (IsCutIndex(chunk, reader.FFileSize))
                refusal = "it is an index the file cuts short: players would trust the entries left; "
                          "delete it or rebuild it";
            else if (cutIndexes[index] != SIZE_MAX)
                refusal = "it holds " + ChunkText(chunks[cutIndexes[index]]) +
                          ", which the file cuts short: a size that ends inside it lets players read its "
                          "entries as samples; delete the index, which sets this size";
            if (refusal.empty())
                candidates.push_back(*mend);
            else
                plan.LeftOut.push_back({*mend, std::move(refusal)});
        }
    }
    RefusePayloadWrites(reader, candidates, plan.LeftOut);
    TMendPlan proven;
    Prove(reader, candidates, proven);
    plan.Mends = std::move(proven.Mends);
    plan.LeftOut.insert(plan.LeftOut.end(), proven.LeftOut.begin(), proven.LeftOut.end());
    PlanCountMends(reader, plan);
    std::sort(plan.LeftOut.begin(), plan.LeftOut.end(), [](const TLeftOutMend& a, const TLeftOutMend& b) {
        return a.Mend.ChunkIndex < b.Mend.ChunkIndex;
    });
    return plan;
}

std::vector<TSizeMend> ProposeSizeMends(const TRiffChunkReader& reader) {
    return PlanSizeMends(reader).Mends;
}

namespace {

// The entry of Entries (in the order of their chunks) that Problem's Expected value stands for: the
// mend of its chunk, or for a ds64 fault the mend of the ds64 field at its offset.
template <typename TEntry, typename TMendOf>
const TEntry* EntryFor(const std::vector<TEntry>& entries, const TChunkProblem& problem, TMendOf mendOf) {
    const bool count = IsSampleCountFault(problem.Kind);
    if (IsDs64Fault(problem.Kind) || count) {
        const auto at = std::find_if(entries.begin(), entries.end(), [&](const TEntry& entry) {
            return mendOf(entry).FieldOffset == problem.Offset &&
                   (mendOf(entry).Target == TMendTarget::SampleCount) == count;
        });
        return at == entries.end() ? nullptr : &*at;
    }
    if (!problem.Chunk)
        return nullptr;
    const auto at = std::lower_bound(
        entries.begin(), entries.end(), *problem.Chunk,
        [&](const TEntry& entry, std::size_t index) { return mendOf(entry).ChunkIndex < index; });
    return at != entries.end() && mendOf(*at).ChunkIndex == *problem.Chunk &&
                   mendOf(*at).Target == TMendTarget::Size
               ? &*at
               : nullptr;
}

} // namespace

const TSizeMend* MendFor(const TMendPlan& plan, const TChunkProblem& problem) {
    if (const TSizeMend* mend =
            EntryFor(plan.Mends, problem, [](const TSizeMend& m) -> const TSizeMend& { return m; }))
        return mend;
    const TLeftOutMend* leftOut = LeftOutFor(plan, problem);
    return leftOut ? &leftOut->Mend : nullptr;
}

const TLeftOutMend* LeftOutFor(const TMendPlan& plan, const TChunkProblem& problem) {
    return EntryFor(plan.LeftOut, problem, [](const TLeftOutMend& l) -> const TSizeMend& { return l.Mend; });
}

const std::string* NotMendedReason(const TMendPlan& plan, const TChunkProblem& problem) {
    if (!problem.Expected || !IsSizeFault(problem.Kind))
        return nullptr;
    const TLeftOutMend* leftOut = LeftOutFor(plan, problem);
    return leftOut ? &leftOut->Reason : nullptr;
}

std::string PlannedProblemText(const TChunkProblem& problem, const TMendPlan* plan) {
    return WithNotMendedNote(ProblemText(problem), problem, plan);
}

std::string WithNotMendedNote(std::string text, const TChunkProblem& problem, const TMendPlan* plan) {
    if (const std::string* reason = plan ? NotMendedReason(*plan, problem) : nullptr)
        text.append("; not mended: ").append(*reason);
    return text;
}

std::vector<std::uint8_t> EncodeSizeMend(const TSizeMend& mend, bool bigEndian) {
    return EncodeSize(mend.NewSize, mend.FieldWidth, bigEndian);
}

std::vector<std::uint8_t> EncodeOldSize(const TSizeMend& mend, bool bigEndian) {
    return EncodeSize(mend.OldSize, mend.FieldWidth, bigEndian);
}
