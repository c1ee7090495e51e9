#include "ChunkProblems.h"

#include "AviProblems.h"
#include "FormPlaceProblems.h"
#include "IndexChunks.h"
#include "KsBytes.h"
#include "KsText.h"
#include "NeedProblems.h"
#include "SampleCounts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::uint64_t FMT_FIELD_BYTES = 16;
constexpr std::uint64_t FMT_BYTE_RATE_AT = 8;
constexpr std::uint64_t FMT_BLOCK_ALIGN_AT = 12;
constexpr std::uint64_t DS64_TABLE_LENGTH_AT = 32; // from the ds64 chunk's header
constexpr std::uint32_t INDEX_ENTRY_BYTES = 16;
// The first child of a movi list lies after the list's type, four bytes after its position.
constexpr std::uint64_t MOVI_TYPE_BYTES = 4;

// The bytes as an ID: unprintable ones as '_', as the scanner shows them; missing ones stay zero.
void CopyCleanId(char (&id)[4], const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < 4; ++i)
        id[i] = i >= count ? '\0' : IsPrintableIdByte(bytes[i]) ? static_cast<char>(bytes[i]) : '_';
}

// Where a chunk of the given size ends, without wrapping.
std::uint64_t EndOf(std::uint64_t offset, std::uint64_t size) {
    const std::uint64_t dataStart = offset + CHUNK_HEADER_BYTES;
    return size > UINT64_MAX - dataStart ? UINT64_MAX : dataStart + size;
}

// The data bytes a chunk at Offset can have before Limit.
std::uint64_t RoomBefore(std::uint64_t offset, std::uint64_t limit) {
    return limit > offset + CHUNK_HEADER_BYTES ? limit - offset - CHUNK_HEADER_BYTES : 0;
}

// Tags whose block align is channels times bytes per sample, and byte rate sample rate times that.
bool IsPcmLike(std::uint32_t tag) {
    return tag == 1 || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE;
}

// A level of the walk: the file, or a container whose children are listed.
struct TFrame {
    std::optional<std::uint32_t> Chunk; // none for the file
    std::int32_t Level = -1;
    std::uint64_t Limit = 0; // where its children have to end: its end as walked, or the file's
    std::uint64_t Next = 0;  // where the walk looked for the next child
    bool JudgePad = false;   // the container's own pad byte is judged when its children are done
    std::uint64_t PadSize = 0;
    bool Wave = false;             // a WAVE form: its fmt and data chunks are judged
    std::uint32_t SampleFrame = 0; // the block align of its last fmt chunk, when of a PCM-like tag
    std::optional<std::uint32_t> Movi;
    bool Ds64Form = false; // a top-level RF64/BW64 form
    std::optional<TDs64> Ds64;
    std::uint32_t Ds64Chunk = 0;
    bool DataMet = false;
};

class TProblemFinder {
public:
    TProblemFinder(const TRiffChunkReader& reader, TBinaryFile& file)
        : FChunks(reader.FChunks), FFile(file), FFileSize(reader.FFileSize), FBigEndian(reader.FBigEndian),
          FPadding(reader.FOddPadding), FReadsSizes(reader.FLenientSizes || reader.FExactSizes) {}

    std::vector<TChunkProblem> Run();

private:
    void FindMainForm();
    void Visit(std::uint32_t index);
    void Finish();
    // Judges the chunk's size against its parent; returns the size it means when that fits there.
    std::optional<std::uint64_t> CheckSize(std::uint32_t index, const TFrame& parent);
    void CheckFormSize(std::uint32_t index);
    void CheckPad(std::uint32_t index, std::uint64_t size, std::uint64_t limit);
    void CheckGap(const TFrame& frame);
    void CheckFmt(std::uint32_t index, TFrame& parent);
    void CheckDs64(std::uint32_t index, TFrame& form);
    void CheckDs64DataSize(std::uint32_t index, TFrame& form);
    void CheckIndex(std::uint32_t index, const TFrame& parent);
    [[nodiscard]] std::uint64_t NextAfter(const TRiffChunk& chunk) const;
    std::uint32_t ReadAt(std::uint64_t offset, std::uint32_t count, std::uint8_t* bytes);
    TChunkProblem& Add(TProblemKind kind, std::optional<std::uint32_t> chunk, std::uint64_t offset,
                       std::uint64_t found, std::optional<std::uint64_t> expected = std::nullopt);

