#include "AviRebuild.h"

#include "KsFormat.h"
#include "RebuildSource.h"

#include <algorithm>

namespace {

// Writers put the movi list and its first frames past hdrl and the room they reserve in it for a larger
// index: well inside the first MiB after the destroyed region.
constexpr std::uint64_t AVI_FRAME_REACH = 1024 * 1024;

std::string AviIdAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
}

// A frame chunk's ID: the stream's number in two digits, then the kind of its data.
bool IsAviFrameId(const std::string& id) {
    if (id.size() != 4 || id[0] < '0' || id[0] > '9' || id[1] < '0' || id[1] > '9')
        return false;
    const std::string kind = id.substr(2);
    return kind == "dc" || kind == "db" || kind == "wb" || kind == "pc" || kind == "tx";
}

unsigned AviStreamOf(const std::string& id) {
    return static_cast<unsigned>((id[0] - '0') * 10 + (id[1] - '0'));
}

// The frame chunks from At, each followed by the next (filler between them counted in).
struct TAviFrameChain {
    std::uint64_t Start = 0;
    std::uint64_t End = 0; // of the last whole chunk
    std::uint64_t Frames = 0;
    unsigned Streams = 0; // one more than the highest stream number of a frame
};

TAviFrameChain AviFrameChain(TRebuildSource& file, std::uint64_t at) {
    TAviFrameChain chain{at, at, 0, 0};
    while (const auto header = file.Read(chain.End, 8)) {
        const std::string id(header->begin(), header->begin() + 4);
        const auto size = RebuildNumberAt(header->data() + 4, 4, false);
        if ((!IsAviFrameId(id) && id != "JUNK") || chain.End + 8 + size > file.Size())
            break;
        if (IsAviFrameId(id)) {
            ++chain.Frames;
            chain.Streams = std::max(chain.Streams, AviStreamOf(id) + 1);
        }
        chain.End = std::min(file.Size(), chain.End + 8 + size + size % 2);
    }
    return chain;
}

// Whether a chain of frames walks on as a writer's does: up to the end of the file, to a named chunk
// after the frames (the index, the next list), or to a frame the end of the file cuts short.
bool AviChainWalksOn(TRebuildSource& file, const TAviFrameChain& chain, const TNamedId& named) {
    if (chain.Frames == 0)
        return false;
    if (chain.End >= file.Size())
        return true;
    const auto header = file.Read(chain.End, 4);
    if (!header)
        return false;
    const std::string id(header->begin(), header->end());
    return IsAviFrameId(id) || (named && named(id));
}

struct TAviFramesFound {
    TAviFrameChain Chain;
    std::optional<std::uint64_t> Movi; // the movi list header that survived, when the frames follow it
};

// The first movi list header, or else frame chunk, at an even offset from From on whose chain walks on.
std::optional<TAviFramesFound> FirstAviFrames(TRebuildSource& file, std::uint64_t from,
                                              const TNamedId& named) {
    const std::uint64_t first = from & ~std::uint64_t{1};
    const std::uint64_t end = std::min(file.Size(), first + AVI_FRAME_REACH);
    if (end < first + 8)
        return std::nullopt;
    const auto bytes = file.Read(first, end - first);
    if (!bytes)
        return std::nullopt;
    for (std::size_t at = 0; at + 8 <= bytes->size(); at += 2) {
        const std::string id = AviIdAt(*bytes, at);
        const bool movi = id == "LIST" && at + 12 <= bytes->size() && AviIdAt(*bytes, at + 8) == "movi";
        if (!movi && !IsAviFrameId(id))
            continue;
        const TAviFrameChain chain = AviFrameChain(file, first + at + (movi ? 12 : 0));
        if (AviChainWalksOn(file, chain, named))
            return TAviFramesFound{chain, movi ? std::optional<std::uint64_t>(first + at) : std::nullopt};
    }
    return std::nullopt;
}

