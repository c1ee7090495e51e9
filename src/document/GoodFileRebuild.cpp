#include "GoodFileRebuild.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {

// The 32-bit size of an RF64 form and its data chunk, whose true sizes its ds64 chunk holds.
constexpr std::uint32_t PLACEHOLDER = 0xFFFFFFFF;

struct TWalkedChunk {
    std::string Id;
    std::uint64_t Offset = 0;
    std::uint32_t Size = 0;
    [[nodiscard]] std::uint64_t End() const { return Offset + 8 + Size + Size % 2; }
};

std::uint32_t Le32(const std::uint8_t* bytes) {
    return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
           std::uint32_t{bytes[3]} << 24;
}

void PutLe32(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift & 0xFF));
}

// Writes Value's low Count bytes at At, least significant first.
void PutLeAt(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i) & 0xFF);
}

void PutText(std::vector<std::uint8_t>& bytes, const std::string& text) {
    for (const char c : text)
        bytes.push_back(static_cast<std::uint8_t>(c));
}

class TSource {
public:
    explicit TSource(const std::string& fileName) : FIn(fileName, std::ios::binary) {
        if (FIn) {
            FIn.seekg(0, std::ios::end);
            FSize = static_cast<std::uint64_t>(FIn.tellg());
        }
    }
    [[nodiscard]] bool Open() const { return static_cast<bool>(FIn); }
    [[nodiscard]] std::uint64_t Size() const { return FSize; }
    std::optional<std::vector<std::uint8_t>> Read(std::uint64_t offset, std::uint64_t count) {
        if (offset + count > FSize)
            return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
        FIn.clear();
        FIn.seekg(static_cast<std::streamoff>(offset));
        FIn.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        if (FIn.gcount() != static_cast<std::streamsize>(count))
            return std::nullopt;
        return bytes;
    }
    // A chunk header at Offset: an ID of four printable characters and a size that fits the file (data's
    // may be a streaming writer's placeholder).
    std::optional<TWalkedChunk> ChunkAt(std::uint64_t offset) {
        const auto header = Read(offset, 8);
        if (!header || !std::all_of(header->begin(), header->begin() + 4,
                                    [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }))
            return std::nullopt;
        TWalkedChunk chunk{std::string(header->begin(), header->begin() + 4), offset,
                           Le32(header->data() + 4)};
        if (chunk.Id != "data" && chunk.End() > FSize)
            return std::nullopt;
        return chunk;
    }

private:
    std::ifstream FIn;
    std::uint64_t FSize = 0;
};

// The chunks of a WAVE from Offset up to and with data; data is the last when it is found.
std::vector<TWalkedChunk> WalkToData(TSource& source, std::uint64_t offset) {
    std::vector<TWalkedChunk> chunks;
    while (const auto chunk = source.ChunkAt(offset)) {
        chunks.push_back(*chunk);
        if (chunk->Id == "data")
            break;
        offset = chunk->End();
    }
    return chunks;
}

std::string OffsetText(std::uint64_t offset) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%.8llX", static_cast<unsigned long long>(offset));
    return text;
}

} // namespace