    const TChunkList& FChunks;
    TBinaryFile& FFile;
    const std::uint64_t FFileSize;
    const bool FBigEndian;
    const bool FPadding;
    const bool FReadsSizes; // the scan weighed sizes against the bytes (lenient or exact reading)
    std::optional<std::uint32_t> FMainForm;
    bool FFormSeries = false; // more top-level forms of the main form's ID follow it
    std::vector<TFrame> FFrames;
    std::vector<TChunkProblem> FProblems;
};

std::vector<TChunkProblem> TProblemFinder::Run() {
    FindMainForm();
    TFrame file;
    file.Limit = FFileSize;
    FFrames.push_back(std::move(file));
    for (std::size_t i = 0; i < FChunks.size(); ++i) {
        while (FFrames.size() > 1 && FFrames.back().Level >= FChunks[i].Level)
            Finish();
        Visit(static_cast<std::uint32_t>(i));
    }
    while (FFrames.size() > 1)
        Finish();
    CheckGap(FFrames.back());
    if (FReadsSizes)
        AddSampleCountProblems(FChunks, FFile, FBigEndian, FFileSize, FProblems);
    // The walk meets nearly all problems in file order; a few (a container's pad byte, judged after its
    // children, a ds64 dataSize judged at the data chunk, the sample counts that follow it) come later.
    const auto byOffset = [](const TChunkProblem& a, const TChunkProblem& b) { return a.Offset < b.Offset; };
    if (!std::is_sorted(FProblems.begin(), FProblems.end(), byOffset))
        std::stable_sort(FProblems.begin(), FProblems.end(), byOffset);
    return std::move(FProblems);
}

void TProblemFinder::FindMainForm() {
    const auto first =
        std::find_if(FChunks.begin(), FChunks.end(), [](const TRiffChunk& c) { return c.Level == 0; });
    if (first == FChunks.end() || !first->IsContainer())
        return;
    FMainForm = static_cast<std::uint32_t>(first - FChunks.begin());
    FFormSeries = std::any_of(first + 1, FChunks.end(), [&](const TRiffChunk& c) {
        return c.Level == 0 && c.IsContainer() && HasId(c.ID, first->ID);
    });
}

