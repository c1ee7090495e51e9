#include "SampleStart.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace {

// The destroyed region and the chunks a writer puts before the samples lie in the first bytes.
constexpr std::uint64_t SAMPLE_CHAIN_REACH = 64 * 1024;
// A run shorter than this is as likely the first bytes of varying ones that happen to repeat.
constexpr std::uint64_t ONE_VALUE_RUN = 16;
// More chunks than writers put before or after samples: a chain longer than this is no header's.
constexpr int SAMPLE_CHAIN_LINKS = 256;
constexpr std::size_t RUN_READ_BLOCK = 64 * 1024;

class TStartReader {
public:
    TStartReader(const std::string& fileName, bool bigEndian)
        : FIn(fileName, std::ios::binary), FBig(bigEndian) {
        if (FIn) {
            FIn.seekg(0, std::ios::end);
            FSize = static_cast<std::uint64_t>(FIn.tellg());
        }
    }
    [[nodiscard]] bool Open() const { return static_cast<bool>(FIn); }
    [[nodiscard]] std::uint64_t Size() const { return FSize; }

    bool Read(std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
        if (offset > FSize || FSize - offset < count)
            return false;
        FIn.clear();
        FIn.seekg(static_cast<std::streamoff>(offset));
        FIn.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
        return FIn.gcount() == static_cast<std::streamsize>(count);
    }

    [[nodiscard]] std::uint32_t Size32(const std::uint8_t* bytes) const {
        if (FBig)
            return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 |
                   std::uint32_t{bytes[2]} << 8 | std::uint32_t{bytes[3]};
        return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
               std::uint32_t{bytes[3]} << 24;
    }

    // The first byte that differs from Value, or the file's size.
    std::uint64_t EndOfRun(std::uint8_t value) {
        std::vector<std::uint8_t> block(RUN_READ_BLOCK);
        for (std::uint64_t at = 0; at < FSize;) {
            const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(RUN_READ_BLOCK, FSize - at));
            if (!Read(at, block.data(), count))
                return at;
            const auto end = block.begin() + static_cast<std::ptrdiff_t>(count);
            const auto other =
                std::find_if(block.begin(), end, [value](std::uint8_t b) { return b != value; });
            if (other != end)
                return at + static_cast<std::uint64_t>(other - block.begin());
            at += count;
        }
        return FSize;
    }

private:
    std::ifstream FIn;
    bool FBig = false;
    std::uint64_t FSize = 0;
};

bool StartPrintableId(const std::uint8_t* id) {
    return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

// Whether the chunks from At, each by its own size, lead exactly to the end of the file: the chunks a
// writer put after the samples show that the samples' size was right.
bool ChainToEnd(TStartReader& file, std::uint64_t at, const TNamedId& named) {
    std::uint8_t header[8];
    for (int link = 0; link < SAMPLE_CHAIN_LINKS; ++link) {
        if (at == file.Size())
            return true;
        if (!file.Read(at, header, 8) || !StartPrintableId(header) || !named ||
            !named(std::string(header, header + 4)))
            return false;
        const std::uint32_t size = file.Size32(header + 4);
        at += 8 + std::uint64_t{size} + size % 2;
    }
    return false;
}

// Whether the chunk of samples at At reads as its writer left it: a streaming placeholder, a size that
// reaches the end of the file (or past it, the file cut short), or one after which chunks lead to the end.
bool SamplesChunkWalksOn(TStartReader& file, std::uint64_t at, std::uint32_t size, const TNamedId& named) {
    if (size == 0 || size == 0xFFFFFFFF)
        return true;
    const std::uint64_t end = at + 8 + size;
    return end >= file.Size() || ChainToEnd(file, end + size % 2, named) || ChainToEnd(file, end, named);
}

// The header of the chunk of samples that the chunks from At lead to, each by its own size.
std::optional<std::uint64_t> ChainToSamples(TStartReader& file, std::uint64_t at, const TNamedId& named,
                                            const TSampleChunkForm& form) {
    std::uint8_t header[8];
    for (int link = 0; link < SAMPLE_CHAIN_LINKS; ++link) {
        if (!file.Read(at, header, 8) || !StartPrintableId(header))
            return std::nullopt;
        const std::string id(header, header + 4);
        const std::uint32_t size = file.Size32(header + 4);
        if (id == form.Id)
            return SamplesChunkWalksOn(file, at, size, named) ? std::optional<std::uint64_t>(at)
                                                              : std::nullopt;
        if (!named || !named(id))
            return std::nullopt;
        at += 8 + std::uint64_t{size} + size % 2;
    }
    return std::nullopt;
}

struct TSurvivingChain {
    std::uint64_t First = 0;
    std::uint64_t Samples = 0;
};

// The first named header at an even offset from From on (chunks start on even offsets) whose chain leads
// to the chunk of samples.
std::optional<TSurvivingChain> SurvivingChain(TStartReader& file, std::uint64_t from, const TNamedId& named,
                                              const TSampleChunkForm& form) {
    const std::uint64_t first = from & ~std::uint64_t{1};
    const std::uint64_t end = std::min(file.Size(), first + SAMPLE_CHAIN_REACH);
    if (end < first + 8)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(end - first));
    if (!file.Read(first, bytes.data(), bytes.size()))
        return std::nullopt;
    for (std::size_t at = 0; at + 8 <= bytes.size(); at += 2) {
        if (!StartPrintableId(&bytes[at]))
            continue;
        const std::string id(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + 4));
        if (id != form.Id && (!named || !named(id)))
            continue;
        if (const auto samples = ChainToSamples(file, first + at, named, form))
            return TSurvivingChain{first + at, *samples};
    }
    return std::nullopt;
}

} // namespace

