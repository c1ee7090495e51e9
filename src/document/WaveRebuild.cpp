/*
 * Builds a canonical WAVE header for given settings, plans a file of that header and samples
 * copied from a source, and proves a written file against the plan. ParseWaveSettings sets the
 * limits the arithmetic further down relies on, such as channels that are not zero and a byte rate
 * that fits 32 bits. PlanWaveRebuild keeps the header, the fmt bytes and the source range in
 * TWaveRebuild, and HoldsWaveRebuild later compares the file with them. The proof takes byte
 * order, chunk IDs and a samples prefix from the same struct, so it can walk other chunk layouts
 * too.
 */
#include "WaveRebuild.h"

#include "KsNumbers.h"
#include "RebuildSource.h"

#include <algorithm>
#include <array>
#include <fstream>

namespace {

constexpr std::uint16_t WAVE_FORMAT_PCM = 1;
constexpr std::uint16_t WAVE_FORMAT_IEEE_FLOAT = 3;
constexpr std::uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;
constexpr std::size_t READ_BLOCK = 64 * 1024;

void Put16(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8 & 0xFF));
}

// Writes the low 32 bits, lowest byte first. Higher bits are dropped without a sign, so a value
// has to fit before it comes here.
void Put32(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<std::uint8_t>(value >> shift & 0xFF));
}

void PutId(std::vector<std::uint8_t>& bytes, const char (&id)[5]) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(id[i]));
}

// The speaker positions writers give the channels when nothing else says them: the first ones in
// WAVE_FORMAT_EXTENSIBLE's order (front left, front right, centre, LFE, ...), centre for one channel.
std::uint32_t DefaultChannelMask(std::uint16_t channels) {
    if (channels == 1)
        return 0x4;
    // Two channels give (1 << 2) - 1 = 0x3, six give 0x3F. From 18 channels on the mask is 0,
    // which assigns no positions and also keeps the shift below the width of the type.
    return channels >= 18 ? 0 : (std::uint32_t{1} << channels) - 1;
}

bool ReadAt(std::ifstream& in, std::uint64_t offset, std::uint8_t* buffer, std::size_t count) {
    // A read that met the end of the file leaves the stream failed, and later reads would fail as
    // well without this. A count of zero succeeds, so chunks without data do not stop the walk.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return in.gcount() == static_cast<std::streamsize>(count);
}

std::uint64_t SizeOf(std::ifstream& in) {
    in.clear();
    in.seekg(0, std::ios::end);
    return static_cast<std::uint64_t>(in.tellg());
}

} // namespace

std::uint32_t TWaveSettings::BlockAlign() const {
    // Bits are rounded up to whole bytes: 20 bits take (20 + 7) / 8 = 3 bytes, so a stereo frame
    // has 6.
    return std::uint32_t{Channels} * ((std::uint32_t{Bits} + 7) / 8);
}

bool TWaveSettings::Extensible() const {
    return Channels > 2 || Bits > 16;
}