void TProblemFinder::Visit(std::uint32_t index) {
    const TRiffChunk& chunk = FChunks[index];
    TFrame& parent = FFrames.back();
    // The strict report stays that of the earlier release. A container is told by its printable ID, so
    // an invalid one has a damaged sub-type instead.
    if (FReadsSizes && !chunk.IsValid() && !chunk.IsContainer())
        Add(TProblemKind::DamagedId, index, chunk.Offset, 0);
    const std::optional<std::uint64_t> size = CheckSize(index, parent);
    if (!parent.Chunk && FMainForm && index != *FMainForm &&
        !(FFormSeries && chunk.IsContainer() && HasId(chunk.ID, FChunks[*FMainForm].ID)))
        Add(TProblemKind::TrailingChunk, index, chunk.Offset, FChunks.LongSize(chunk));
    if (parent.Wave && HasId(chunk.ID, "fmt "))
        CheckFmt(index, parent);
    if (parent.Wave && HasId(chunk.ID, "data") && size && parent.SampleFrame != 0 &&
        *size % parent.SampleFrame != 0)
        Add(TProblemKind::DataPartialBlock, index, chunk.Offset, *size).Reference = parent.SampleFrame;
    if (parent.Ds64Form && index == *parent.Chunk + 1 && HasId(chunk.ID, "ds64"))
        CheckDs64(index, parent);
    if (parent.Ds64 && !parent.DataMet && HasId(chunk.ID, "data"))
        CheckDs64DataSize(index, parent);
    if (parent.Movi && HasId(chunk.ID, "idx1"))
        CheckIndex(index, parent);

    const bool listsChildren = chunk.IsContainer() && !chunk.Skip();
    if (size && !listsChildren)
        CheckPad(index, *size, parent.Limit);
    parent.Next = NextAfter(chunk);
    if (chunk.IsContainer() && HasId(chunk.ID, "LIST") && HasId(chunk.SubID, "movi"))
        parent.Movi = index;
    if (!listsChildren)
        return;

    TFrame frame;
    frame.Chunk = index;
    frame.Level = chunk.Level;
    frame.Limit = std::min(EndOf(chunk.Offset, chunk.WalkSize()), FFileSize);
    frame.Next = chunk.Offset + CHUNK_HEADER_BYTES + 4;
    frame.JudgePad = size.has_value();
    frame.PadSize = size.value_or(0);
    frame.Wave = HasId(chunk.SubID, "WAVE");
    frame.Ds64Form = chunk.Level == 0 && IsDs64FormId(chunk.ID);
    if (frame.Ds64Form && (index + 1 >= FChunks.size() || FChunks[index + 1].Level <= chunk.Level ||
                           !HasId(FChunks[index + 1].ID, "ds64")))
        Add(TProblemKind::Ds64Missing, index, chunk.Offset, 0);
    FFrames.push_back(std::move(frame));
}

void TProblemFinder::Finish() {
    const TFrame frame = std::move(FFrames.back());
    FFrames.pop_back();
    CheckGap(frame);
    if (frame.Ds64 && !frame.DataMet && frame.Ds64->DataSize > FFileSize)
        Add(TProblemKind::Ds64DataSize, frame.Ds64Chunk, frame.Ds64->Offset + DS64_DATA_SIZE_AT,
            frame.Ds64->DataSize);
    if (frame.JudgePad)
        CheckPad(*frame.Chunk, frame.PadSize, FFrames.back().Limit);
}

std::optional<std::uint64_t> TProblemFinder::CheckSize(std::uint32_t index, const TFrame& parent) {
    const TRiffChunk& chunk = FChunks[index];
    if (index == FMainForm && !FFormSeries) {
        // Its size is judged against the file alone, and a pad byte after it would lie outside the file.
        CheckFormSize(index);
        return std::nullopt;
    }
    const std::uint64_t room = RoomBefore(chunk.Offset, parent.Limit);
    std::uint64_t size = FChunks.LongSize(chunk);
    if (parent.Ds64 && chunk.Size == PLACEHOLDER_SIZE) {
        // The size the ds64 chunk gives, whether or not the scan took it. Its faults are told at the ds64
        // chunk, and the data chunk's at its dataSize.
        if (const std::optional<std::uint64_t> meant = parent.Ds64->SizeFor(chunk.ID)) {
            if (*meant > room && (HasId(chunk.ID, "data") || *meant > FFileSize))
                return std::nullopt;
            size = *meant;
        }
    } else if (chunk.SizeSource() == TSizeSource::Placeholder) {
        Add(TProblemKind::PlaceholderSize, index, chunk.Offset, chunk.Size, chunk.WalkSize());
        return std::nullopt;
    } else if (chunk.SizeSource() == TSizeSource::NextChunk) {
        Add(TProblemKind::SizeMissesNext, index, chunk.Offset, chunk.Size, chunk.WalkSize());
        return std::nullopt;
    } else if (chunk.SizeSource() == TSizeSource::Children) {
        Add(TProblemKind::ContainerTooShort, index, chunk.Offset, chunk.Size, chunk.WalkSize());
        return std::nullopt;
    } else if (chunk.SizeSource() == TSizeSource::Continued) {
        Add(TProblemKind::SamplesPastSize, index, chunk.Offset, chunk.WalkSize() - size, chunk.WalkSize());
        return std::nullopt;
    } else if (chunk.SizeSource() == TSizeSource::Wrapped) {
        Add(TProblemKind::SizeWrapped, index, chunk.Offset, chunk.Size, chunk.WalkSize());
        return std::nullopt;
    } else if (IsCutIndex(chunk, FFileSize)) {
        Add(TProblemKind::IndexCutShort, index, chunk.Offset, chunk.Size).Reference = chunk.WalkSize();
        return std::nullopt;
    }
    if (size > room) {
        const TProblemKind kind =
            parent.Limit == FFileSize ? TProblemKind::PastFile : TProblemKind::PastParent;
        Add(kind, index, chunk.Offset, size, room);
        return std::nullopt;
    }
    return size;
}