// The list type of a LIST chunk, or nothing for another chunk.
std::string AviListType(TRebuildSource& file, const TWalkedChunk& chunk) {
    const auto type = chunk.Id == "LIST" && chunk.Size >= 4 ? file.Read(chunk.Offset + 8, 4) : std::nullopt;
    return type ? std::string(type->begin(), type->end()) : std::string();
}

// The top-level chunks of an AVI from Offset, up to and with its movi list.
std::vector<TWalkedChunk> WalkToMovi(TRebuildSource& file, std::uint64_t offset) {
    std::vector<TWalkedChunk> chunks;
    while (const auto chunk = file.ChunkAt(offset, "LIST")) {
        chunks.push_back(*chunk);
        if (AviListType(file, *chunk) == "movi")
            break;
        offset = chunk->End();
    }
    return chunks;
}

// Whether the chunks of the broken file from Offset lead, each by its own size, to its movi list at Movi.
std::optional<std::vector<TWalkedChunk>> AviChunksLeadingTo(TRebuildSource& file, std::uint64_t offset,
                                                            std::uint64_t movi) {
    std::vector<TWalkedChunk> chunks;
    while (offset < movi) {
        const auto chunk = file.ChunkAt(offset, {});
        if (!chunk)
            return std::nullopt;
        chunks.push_back(*chunk);
        offset = chunk->End();
    }
    return offset == movi ? std::optional(chunks) : std::nullopt;
}

} // namespace

bool IsAviForm(const std::vector<std::uint8_t>& header) {
    return header.size() >= 12 && AviIdAt(header, 0) == "RIFF" && AviIdAt(header, 8) == "AVI ";
}

