#include "Rf64Tool.h"

#include "ChunkDocument.h"
#include "Ds64.h"
#include "EditScan.h"
#include "KsFile.h"
#include "KsFormat.h"
#include "KsText.h"
#include "NoticesTo.h"
#include "ToolSupport.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

inline constexpr std::uint64_t RF64_JUNK_AT = 12;
inline constexpr std::uint32_t RF64_CHUNK_HEADER = 8;

struct TRf64Layout {
    std::uint64_t RiffSize = 0;
    std::uint64_t DataOffset = 0;
    std::uint64_t DataSize = 0;
    std::uint64_t SampleCount = 0;
    std::uint64_t JunkSize = 0;
    // The chunks as they will read after the write, but for the form and the ds64/JUNK at 12.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Others;
};

struct TRf64Plan {
    std::optional<TRf64Layout> Layout;
    std::string Refusal;
};

bool HasId(const TRiffChunk& chunk, const char* id) {
    return std::memcmp(chunk.ID, id, 4) == 0;
}

void PutLittleEndian(std::vector<std::uint8_t>& bytes, std::uint64_t value, unsigned length) {
    for (unsigned i = 0; i < length; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutId(std::vector<std::uint8_t>& bytes, const char* id) {
    bytes.insert(bytes.end(), id, id + 4);
}

std::optional<std::uint16_t> BlockAlign(const std::string& fileName, const TRiffChunk& format) {
    constexpr std::uint64_t blockAlignAt = RF64_CHUNK_HEADER + 12;
    if (format.WalkSize() < 14)
        return std::nullopt;
    const auto bytes = ReadBytesAt(fileName, format.Offset + blockAlignAt, 2);
    if (!bytes)
        return std::nullopt;
    return static_cast<std::uint16_t>((*bytes)[0] | ((*bytes)[1] << 8));
}

TRf64Plan PlanToRf64(const TChunkDocument& document, const std::string& fileName) {
    const TChunkList& chunks = document.Chunks();
    if (chunks.size() < 2 || !HasId(chunks[0], "RIFF") || std::memcmp(chunks[0].SubID, "WAVE", 4) != 0 ||
        chunks[0].SizeSource() != TSizeSource::Wrapped)
        return {std::nullopt, "not a RIFF/WAVE whose sizes wrapped past 4 GiB: nothing to turn into RF64"};
    TRf64Layout layout;
    layout.RiffSize = chunks[0].WalkSize();
    const TRiffChunk* format = nullptr;
    const TRiffChunk* data = nullptr;
    for (std::size_t i = 1; i < chunks.size(); ++i) {
        const TRiffChunk& chunk = chunks[i];
        if (chunk.Level == 1 && HasId(chunk, "fmt ") && !format)
            format = &chunk;
        if (chunk.Level == 1 && HasId(chunk, "data") && !data)
            data = &chunk;
        if (chunk.Offset != RF64_JUNK_AT)
            layout.Others.emplace_back(chunk.Offset, chunk.WalkSize());
    }
    const TRiffChunk& junk = chunks[1];
    if (junk.Offset != RF64_JUNK_AT || !HasId(junk, "JUNK") || junk.WalkSize() < DS64_MINIMUM_SIZE)
        return {std::nullopt,
                "no JUNK chunk of 28 bytes or more right after WAVE to hold the ds64 chunk: the "
                "headers cannot be written in place"};
    if (!format || !data)
        return {std::nullopt, "the WAVE form has no 'fmt ' or no 'data' chunk"};
    const std::optional<std::uint16_t> blockAlign = BlockAlign(fileName, *format);
    if (!blockAlign || *blockAlign == 0)
        return {std::nullopt, "the 'fmt ' chunk gives no block align to count the sample frames with"};
    layout.JunkSize = junk.WalkSize();
    layout.DataOffset = data->Offset;
    layout.DataSize = data->WalkSize();
    layout.SampleCount = layout.DataSize / *blockAlign;
    return {layout, {}};
}

// A JUNK with room for more than ds64 keeps the rest as a smaller JUNK; room for less than a chunk
// header is left in the ds64 chunk, which its readers skip after the table.
bool SplitsJunk(const TRf64Layout& layout) {
    return layout.JunkSize >= DS64_MINIMUM_SIZE + RF64_CHUNK_HEADER;
}

std::vector<std::uint8_t> Ds64Bytes(const TRf64Layout& layout) {
    std::vector<std::uint8_t> bytes;
    PutId(bytes, "ds64");
    PutLittleEndian(bytes, SplitsJunk(layout) ? DS64_MINIMUM_SIZE : layout.JunkSize, 4);
    PutLittleEndian(bytes, layout.RiffSize, 8);
    PutLittleEndian(bytes, layout.DataSize, 8);
    PutLittleEndian(bytes, layout.SampleCount, 8);
    PutLittleEndian(bytes, 0, 4);
    if (SplitsJunk(layout)) {
        PutId(bytes, "JUNK");
        PutLittleEndian(bytes, layout.JunkSize - DS64_MINIMUM_SIZE - RF64_CHUNK_HEADER, 4);
    }
    return bytes;
}

std::optional<std::vector<TByteReplacement>> Rf64Changes(const std::string& fileName,
                                                         const TRf64Layout& layout) {
    std::vector<std::uint8_t> form;
    PutId(form, "RF64");
    PutLittleEndian(form, PLACEHOLDER_SIZE, 4);
    std::vector<std::uint8_t> dataSize;
    PutLittleEndian(dataSize, PLACEHOLDER_SIZE, 4);
    std::vector<TByteReplacement> changes{
        {RF64_JUNK_AT, {}, Ds64Bytes(layout)}, {layout.DataOffset + 4, {}, dataSize}, {0, {}, form}};
    for (TByteReplacement& change : changes) {
        auto expected =
            ReadBytesAt(fileName, change.Offset, static_cast<std::uint32_t>(change.Replacement.size()));
        if (!expected)
            return std::nullopt;
        change.Expected = std::move(*expected);
    }
    return changes;
}

std::string Rf64PlanText(const TRf64Layout& layout) {
    std::string text =
        Format("RF64 in place: RIFF size %s, data size %s (data at 0x%.8x), %s sample frames\n",
               {std::to_string(layout.RiffSize), std::to_string(layout.DataSize), layout.DataOffset,
                std::to_string(layout.SampleCount)});
    text += Format("0x00000000: RIFF -> RF64, size 0xFFFFFFFF; 0x%.8x: data size 0xFFFFFFFF\n",
                   {layout.DataOffset + 4});
    text += SplitsJunk(layout)
                ? Format("0x0000000C: JUNK of %s bytes -> ds64 of 28 bytes and JUNK of %s bytes\n",
                         {std::to_string(layout.JunkSize),
                          std::to_string(layout.JunkSize - DS64_MINIMUM_SIZE - RF64_CHUNK_HEADER)})
                : Format("0x0000000C: JUNK of %s bytes -> ds64 of %s bytes\n",
                         {std::to_string(layout.JunkSize), std::to_string(layout.JunkSize)});
    return text;
}

// The file read back as RF64: the ds64 sizes taken, and every other chunk (the samples among them) where
// and as long as it was.
std::optional<std::string> Rf64ReadBackError(const std::string& fileName, const TEditOptions& options,
                                             const TRf64Layout& layout, std::ostream& err) {
    TChunkDocument document(options.DefinitionsDir);
    if (!ScanForChange(document, fileName, {{false, true, true}, false, true}, err))
        return std::string("cannot be read back");
    const TChunkList& chunks = document.Chunks();
    if (chunks.size() < 2 || !HasId(chunks[0], "RF64") || chunks[0].WalkSize() != layout.RiffSize)
        return std::string("does not read back as RF64 of the true size");
    if (!HasId(chunks[1], "ds64") || chunks[1].Offset != RF64_JUNK_AT)
        return std::string("has no ds64 chunk after WAVE when read back");
    std::vector<std::pair<std::uint64_t, std::uint64_t>> others;
    for (std::size_t i = 1; i < chunks.size(); ++i)
        if (chunks[i].Offset != RF64_JUNK_AT)
            others.emplace_back(chunks[i].Offset, chunks[i].WalkSize());
    if (SplitsJunk(layout) &&
        (others.empty() || others.front().first != RF64_JUNK_AT + RF64_CHUNK_HEADER + DS64_MINIMUM_SIZE))
        return std::string("lacks the smaller JUNK chunk after ds64 when read back");
    if (SplitsJunk(layout))
        others.erase(others.begin());
    if (others != layout.Others)
        return std::string("does not read back with its chunks where and as long as they were");
    return std::nullopt;
}

void Restore(TChunkDocument& document, const std::vector<TByteReplacement>& written) {
    for (auto change = written.rbegin(); change != written.rend(); ++change)
        static_cast<void>(
            document.ChunkReader->WriteChange({change->Offset, change->Replacement, change->Expected}));
}

} // namespace

int RunToRf64(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    if (!ScanForChange(document, options.FileName, {{false, true, true}, false, true}, err))
        return 1;
    const TRf64Plan plan = PlanToRf64(document, options.FileName);
    if (!plan.Layout) {
        err << EDIT_MESSAGE_PREFIX << shownName << ": " << plan.Refusal << "; nothing written\n";
        return 1;
    }
    const TRf64Layout& layout = *plan.Layout;
    const auto changes = Rf64Changes(options.FileName, layout);
    if (!changes) {
        err << EDIT_MESSAGE_PREFIX << "cannot read the headers of " << shownName << "; nothing written\n";
        return 1;
    }
    out << Rf64PlanText(layout);
    if (options.DryRun) {
        out << "(dry run: nothing written)\n";
        return 0;
    }
    std::vector<TByteReplacement> written;
    for (const TByteReplacement& change : *changes) {
        if (document.ChunkReader->WriteChange(change) != TReplaceResult::Replaced) {
            Restore(document, written);
            err << EDIT_MESSAGE_PREFIX << "cannot write " << shownName
                << Format(" at 0x%.8x; the headers written before it are put back\n", {change.Offset});
            return 1;
        }
        written.push_back(change);
    }
    if (const auto why = Rf64ReadBackError(options.FileName, options, layout, err)) {
        Restore(document, written);
        err << EDIT_MESSAGE_PREFIX << shownName << " " << *why << "; the old headers are put back\n";
        return 1;
    }
    out << "written and read back as RF64\n";
    return 0;
}