TWaveSettingsParse ParseWaveSettings(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t comma; (comma = text.find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(text.substr(from, comma - from));
    // The rest after the last comma is a part even when empty: "44100,2,16," has four parts and is
    // refused for its fourth.
    parts.push_back(text.substr(from));
    const auto refused = [&text](const std::string& why) {
        return TWaveSettingsParse{std::nullopt, "'" + text + "' is no RATE,CHANNELS,BITS[,float]: " + why};
    };
    if (parts.size() < 3 || parts.size() > 4)
        return refused("three or four parts");
    if (parts.size() == 4 && parts[3] != "float")
        return refused("the fourth part can only be float");
    const auto rate = ParseInt64(parts[0]);
    const auto channels = ParseInt64(parts[1]);
    const auto bits = ParseInt64(parts[2]);
    if (!rate || *rate < 1 || *rate > 0xFFFFFFFF)
        return refused("RATE is a number of samples a second from 1");
    if (!channels || *channels < 1 || *channels > 64)
        return refused("CHANNELS is a number from 1 to 64");
    const bool isFloat = parts.size() == 4;
    if (!bits || (isFloat ? *bits != 32 && *bits != 64 : *bits < 8 || *bits > 32))
        return refused(isFloat ? "float samples have 32 or 64 bits" : "BITS is a number from 8 to 32");
    TWaveSettings settings{static_cast<std::uint32_t>(*rate), static_cast<std::uint16_t>(*channels),
                           static_cast<std::uint16_t>(*bits), isFloat};
    // Multiplied in 64 bits, since the product can pass the 32-bit bytes-per-second field of fmt.
    // At the highest rate, one 8-bit channel just fits and two do not.
    if (std::uint64_t{settings.BlockAlign()} * settings.Rate > 0xFFFFFFFF)
        return refused("a second of such samples is more bytes than fmt can say");
    return {settings, {}};
}

std::string WaveSettingsText(const TWaveSettings& settings) {
    return std::to_string(settings.Rate) + " Hz, " + std::to_string(settings.Channels) +
           (settings.Channels == 1 ? " channel, " : " channels, ") + std::to_string(settings.Bits) +
           (settings.Float ? "-bit float" : "-bit PCM");
}

std::vector<std::uint8_t> CanonicalFmt(const TWaveSettings& settings) {
    const std::uint16_t tag = settings.Float ? WAVE_FORMAT_IEEE_FLOAT : WAVE_FORMAT_PCM;
    const std::uint32_t blockAlign = settings.BlockAlign();
    std::vector<std::uint8_t> fmt;
    Put16(fmt, settings.Extensible() ? WAVE_FORMAT_EXTENSIBLE : tag);
    Put16(fmt, settings.Channels);
    Put32(fmt, settings.Rate);
    Put32(fmt, std::uint64_t{settings.Rate} * blockAlign);
    Put16(fmt, blockAlign);
    // This is the room a sample takes, not its precision: 20-bit stereo gives 6 / 2 * 8 = 24 here,
    // and the 20 follows as the valid bits in the extensible part.
    Put16(fmt, blockAlign / settings.Channels * 8);
    if (settings.Extensible()) {
        // Counts the bytes after this field: 2 for valid bits, 4 for the mask and 16 for the GUID.
        Put16(fmt, 22);
        Put16(fmt, settings.Bits);
        Put32(fmt, DefaultChannelMask(settings.Channels));
        // The sub-format GUID: the format tag followed by the fixed part every such GUID shares.
        Put16(fmt, tag);
        const std::array<std::uint8_t, 14> guidRest = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                       0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), guidRest.begin(), guidRest.end());
    } else if (settings.Float) {
        Put16(fmt, 0);
    }
    return fmt;
}

std::vector<std::uint8_t> CanonicalWaveHeader(const TWaveSettings& settings, std::uint64_t dataSize) {
    const std::vector<std::uint8_t> fmt = CanonicalFmt(settings);
    std::vector<std::uint8_t> chunks;
    PutId(chunks, "fmt ");
    Put32(chunks, fmt.size());
    chunks.insert(chunks.end(), fmt.begin(), fmt.end());
    if (settings.Float) {
        PutId(chunks, "fact");
        Put32(chunks, 4);
        // Counts sample frames, not bytes: 1000 bytes of 32-bit float stereo make 1000 / 8 = 125.
        // A partial last frame is left out.
        Put32(chunks, dataSize / settings.BlockAlign());
    }
    PutId(chunks, "data");
    Put32(chunks, dataSize);
    std::vector<std::uint8_t> header;
    PutId(header, "RIFF");
    // The chunks are built first because their length is needed here. With a 16-byte fmt and 1001
    // data bytes this is 4 + 32 + 1001 + 1 = 1038; the pad byte counts here but not in the data
    // size.
    Put32(header, 4 + chunks.size() + dataSize + dataSize % 2);
    PutId(header, "WAVE");
    header.insert(header.end(), chunks.begin(), chunks.end());
    return header;
}