TGoodFileRebuildResult PlanGoodFileRebuild(const std::string& good, const std::string& fileName,
                                           const TNamedId& named) {
    const auto refused = [](std::string why) { return TGoodFileRebuildResult{std::nullopt, std::move(why)}; };
    TSource goodFile(good);
    TSource brokenFile(fileName);
    if (!goodFile.Open())
        return refused("cannot read '" + good + "'");
    if (!brokenFile.Open())
        return refused("cannot read '" + fileName + "'");
    const auto form = goodFile.Read(0, 12);
    if (!form || !std::equal(form->begin() + 8, form->end(), "WAVE"))
        return refused("'" + good + "' is no RIFF WAVE");
    const std::string formId(form->begin(), form->begin() + 4);
    const bool rf64 = formId == "RF64" || formId == "BW64";
    if (formId != "RIFF" && !rf64)
        return refused("'" + good + "' is no RIFF WAVE");
    const std::vector<TWalkedChunk> goodChunks = WalkToData(goodFile, 12);
    if (rf64 && (goodChunks.empty() || goodChunks.front().Id != "ds64" || goodChunks.front().Size < 28))
        return refused("'" + good + "' is an " + formId + " form without a ds64 chunk first");
    const auto goodFmt = std::find_if(goodChunks.begin(), goodChunks.end(),
                                      [](const TWalkedChunk& c) { return c.Id == "fmt "; });
    if (goodChunks.empty() || goodChunks.back().Id != "data" || goodFmt == goodChunks.end() ||
        goodFmt->Size < 16)
        return refused("'" + good + "' holds no fmt chunk before its data chunk");
    const auto fmtBytes = goodFile.Read(goodFmt->Offset + 8, goodFmt->Size);
    if (!fmtBytes)
        return refused("cannot read the fmt chunk of '" + good + "'");
    const std::uint32_t blockAlign = std::uint32_t{(*fmtBytes)[12]} | std::uint32_t{(*fmtBytes)[13]} << 8;
    if (blockAlign == 0)
        return refused("the fmt chunk of '" + good + "' gives a block align of 0");
    const std::uint64_t goodSamples = goodChunks.back().Offset + 8;

    // Good's layout names its own chunks: a recorder's chunk the definitions do not name still leads on.
    const auto namedOrGoods = [&named, &goodChunks](const std::string& id) {
        return (named && named(id)) || std::any_of(goodChunks.begin(), goodChunks.end(),
                                                   [&id](const TWalkedChunk& c) { return c.Id == id; });
    };
    const TSampleStartResult found = FindSampleStart(fileName, blockAlign, goodSamples, namedOrGoods);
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
        if (brokenFile.ChunkAt(chunk.Offset)) {
            kept = WalkToData(brokenFile, chunk.Offset);
            lostUpTo = i;
            break;
        }
    }
    // A surviving header where Good has none: the broken file's layout differs from Good's there. One
    // inside a chunk of Good's layout that the region reaches into is a chunk of that list, not one to keep.
    const auto survivor = plan.Samples.SurvivingHeader;
    if (kept.empty() && survivor &&
        std::none_of(goodChunks.begin(), goodChunks.end(), [&survivor](const TWalkedChunk& c) {
            return c.Offset < *survivor && *survivor < c.End();
        })) {
        kept = WalkToData(brokenFile, *survivor);
        lostUpTo = static_cast<std::size_t>(
            std::count_if(goodChunks.begin(), goodChunks.end() - 1,
                          [&survivor](const TWalkedChunk& c) { return c.Offset < *survivor; }));
    }
    if (kept.empty() && goodChunks.back().Offset >= destroyedEnd) {
        if (const auto data = brokenFile.ChunkAt(goodChunks.back().Offset); data && data->Id == "data")
            kept.push_back(*data);
    }
    const bool dataKept = !kept.empty() && kept.back().Id == "data";
    if (dataKept)
        kept.pop_back();

    for (const TWalkedChunk& chunk : kept)
        if (chunk.Id == "fmt ") {
            if (brokenFile.Read(chunk.Offset + 8, chunk.Size) != fmtBytes)
                return refused("the fmt chunk of '" + fileName + "' at " + OffsetText(chunk.Offset) +
                               " differs from that of '" + good + "', a file of other settings");
        }
    const auto keptHas = [&kept](const std::string& id) {
        return std::any_of(kept.begin(), kept.end(), [&id](const TWalkedChunk& c) { return c.Id == id; });
    };
    for (std::size_t i = 0; i < lostUpTo; ++i)
        if (!keptHas(goodChunks[i].Id))
            plan.Chunks.push_back({goodChunks[i].Id, goodChunks[i].Offset, goodChunks[i].Size, true});
    for (const TWalkedChunk& chunk : kept)
        if (rf64 || chunk.Id != "ds64")
            plan.Chunks.push_back({chunk.Id, chunk.Offset, chunk.Size, false});

    // Where the broken file agrees with the good file's layout, its samples start where the good
    // file's do; FindSampleStart counted the frames from there already.
    plan.SamplesWhereGoodsAre = plan.Samples.Start == goodSamples;

    const std::uint64_t dataSize = plan.Samples.Length;
    const std::uint64_t frames = dataSize / blockAlign;
    std::vector<std::uint8_t> chunks;
    std::optional<std::size_t> ds64At;
    for (const TRebuildChunk& chunk : plan.Chunks) {
        TSource& source = chunk.FromGood ? goodFile : brokenFile;
        const auto bytes = source.Read(chunk.Offset, 8 + std::uint64_t{chunk.Size} + chunk.Size % 2);
        if (!bytes)
            return refused("cannot read the " + chunk.Id + " chunk at " + OffsetText(chunk.Offset));
        const std::size_t at = chunks.size();
        chunks.insert(chunks.end(), bytes->begin(), bytes->end());
        // The good file's counts are of its own frames; a count past 32 bits is left to ds64.
        if (chunk.Id == "fact" && chunk.Size >= 4)
            PutLeAt(chunks, at + 8, std::min<std::uint64_t>(frames, PLACEHOLDER), 4);
        if (chunk.Id == "ds64" && chunk.Size >= 28)
            ds64At = at;
    }
    const std::uint64_t riffSize = 4 + chunks.size() + 8 + dataSize + dataSize % 2;
    if (ds64At) {
        PutLeAt(chunks, *ds64At + 8, riffSize, 8);
        PutLeAt(chunks, *ds64At + 16, dataSize, 8);
        PutLeAt(chunks, *ds64At + 24, frames, 8);
    }
    TWaveRebuild& rebuild = plan.Rebuild;
    PutText(rebuild.Header, formId);
    PutLe32(rebuild.Header, rf64 ? PLACEHOLDER : riffSize);
    PutText(rebuild.Header, "WAVE");
    rebuild.Header.insert(rebuild.Header.end(), chunks.begin(), chunks.end());
    PutText(rebuild.Header, "data");
    PutLe32(rebuild.Header, rf64 ? PLACEHOLDER : dataSize);
    rebuild.Fmt = *fmtBytes;
    rebuild.SourceStart = plan.Samples.Start;
    rebuild.DataLength = dataSize;
    rebuild.Plan.Add(rebuild.Header);
    rebuild.Plan.Copy(0, plan.Samples.Start, dataSize);
    if (dataSize % 2 != 0)
        rebuild.Plan.AddZeros(1);
    return {std::move(plan), {}};
}