TGoodFileRebuildResult PlanAviRebuild(const std::string& good, const std::string& fileName,
                                      const TNamedId& named) {
    const auto refused = [](std::string why) { return TGoodFileRebuildResult{std::nullopt, std::move(why)}; };
    TRebuildSource goodFile(good, false);
    TRebuildSource brokenFile(fileName, false);
    std::string error;
    const auto run = DestroyedRunOf(fileName, error);
    if (!run || !brokenFile.Open())
        return refused(run ? "cannot read '" + fileName + "'" : error);
    const std::vector<TWalkedChunk> goodChunks = WalkToMovi(goodFile, 12);
    const auto goodHdrl =
        std::find_if(goodChunks.begin(), goodChunks.end(),
                     [&goodFile](const TWalkedChunk& c) { return AviListType(goodFile, c) == "hdrl"; });
    if (goodChunks.empty() || AviListType(goodFile, goodChunks.back()) != "movi" ||
        goodHdrl == goodChunks.end())
        return refused("'" + good + "' holds no hdrl list before its movi list");
    unsigned goodStreams = 0;
    for (std::uint64_t at = goodHdrl->Offset + 12; at < goodHdrl->End();) {
        const auto chunk = goodFile.ChunkAt(at, {});
        if (!chunk)
            break;
        goodStreams += AviListType(goodFile, *chunk) == "strl" ? 1 : 0;
        at = chunk->End();
    }

    const auto found = FirstAviFrames(brokenFile, run->End, named);
    if (!found)
        return refused("'" + fileName +
                       "' holds no frame chunk whose chain of frames walks on after its destroyed "
                       "region");
    const TAviFrameChain& chain = found->Chain;
    if (chain.Streams > goodStreams)
        return refused("'" + fileName + "' holds frames of stream " + std::to_string(chain.Streams - 1) +
                       ", and '" + good + "' has " + std::to_string(goodStreams) +
                       (goodStreams == 1 ? " stream" : " streams") + ": a file of other settings");

    TGoodFileRebuild plan;
    plan.BlockAlign = 1;
    plan.FrameChunks = chain.Frames;
    TSampleStart& samples = plan.Samples;
    samples.DestroyedValue = run->Value;
    samples.Varying = run->Varying;
    samples.DataHeader = found->Movi;
    samples.Start = chain.Start;
    samples.Length = chain.End - chain.Start;
    samples.FileSize = brokenFile.Size();
    // Bytes of varying value end no later than the first header that survived them.
    const std::uint64_t regionEnd = run->Varying ? 0 : run->End;

    // The broken file's chunks before its frames are kept from the first chunk of the good file's layout
    // from which they lead to its movi list; the good file's chunks before that one stand for those lost.
    const std::size_t goodMovi = goodChunks.size() - 1;
    std::size_t lostUpTo = goodMovi;
    std::vector<TWalkedChunk> kept;
    for (std::size_t i = 0; i < goodMovi && found->Movi; ++i) {
        const TWalkedChunk& chunk = goodChunks[i];
        if (chunk.Offset < regionEnd) {
            if (chunk.End() > regionEnd)
                plan.PartlyDestroyed.push_back({chunk.Id, chunk.Offset, chunk.Size, false});
            continue;
        }
        if (const auto leading = AviChunksLeadingTo(brokenFile, chunk.Offset, *found->Movi)) {
            kept = *leading;
            lostUpTo = i;
            break;
        }
    }
    for (std::size_t i = 0; i < lostUpTo; ++i)
        plan.Chunks.push_back({goodChunks[i].Id, goodChunks[i].Offset, goodChunks[i].Size, true});
    for (const TWalkedChunk& chunk : kept)
        plan.Chunks.push_back({chunk.Id, chunk.Offset, chunk.Size, false});
    samples.SurvivingHeader = !kept.empty() ? kept.front().Offset : found->Movi.value_or(chain.Start);
    samples.DestroyedEnd = run->Varying ? *samples.SurvivingHeader : run->End;
    plan.SamplesWhereGoodsAre = chain.Start == goodChunks.back().Offset + 12;

    std::vector<std::uint8_t> chunks;
    std::optional<std::size_t> hdrlAt;
    for (const TRebuildChunk& chunk : plan.Chunks) {
        TRebuildSource& source = chunk.FromGood ? goodFile : brokenFile;
        const auto bytes = source.Read(chunk.Offset, 8 + std::uint64_t{chunk.Size} + chunk.Size % 2);
        if (!bytes)
            return refused("cannot read the " + chunk.Id + " chunk at " + HexOffsetText(chunk.Offset));
        if (!hdrlAt && chunk.Id == "LIST" && bytes->size() >= 12 && AviIdAt(*bytes, 8) == "hdrl")
            hdrlAt = chunks.size();
        chunks.insert(chunks.end(), bytes->begin(), bytes->end());
    }
    if (!hdrlAt)
        return refused("no hdrl list of '" + good + "' or of '" + fileName + "' is left to take");
    TWaveRebuild& rebuild = plan.Rebuild;
    rebuild.FormatId = "LIST";
    rebuild.SamplesId = "LIST";
    PutRebuildText(rebuild.SamplesPrefix, "movi");
    PutRebuildText(rebuild.Header, "RIFF");
    PutRebuildNumber(rebuild.Header, 4 + chunks.size() + 12 + samples.Length, 4, false);
    PutRebuildText(rebuild.Header, "AVI ");
    rebuild.Header.insert(rebuild.Header.end(), chunks.begin(), chunks.end());
    PutRebuildText(rebuild.Header, "LIST");
    PutRebuildNumber(rebuild.Header, 4 + samples.Length, 4, false);
    PutRebuildText(rebuild.Header, "movi");
    const std::uint64_t hdrlSize = RebuildNumberAt(chunks.data() + *hdrlAt + 4, 4, false);
    rebuild.Fmt.assign(chunks.begin() + static_cast<std::ptrdiff_t>(*hdrlAt + 8),
                       chunks.begin() + static_cast<std::ptrdiff_t>(*hdrlAt + 8 + hdrlSize));
    rebuild.SourceStart = samples.Start;
    rebuild.DataLength = samples.Length;
    rebuild.Plan.Add(rebuild.Header);
    rebuild.Plan.Copy(0, samples.Start, samples.Length);
    return {std::move(plan), {}};
}