TWaveRebuild PlanWaveRebuild(const TWaveSettings& settings, const TSampleStart& start) {
    TWaveRebuild rebuild;
    rebuild.Header = CanonicalWaveHeader(settings, start.Length);
    rebuild.Fmt = CanonicalFmt(settings);
    rebuild.SourceStart = start.Start;
    rebuild.DataLength = start.Length;
    rebuild.Plan.Add(rebuild.Header);
    rebuild.Plan.Copy(0, start.Start, start.Length);
    // This is the pad byte that the RIFF size already counts for an odd length.
    if (start.Length % 2 != 0)
        rebuild.Plan.AddZeros(1);
    return rebuild;
}

bool HoldsWaveRebuild(const std::string& path, const std::string& source, const TWaveRebuild& rebuild) {
    std::ifstream in(path, std::ios::binary);
    std::ifstream from(source, std::ios::binary);
    if (!in || !from || SizeOf(in) != rebuild.Plan.NewSize())
        return false;
    std::vector<std::uint8_t> header(rebuild.Header.size());
    if (!ReadAt(in, 0, header.data(), header.size()) || header != rebuild.Header)
        return false;
    // The walk a reader makes: fmt as planned, then the data chunk holding the planned bytes.
    bool fmtSeen = false;
    std::optional<std::uint64_t> ds64DataSize;
    std::uint64_t at = 12;
    std::uint8_t chunk[8];
    const std::size_t prefix = rebuild.SamplesPrefix.size();
    while (ReadAt(in, at, chunk, 8)) {
        std::uint64_t size = RebuildNumberAt(chunk + 4, 4, rebuild.BigEndian);
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        // Reads just enough to compare with the prefix or with Fmt, and no more than the chunk
        // holds. The ds64 branch below needs 16 of these bytes.
        std::vector<std::uint8_t> start(
            std::min<std::size_t>(std::max(prefix, rebuild.Fmt.size()), static_cast<std::size_t>(size)));
        if (!ReadAt(in, at + 8, start.data(), start.size()))
            return false;
        if (id == "ds64" && size >= 28)
            ds64DataSize = RebuildNumberAt(start.data() + 8, 8, false);
        else if (id == rebuild.SamplesId && size == 0xFFFFFFFF && ds64DataSize)
            size = *ds64DataSize + prefix;
        // A chunk with the right ID but other first bytes is walked past. The first one that
        // matches settles the result, and the planned fmt must have come before it.
        if (id == rebuild.SamplesId && start.size() >= prefix &&
            std::equal(rebuild.SamplesPrefix.begin(), rebuild.SamplesPrefix.end(), start.begin())) {
            if (!fmtSeen || size != prefix + rebuild.DataLength)
                return false;
            const std::uint64_t samples = at + 8 + prefix;
            std::vector<std::uint8_t> written(READ_BLOCK);
            std::vector<std::uint8_t> original(READ_BLOCK);
            // Compares in blocks to keep memory small: 150000 bytes go as 65536, 65536 and 18928.
            // A length of zero passes at once.
            for (std::uint64_t done = 0; done < rebuild.DataLength;) {
                const auto count =
                    static_cast<std::size_t>(std::min<std::uint64_t>(READ_BLOCK, rebuild.DataLength - done));
                if (!ReadAt(in, samples + done, written.data(), count) ||
                    !ReadAt(from, rebuild.SourceStart + done, original.data(), count) ||
                    !std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(count),
                                original.begin()))
                    return false;
                done += count;
            }
            return true;
        }
        if (id == rebuild.FormatId && size == rebuild.Fmt.size() && start == rebuild.Fmt)
            fmtSeen = true;
        // Chunks start at even offsets: one at 100 with 5 data bytes is followed by one at 100 + 8
        // + 5 + 1 = 114.
        at += 8 + size + size % 2;
    }
    return false;
}