void TProblemFinder::CheckFormSize(std::uint32_t index) {
    const TRiffChunk& form = FChunks[index];
    // An RF64/BW64 form takes its size from its ds64 chunk, where it is judged.
    if (IsDs64FormId(form.ID) && form.Size == PLACEHOLDER_SIZE)
        return;
    // Read by the bytes, a form is judged by what it was read to hold; the bytes after a form that holds
    // its children are told as trailing chunks or unlisted bytes.
    if (FReadsSizes) {
        if (form.SizeSource() == TSizeSource::Wrapped)
            Add(TProblemKind::SizeWrapped, index, form.Offset, form.Size, form.WalkSize());
        else if (form.SizeSource() != TSizeSource::Header && form.SizeSource() != TSizeSource::Ds64)
            Add(TProblemKind::FormSize, index, form.Offset, FChunks.LongSize(form), form.WalkSize());
        return;
    }
    // Even a pad byte after an odd size is wrong here: the form's children are padded inside it, so its
    // size is even and the file ends where the form does.
    const std::uint64_t expected = RoomBefore(form.Offset, FFileSize);
    if (FChunks.LongSize(form) != expected)
        Add(TProblemKind::FormSize, index, form.Offset, FChunks.LongSize(form), expected);
}

void TProblemFinder::CheckPad(std::uint32_t index, std::uint64_t size, std::uint64_t limit) {
    if (!FPadding || size % 2 == 0)
        return;
    const std::uint64_t padAt = EndOf(FChunks[index].Offset, size);
    // The chunk's own offset is what Add Pad Byte (chunkwell-edit OFFSET --add-pad) is given; a strict
    // scan, whose report stays that of the earlier release, names the byte that is missing.
    const std::uint64_t missingAt = FReadsSizes ? FChunks[index].Offset : padAt;
    if (FChunks[index].Unpadded()) {
        Add(TProblemKind::NoPadBeforeNext, index, missingAt, size);
        return;
    }
    if (padAt >= limit) {
        Add(TProblemKind::MissingPad, index, missingAt, size);
        return;
    }
    std::uint8_t pad = 0;
    if (ReadAt(padAt, 1, &pad) == 1 && pad != 0)
        Add(TProblemKind::NonZeroPad, index, padAt, pad);
}

void TProblemFinder::CheckGap(const TFrame& frame) {
    if (frame.Next >= frame.Limit)
        return;
    const std::uint64_t gap = frame.Limit - frame.Next;
    std::uint8_t header[8] = {};
    const std::uint32_t got =
        ReadAt(frame.Next, static_cast<std::uint32_t>(std::min<std::uint64_t>(gap, 8)), header);
    // A strict scan ends a level at a header whose size runs past the whole file; say so rather than
    // call its bytes unlisted. It does not read ds64 sizes either: the placeholder of an RF64/BW64 form,
    // or of a chunk inside one, is no fault of the file.
    const std::uint64_t size = DecodeUnsigned(header + 4, 4, FBigEndian);
    const bool printable = got == 8 && std::all_of(header, header + 4, IsPrintableIdByte);
    char id[4];
    std::memcpy(id, header, 4);
    if (printable && size == PLACEHOLDER_SIZE && (frame.Ds64Form || (!frame.Chunk && IsDs64FormId(id))))
        return;
    if (printable && size > gap - CHUNK_HEADER_BYTES) {
        const TProblemKind kind =
            frame.Limit == FFileSize ? TProblemKind::PastFile : TProblemKind::PastParent;
        CopyCleanId(Add(kind, std::nullopt, frame.Next, size, gap - CHUNK_HEADER_BYTES).ID, header, 4);
        return;
    }
    CopyCleanId(Add(TProblemKind::UnlistedBytes, frame.Chunk, frame.Next, gap).ID, header,
                std::min<std::uint32_t>(got, 4));
}

