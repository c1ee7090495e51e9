#include "GoodFileRebuild.h"

#include "AviRebuild.h"
#include "KsFormat.h"
#include "RebuildSource.h"

#include <algorithm>

namespace {

// The 32-bit size of an RF64 form and its data chunk, whose true sizes its ds64 chunk holds.
constexpr std::uint32_t RF64_PLACEHOLDER = 0xFFFFFFFF;
// COMM: channels (2), sample frames (4), bits per sample (2), rate (10), then AIFF-C's compression type.
constexpr std::size_t COMM_FRAMES_AT = 2;
constexpr std::size_t COMM_MINIMUM_SIZE = 18;
constexpr std::size_t COMM_COMPRESSION_AT = 18;

// A good file's form as the rebuild reads and writes it.
struct TGoodForm {
    std::string FormId; // RIFF, RF64, BW64 or FORM
    std::string Type;   // WAVE, AIFF or AIFC
    std::string FormatId;
    TSampleChunkForm Samples;
    [[nodiscard]] bool Rf64() const { return FormId == "RF64" || FormId == "BW64"; }
    [[nodiscard]] bool Aiff() const { return FormId == "FORM"; }
};

// A chunk ID as messages name it: "fmt", not "fmt ".
std::string RebuildIdName(std::string id) {
    while (!id.empty() && id.back() == ' ')
        id.pop_back();
    return id;
}

std::optional<TGoodForm> GoodFormOf(const std::vector<std::uint8_t>& header) {
    const std::string id(header.begin(), header.begin() + 4);
    const std::string type(header.begin() + 8, header.end());
    if ((id == "RIFF" || id == "RF64" || id == "BW64") && type == "WAVE")
        return TGoodForm{id, type, "fmt ", {"data", false, false}};
    if (id == "FORM" && (type == "AIFF" || type == "AIFC"))
        return TGoodForm{id, type, "COMM", {"SSND", true, true}};
    return std::nullopt;
}

// AIFF-C types whose frames are whole samples of the COMM's bits; a compressed type's are not.
bool UncompressedAifc(const std::vector<std::uint8_t>& comm) {
    if (comm.size() < COMM_COMPRESSION_AT + 4)
        return false;
    const std::string type(comm.begin() + COMM_COMPRESSION_AT, comm.begin() + COMM_COMPRESSION_AT + 4);
    for (const char* uncompressed :
         {"NONE", "sowt", "twos", "raw ", "in24", "in32", "fl32", "FL32", "fl64", "FL64"})
        if (type == uncompressed)
            return true;
    return false;
}

// The bytes of one sample frame as the format chunk gives them, or 0.
std::uint32_t GoodBlockAlignOf(const TGoodForm& form, const std::vector<std::uint8_t>& format) {
    if (!form.Aiff())
        return format.size() < 16 ? 0
                                  : static_cast<std::uint32_t>(RebuildNumberAt(format.data() + 12, 2, false));
    if (format.size() < COMM_MINIMUM_SIZE || (form.Type == "AIFC" && !UncompressedAifc(format)))
        return 0;
    const auto channels = RebuildNumberAt(format.data(), 2, true);
    const auto bits = RebuildNumberAt(format.data() + 6, 2, true);
    return static_cast<std::uint32_t>(channels * ((bits + 7) / 8));
}

// Whether a format chunk that survived in the broken file says the settings of Good's: COMM's frame
// count is of each file's own frames.
bool GoodSameSettings(const TGoodForm& form, std::vector<std::uint8_t> kept, std::vector<std::uint8_t> good) {
    if (form.Aiff() && kept.size() >= COMM_MINIMUM_SIZE && good.size() >= COMM_MINIMUM_SIZE) {
        std::fill(kept.begin() + COMM_FRAMES_AT, kept.begin() + COMM_FRAMES_AT + 4, std::uint8_t{0});
        std::fill(good.begin() + COMM_FRAMES_AT, good.begin() + COMM_FRAMES_AT + 4, std::uint8_t{0});
    }
    return kept == good;
}

} // namespace