std::optional<TDestroyedRun> DestroyedRunOf(const std::string& fileName, std::string& error) {
    TStartReader file(fileName, false);
    if (!file.Open()) {
        error = "cannot read '" + fileName + "'";
        return std::nullopt;
    }
    TDestroyedRun run;
    run.FileSize = file.Size();
    if (run.FileSize == 0 || !file.Read(0, &run.Value, 1)) {
        error = "'" + fileName + "' is empty";
        return std::nullopt;
    }
    run.End = file.EndOfRun(run.Value);
    run.Varying = run.End < ONE_VALUE_RUN;
    return run;
}

TSampleStartResult FindSampleStart(const std::string& fileName, std::uint32_t blockAlign,
                                   std::uint64_t frameOrigin, const TNamedId& named,
                                   const TSampleChunkForm& form) {
    std::string error;
    const auto run = DestroyedRunOf(fileName, error);
    TStartReader file(fileName, form.BigEndian);
    if (!run || !file.Open())
        return {std::nullopt, run ? "cannot read '" + fileName + "'" : error};
    TSampleStart found;
    found.FileSize = file.Size();
    found.DestroyedValue = run->Value;
    const std::uint64_t runEnd = run->End;
    found.Varying = run->Varying;
    found.DestroyedEnd = runEnd;
    std::uint64_t end = found.FileSize;
    if (const auto chain = SurvivingChain(file, runEnd, named, form)) {
        found.SurvivingHeader = chain->First;
        found.DataHeader = chain->Samples;
        if (found.Varying)
            found.DestroyedEnd = chain->First;
        std::uint8_t header[16];
        const std::size_t headerSize = form.OffsetAndBlockSize ? 16 : 8;
        if (!file.Read(chain->Samples, header, headerSize))
            return {std::nullopt, "'" + fileName + "' holds no sample frame after its destroyed region"};
        const std::uint32_t size = file.Size32(header + 4);
        found.Start = chain->Samples + headerSize + (form.OffsetAndBlockSize ? file.Size32(header + 8) : 0);
        if (size != 0 && size != 0xFFFFFFFF)
            end = std::min(end, chain->Samples + 8 + size);
    } else if (found.Varying) {
        return {std::nullopt,
                "'" + fileName +
                    "' starts with bytes of no one value, and no chunk header after them leads to "
                    "its samples: the rebuild needs to know where the samples start"};
    } else {
        // The first whole frame after the destroyed region: a frame the run reaches into is partly gone.
        const std::uint64_t past = runEnd > frameOrigin ? runEnd - frameOrigin : 0;
        found.Start = frameOrigin + (past + blockAlign - 1) / blockAlign * blockAlign;
    }
    if (found.Start >= end || end - found.Start < blockAlign)
        return {std::nullopt, "'" + fileName + "' holds no sample frame after its destroyed region"};
    found.Length = (end - found.Start) / blockAlign * blockAlign;
    return {found, {}};
}