void TProblemFinder::CheckFmt(std::uint32_t index, TFrame& parent) {
    const TRiffChunk& chunk = FChunks[index];
    std::uint8_t fields[FMT_FIELD_BYTES];
    if (FChunks.LongSize(chunk) < FMT_FIELD_BYTES ||
        ReadAt(chunk.Offset + CHUNK_HEADER_BYTES, FMT_FIELD_BYTES, fields) != FMT_FIELD_BYTES)
        return;
    const auto tag = static_cast<std::uint32_t>(DecodeUnsigned(fields, 2, FBigEndian));
    const auto channels = static_cast<std::uint32_t>(DecodeUnsigned(fields + 2, 2, FBigEndian));
    const auto sampleRate = static_cast<std::uint32_t>(DecodeUnsigned(fields + 4, 4, FBigEndian));
    const auto byteRate =
        static_cast<std::uint32_t>(DecodeUnsigned(fields + FMT_BYTE_RATE_AT, 4, FBigEndian));
    const auto blockAlign =
        static_cast<std::uint32_t>(DecodeUnsigned(fields + FMT_BLOCK_ALIGN_AT, 2, FBigEndian));
    const auto bitsPerSample = static_cast<std::uint32_t>(DecodeUnsigned(fields + 14, 2, FBigEndian));
    // Compressed data may end in a partial block, and a writer may count a pad byte as data (sox does
    // with GSM); a partial sample frame of PCM-like data is a cut or a miscounted size.
    parent.SampleFrame = 0;
    if (!IsPcmLike(tag))
        return;
    parent.SampleFrame = blockAlign;
    if (channels == 0 || bitsPerSample == 0)
        return;
    // Samples of 12 or 20 bits take whole bytes. The data is judged by the frame the fields agree on.
    const TFmtFigures figures{sampleRate, channels, (bitsPerSample + 7) / 8};
    const std::uint32_t expectedAlign = channels * figures.BytesPerSample;
    parent.SampleFrame = expectedAlign;
    const std::uint64_t expectedRate = std::uint64_t{sampleRate} * expectedAlign;
    const std::uint64_t fieldsAt = chunk.Offset + CHUNK_HEADER_BYTES;
    if (byteRate != expectedRate)
        Add(TProblemKind::ByteRate, index, fieldsAt + FMT_BYTE_RATE_AT, byteRate, expectedRate).Fmt = figures;
    if (blockAlign != expectedAlign)
        Add(TProblemKind::BlockAlign, index, fieldsAt + FMT_BLOCK_ALIGN_AT, blockAlign, expectedAlign).Fmt =
            figures;
}