TGoodFileRebuildResult PlanGoodFileRebuild(const std::string& good, const std::string& fileName,
                                           const TNamedId& named) {
    const auto refused = [](std::string why) { return TGoodFileRebuildResult{std::nullopt, std::move(why)}; };
    const auto header = TRebuildSource(good, false).Read(0, 12);
    if (!header)
        return refused("cannot read '" + good + "' as a RIFF WAVE, an AIFF or an AVI");
    if (IsAviForm(*header))
        return PlanAviRebuild(good, fileName, named);
    const auto form = GoodFormOf(*header);
    if (!form)
        return refused("'" + good + "' is no RIFF WAVE, AIFF or AVI");
    const std::string& samplesId = form->Samples.Id;
    const bool big = form->Samples.BigEndian;
    TRebuildSource goodFile(good, big);
    TRebuildSource brokenFile(fileName, big);
    if (!brokenFile.Open())
        return refused("cannot read '" + fileName + "'");
    const std::vector<TWalkedChunk> goodChunks = goodFile.WalkTo(12, samplesId);
    if (form->Rf64() &&
        (goodChunks.empty() || goodChunks.front().Id != "ds64" || goodChunks.front().Size < 28))
        return refused("'" + good + "' is an " + form->FormId + " form without a ds64 chunk first");
    const auto goodFormat = std::find_if(goodChunks.begin(), goodChunks.end(),
                                         [&form](const TWalkedChunk& c) { return c.Id == form->FormatId; });
    if (goodChunks.empty() || goodChunks.back().Id != samplesId || goodFormat == goodChunks.end())
        return refused("'" + good + "' holds no " + RebuildIdName(form->FormatId) + " chunk before its " +
                       samplesId + " chunk");
    const auto formatBytes = goodFile.Read(goodFormat->Offset + 8, goodFormat->Size);
    if (!formatBytes)
        return refused("cannot read the " + RebuildIdName(form->FormatId) + " chunk of '" + good + "'");
    const std::uint32_t blockAlign = GoodBlockAlignOf(*form, *formatBytes);
    if (blockAlign == 0)
        return refused("the " + RebuildIdName(form->FormatId) + " chunk of '" + good +
                       "' gives no size of a sample frame");
    std::uint64_t goodSamples = goodChunks.back().Offset + 8;
    if (form->Samples.OffsetAndBlockSize) {
        const auto offset = goodFile.Read(goodSamples, 4);
        if (!offset)
            return refused("cannot read the " + samplesId + " chunk of '" + good + "'");
        goodSamples += 8 + RebuildNumberAt(offset->data(), 4, true);
    }

    // Good's layout names its own chunks: a recorder's chunk the definitions do not name still leads on.
    const auto namedOrGoods = [&named, &goodChunks](const std::string& id) {
        return (named && named(id)) || std::any_of(goodChunks.begin(), goodChunks.end(),
                                                   [&id](const TWalkedChunk& c) { return c.Id == id; });
    };
    const TSampleStartResult found =
        FindSampleStart(fileName, blockAlign, goodSamples, namedOrGoods, form->Samples);
    if (!found.Found)
        return refused(found.Error);
    TGoodFileRebuild plan;
    plan.BlockAlign = blockAlign;
    plan.Samples = *found.Found;
    const std::uint64_t destroyedEnd = plan.Samples.DestroyedEnd;

    // The broken file's chunks are walked from the first chunk of the good file's layout that it holds
    // whole after its destroyed region; the good file's chunks before that one stand for those lost.
    std::vector<TWalkedChunk> kept;
    std::size_t lostUpTo = goodChunks.size() - 1;
    for (std::size_t i = 0; i + 1 < goodChunks.size(); ++i) {
        const TWalkedChunk& chunk = goodChunks[i];
        if (chunk.Offset < destroyedEnd) {
            if (chunk.End() > destroyedEnd)
                plan.PartlyDestroyed.push_back({chunk.Id, chunk.Offset, chunk.Size, false});
            continue;
        }
        if (brokenFile.ChunkAt(chunk.Offset, samplesId)) {
            kept = brokenFile.WalkTo(chunk.Offset, samplesId);
            lostUpTo = i;
            break;
        }
    }
    // A surviving header where Good has none: the broken file's layout differs from Good's there. One
    // inside a chunk of Good's layout that the region reaches into is a chunk of that list, not one to keep.
    const auto survivor = plan.Samples.SurvivingHeader;
    if (kept.empty() && survivor &&
        std::none_of(goodChunks.begin(), goodChunks.end() - 1, [&survivor](const TWalkedChunk& c) {
            return c.Offset < *survivor && *survivor < c.End();
        })) {
        kept = brokenFile.WalkTo(*survivor, samplesId);
        lostUpTo = static_cast<std::size_t>(
            std::count_if(goodChunks.begin(), goodChunks.end() - 1,
                          [&survivor](const TWalkedChunk& c) { return c.Offset < *survivor; }));
    }
    if (kept.empty() && goodChunks.back().Offset >= destroyedEnd) {
        if (const auto samples = brokenFile.ChunkAt(goodChunks.back().Offset, samplesId);
            samples && samples->Id == samplesId)
            kept.push_back(*samples);
    }
    if (!kept.empty() && kept.back().Id == samplesId)
        kept.pop_back();

    for (const TWalkedChunk& chunk : kept)
        if (chunk.Id == form->FormatId) {
            const auto keptFormat = brokenFile.Read(chunk.Offset + 8, chunk.Size);
            if (!keptFormat || !GoodSameSettings(*form, *keptFormat, *formatBytes))
                return refused("the " + RebuildIdName(form->FormatId) + " chunk of '" + fileName + "' at " +
                               HexOffsetText(chunk.Offset) + " differs from that of '" + good +
                               "', a file of other settings");
        }
    const auto keptHas = [&kept](const std::string& id) {
        return std::any_of(kept.begin(), kept.end(), [&id](const TWalkedChunk& c) { return c.Id == id; });
    };
    for (std::size_t i = 0; i < lostUpTo; ++i)
        if (!keptHas(goodChunks[i].Id))
            plan.Chunks.push_back({goodChunks[i].Id, goodChunks[i].Offset, goodChunks[i].Size, true});
    for (const TWalkedChunk& chunk : kept)
        if (form->Rf64() || chunk.Id != "ds64")
            plan.Chunks.push_back({chunk.Id, chunk.Offset, chunk.Size, false});

    // Where the broken file agrees with the good file's layout, its samples start where the good
    // file's do; FindSampleStart counted the frames from there already.
    plan.SamplesWhereGoodsAre = plan.Samples.Start == goodSamples;

    const std::uint64_t dataSize = plan.Samples.Length;
    const std::uint64_t frames = dataSize / blockAlign;
    std::vector<std::uint8_t> chunks;
    std::optional<std::size_t> ds64At;
    std::optional<std::size_t> formatAt;
    for (const TRebuildChunk& chunk : plan.Chunks) {
        TRebuildSource& source = chunk.FromGood ? goodFile : brokenFile;
        const auto bytes = source.Read(chunk.Offset, 8 + std::uint64_t{chunk.Size} + chunk.Size % 2);
        if (!bytes)
            return refused("cannot read the " + RebuildIdName(chunk.Id) + " chunk at " +
                           HexOffsetText(chunk.Offset));
        const std::size_t at = chunks.size();
        chunks.insert(chunks.end(), bytes->begin(), bytes->end());
        // The counts of either file are of its own frames; a count past 32 bits is left to ds64.
        if (chunk.Id == "fact" && chunk.Size >= 4)
            PutRebuildNumberAt(chunks, at + 8, std::min<std::uint64_t>(frames, RF64_PLACEHOLDER), 4, false);
        if (chunk.Id == "ds64" && chunk.Size >= 28)
            ds64At = at;
        if (chunk.Id == form->FormatId) {
            formatAt = at;
            if (form->Aiff())
                PutRebuildNumberAt(chunks, at + 8 + COMM_FRAMES_AT,
                                   std::min<std::uint64_t>(frames, RF64_PLACEHOLDER), 4, true);
        }
    }
    TWaveRebuild& rebuild = plan.Rebuild;
    rebuild.BigEndian = big;
    rebuild.FormatId = form->FormatId;
    rebuild.SamplesId = samplesId;
    if (form->Samples.OffsetAndBlockSize)
        rebuild.SamplesPrefix.assign(8, 0); // the samples right after SSND's header, in no blocks
    const std::uint64_t samplesSize = rebuild.SamplesPrefix.size() + dataSize;
    const std::uint64_t formSize = 4 + chunks.size() + 8 + samplesSize + samplesSize % 2;
    if (ds64At) {
        PutRebuildNumberAt(chunks, *ds64At + 8, formSize, 8, false);
        PutRebuildNumberAt(chunks, *ds64At + 16, dataSize, 8, false);
        PutRebuildNumberAt(chunks, *ds64At + 24, frames, 8, false);
    }
    if (!formatAt)
        return refused("no " + RebuildIdName(form->FormatId) + " chunk of '" + good + "' or of '" + fileName +
                       "' is left to take");
    PutRebuildText(rebuild.Header, form->FormId);
    PutRebuildNumber(rebuild.Header, form->Rf64() ? RF64_PLACEHOLDER : formSize, 4, big);
    PutRebuildText(rebuild.Header, form->Type);
    rebuild.Header.insert(rebuild.Header.end(), chunks.begin(), chunks.end());
    PutRebuildText(rebuild.Header, samplesId);
    PutRebuildNumber(rebuild.Header, form->Rf64() ? RF64_PLACEHOLDER : samplesSize, 4, big);
    rebuild.Header.insert(rebuild.Header.end(), rebuild.SamplesPrefix.begin(), rebuild.SamplesPrefix.end());
    const std::uint64_t formatSize = RebuildNumberAt(chunks.data() + *formatAt + 4, 4, big);
    rebuild.Fmt.assign(chunks.begin() + static_cast<std::ptrdiff_t>(*formatAt + 8),
                       chunks.begin() + static_cast<std::ptrdiff_t>(*formatAt + 8 + formatSize));
    rebuild.SourceStart = plan.Samples.Start;
    rebuild.DataLength = dataSize;
    rebuild.Plan.Add(rebuild.Header);
    rebuild.Plan.Copy(0, plan.Samples.Start, dataSize);
    if (samplesSize % 2 != 0)
        rebuild.Plan.AddZeros(1);
    return {std::move(plan), {}};
}