void TProblemFinder::CheckDs64(std::uint32_t index, TFrame& form) {
    const TRiffChunk& chunk = FChunks[index];
    TDs64 ds64 = ReadDs64(FFile, chunk.Offset, chunk.Size, FBigEndian, FFileSize);
    if (ds64.Status == TDs64Status::TooShort) {
        const std::uint64_t held = std::min<std::uint64_t>(chunk.Size, RoomBefore(chunk.Offset, FFileSize));
        Add(TProblemKind::Ds64TooShort, index, chunk.Offset, held);
        return;
    }
    const std::uint64_t expectedRiff = RoomBefore(FChunks[*form.Chunk].Offset, FFileSize);
    if (ds64.RiffSize != expectedRiff)
        Add(TProblemKind::Ds64RiffSize, index, chunk.Offset + DS64_RIFF_SIZE_AT, ds64.RiffSize, expectedRiff);
    if (ds64.Status == TDs64Status::TableTooLong) {
        const std::uint64_t tableRoom =
            std::min<std::uint64_t>(chunk.Size, RoomBefore(chunk.Offset, FFileSize));
        Add(TProblemKind::Ds64TableTooLong, index, chunk.Offset + DS64_TABLE_LENGTH_AT, ds64.TableLength)
            .Reference = (tableRoom - DS64_MINIMUM_SIZE) / DS64_ENTRY_SIZE;
    }
    for (std::size_t k = 0; k < ds64.Table.size(); ++k) {
        const TDs64Entry& entry = ds64.Table[k];
        if (entry.Size <= FFileSize)
            continue;
        TChunkProblem& problem = Add(TProblemKind::Ds64PastFile, index,
                                     chunk.Offset + DS64_TABLE_AT + k * DS64_ENTRY_SIZE, entry.Size);
        CopyCleanId(problem.ID, reinterpret_cast<const std::uint8_t*>(entry.ID), 4);
    }
    form.Ds64 = std::move(ds64);
    form.Ds64Chunk = index;
}

void TProblemFinder::CheckDs64DataSize(std::uint32_t index, TFrame& form) {
    const TRiffChunk& data = FChunks[index];
    form.DataMet = true;
    // What the walk gave the data chunk: the bytes up to its next sibling, or to its form's end when the
    // ds64 size was too large or a placeholder (a pad byte after an odd size aside).
    const std::uint64_t room = std::min(data.WalkSize(), RoomBefore(data.Offset, form.Limit));
    const std::uint64_t dataSize = form.Ds64->DataSize;
    const bool padded = FPadding && dataSize % 2 == 1 && dataSize + 1 == room;
    if (dataSize != room && !padded)
        Add(TProblemKind::Ds64DataSize, form.Ds64Chunk, form.Ds64->Offset + DS64_DATA_SIZE_AT, dataSize,
            room);
}

void TProblemFinder::CheckIndex(std::uint32_t index, const TFrame& parent) {
    const TRiffChunk& idx1 = FChunks[index];
    const TRiffChunk& movi = FChunks[*parent.Movi];
    const std::uint64_t moviType = movi.Offset + CHUNK_HEADER_BYTES;
    const std::uint64_t moviEnd = std::min(EndOf(movi.Offset, movi.WalkSize()), FFileSize);
    const std::uint64_t entries =
        std::min(FChunks.LongSize(idx1), RoomBefore(idx1.Offset, parent.Limit)) / INDEX_ENTRY_BYTES;
    std::vector<TChunkProblem> listed;
    std::uint64_t outside = 0;
    std::uint64_t base = moviType;
    SeekBinaryFile(FFile, idx1.Offset + CHUNK_HEADER_BYTES);
    for (std::uint64_t k = 0; k < entries; ++k) {
        std::uint8_t entry[INDEX_ENTRY_BYTES];
        if (ReadBlock(FFile, INDEX_ENTRY_BYTES, entry) != INDEX_ENTRY_BYTES)
            break;
        const auto offset = static_cast<std::uint32_t>(DecodeUnsigned(entry + 8, 4, FBigEndian));
        const auto size = static_cast<std::uint32_t>(DecodeUnsigned(entry + 12, 4, FBigEndian));
        // Offsets count from the movi list's type; some writers give file positions instead. As players
        // do, the first entry tells: a relative offset is smaller than the list's own position.
        if (k == 0 && offset >= moviType)
            base = 0;
        const std::uint64_t target = base + offset;
        if (target >= moviType + MOVI_TYPE_BYTES && size <= RoomBefore(target, moviEnd) &&
            target + CHUNK_HEADER_BYTES <= moviEnd)
            continue;
        if (++outside > LISTED_INDEX_PROBLEMS)
            continue;
        TChunkProblem problem;
        problem.Kind = TProblemKind::IndexOutsideMovi;
        problem.Chunk = index;
        problem.Offset = idx1.Offset + CHUNK_HEADER_BYTES + k * INDEX_ENTRY_BYTES;
        problem.Found = target;
        CopyCleanId(problem.ID, entry, 4);
        listed.push_back(problem);
    }
    if (outside > listed.size())
        Add(TProblemKind::IndexOutsideMoviCount, index, idx1.Offset, outside).Reference = entries;
    FProblems.insert(FProblems.end(), listed.begin(), listed.end());
}

std::uint64_t TProblemFinder::NextAfter(const TRiffChunk& chunk) const {
    const std::uint64_t end = EndOf(chunk.Offset, chunk.WalkSize());
    const std::uint64_t padBy = FReadsSizes ? chunk.WalkSize() : end;
    return FPadding && !chunk.Unpadded() && padBy % 2 == 1 && end != UINT64_MAX ? end + 1 : end;
}

std::uint32_t TProblemFinder::ReadAt(std::uint64_t offset, std::uint32_t count, std::uint8_t* bytes) {
    SeekBinaryFile(FFile, offset);
    return ReadBlock(FFile, count, bytes);
}

TChunkProblem& TProblemFinder::Add(TProblemKind kind, std::optional<std::uint32_t> chunk,
                                   std::uint64_t offset, std::uint64_t found,
                                   std::optional<std::uint64_t> expected) {
    TChunkProblem& problem = AddProblem(FProblems, FChunks, kind, chunk, offset, found);
    problem.Expected = expected;
    return problem;
}

} // namespace

std::vector<TChunkProblem> FindChunkProblems(const TRiffChunkReader& reader) {
    TBinaryFile file;
    if (!OpenBinaryFile(reader.FFileName, file, FILE_MODE_READ))
        return {};
    file.FPatches = reader.FPatches;
    std::vector<TChunkProblem> problems = TProblemFinder(reader, file).Run();
    // The strict reading reports what the earlier release did; what a form needs is told after a lenient
    // scan, the reading that decoders' failures are judged by.
    if (reader.FLenientSizes) {
        std::vector<TChunkProblem> needs = FindNeedProblems(reader, file);
        const auto firstNeed = problems.insert(problems.end(), std::make_move_iterator(needs.begin()),
                                               std::make_move_iterator(needs.end()));
        std::inplace_merge(
            problems.begin(), firstNeed, problems.end(),
            [](const TChunkProblem& a, const TChunkProblem& b) { return a.Offset < b.Offset; });
        std::vector<TChunkProblem> avi = FindAviProblems(reader, file);
        const auto firstAvi = problems.insert(problems.end(), std::make_move_iterator(avi.begin()),
                                              std::make_move_iterator(avi.end()));
        std::inplace_merge(
            problems.begin(), firstAvi, problems.end(),
            [](const TChunkProblem& a, const TChunkProblem& b) { return a.Offset < b.Offset; });
        std::vector<TChunkProblem> places = FindFormPlaceProblems(reader);
        const auto firstPlace = problems.insert(problems.end(), std::make_move_iterator(places.begin()),
                                                std::make_move_iterator(places.end()));
        std::inplace_merge(
            problems.begin(), firstPlace, problems.end(),
            [](const TChunkProblem& a, const TChunkProblem& b) { return a.Offset < b.Offset; });
    }
    return problems;
}

TChunkProblem& AddProblem(std::vector<TChunkProblem>& problems, const TChunkList& chunks, TProblemKind kind,
                          std::optional<std::uint32_t> chunk, std::uint64_t offset, std::uint64_t found) {
    TChunkProblem& problem = problems.emplace_back();
    problem.Kind = kind;
    problem.Chunk = chunk;
    if (chunk)
        std::memcpy(problem.ID, chunks[*chunk].ID, 4);
    problem.Offset = offset;
    problem.Found = found;
    return problem;
}
