#include "FieldDecoder.h"

#include "KsFile.h"
#include "KsFormat.h"
#include "KsNumbers.h"
#include "KsText.h"

namespace {

constexpr std::uint8_t KIND_CHARACTERS = 1;
constexpr std::uint8_t KIND_CODEC = 10;
constexpr std::uint8_t KIND_SOUND_FORMAT = 11;

// A layout value is seen as a profile read with a 260-byte buffer sees it.
constexpr std::size_t MAX_VALUE_LENGTH = 259;

std::uint8_t LowByteOf(std::string_view text) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(ParseInteger(text).value_or(0)) & 0xFF);
}

std::string Description(std::string_view text, std::uint8_t kind, std::uint32_t value,
                        const TRiffChunkReader& names) {
    switch (kind) {
    case KIND_CODEC:
        return Format(text, {names.CodecName(ValueText(value))});
    case KIND_SOUND_FORMAT:
        return Format(text, {names.SoundFormatName(value)});
    default:
        return std::string(text);
    }
}

std::string FieldLabel(const TChunkInfo& info, const std::string& description) {
    if (info.Kind == KIND_CHARACTERS || info.Kind == KIND_CODEC)
        return Format("%s%.8x,%.2d: %13s : %s",
                      {"0x", info.Offset, std::int32_t{info.Size}, ValueText(info.Value), description});
    return Format("%s%.8x,%.2d: %13.u : %s",
                  {"0x", info.Offset, std::int32_t{info.Size}, info.Value, description});
}

} // namespace

TFieldDecoder::TFieldDecoder(std::string layoutFileName) : FLayouts(std::move(layoutFileName)) {}

std::string_view TFieldDecoder::SectionOf(const TRiffChunk& chunk) {
    const std::string_view id = IdText(chunk.ID);
    return id == "strf" && chunk.Size == 40 ? "strf-VIDEO" : id;
}

void TFieldDecoder::RefreshLayouts() {
    if (FLayouts.Refresh())
        FHasLayout.Clear();
}

bool TFieldDecoder::HasLayout(const TRiffChunk& chunk) {
    if (chunk.IsContainer)
        return false;
    // The section of a "strf" chunk depends on its size as well, so only other IDs are remembered.
    const bool byIdAlone = IdText(chunk.ID) != "strf";
    const std::uint32_t key = TIdMap::KeyOf(chunk.ID);
    if (byIdAlone)
        if (const auto known = FHasLayout.Find(key))
            return *known == 1;
    const bool has = !FLayouts.Snapshot()->Value(SectionOf(chunk), "0").empty();
    if (byIdAlone)
        FHasLayout.Store(key, has ? 1 : 0);
    return has;
}

std::uint64_t TFieldDecoder::Decode(const std::string& fileName, const TRiffChunk& chunk, bool bigEndian,
                                    const TRiffChunkReader& names, TChunkInfoList& infos,
                                    const std::function<void(std::size_t)>& onField) const {
    TBinaryFile file;
    if (!OpenBinaryFile(fileName, file, FILE_MODE_READ))
        return 0;
    const std::uint64_t firstDataByte = chunk.Offset + 8;
    const std::string_view section = SectionOf(chunk);
    const TProfileSnapshot& layouts = *FLayouts.Snapshot();
    SeekBinaryFile(file, firstDataByte);

    std::uint64_t consumed = 0;
    for (std::uint32_t field = 0;; ++field) {
        const std::string_view value =
            layouts.Value(section, std::to_string(field)).substr(0, MAX_VALUE_LENGTH);
        if (value.empty())
            break;
        const std::size_t firstTab = PosOfCharSet(value, "\t", 1);
        const std::size_t secondTab = firstTab == 0 ? 0 : PosOfCharSet(value, "\t", firstTab + 1);
        if (secondTab == 0)
            break;

        TChunkInfo& info = infos.emplace_back();
        const std::size_t index = infos.size() - 1;
        info.Offset = firstDataByte + consumed;
        info.Size = LowByteOf(value.substr(0, firstTab - 1));
        info.Kind = LowByteOf(value.substr(firstTab, secondTab - firstTab - 1));
        info.Value = ReadValue(file, info.Size, bigEndian);
        // The file closes with its variable when a faulty template throws here.
        const std::string description = Description(value.substr(secondTab), info.Kind, info.Value, names);
        info.Text = FieldLabel(info, description);
        onField(index);

        consumed += info.Size;
        if (consumed >= chunk.Size)
            break;
    }
    return consumed;
}

std::uint32_t WriteChunkInfo(const std::string& fileName, const TChunkInfo& info, bool bigEndian) {
    TBinaryFile file;
    if (!OpenBinaryFile(fileName, file, FILE_MODE_WRITE))
        return 0;
    SeekBinaryFile(file, info.Offset);
    return WriteValue(file, info.Size, info.Value, bigEndian);
}

std::vector<std::uint8_t> FieldValueBytes(const TChunkInfo& info, bool bigEndian) {
    std::uint8_t bytes[4];
    const std::uint32_t count = EncodeValue(info.Size, info.Value, bigEndian, bytes);
    return {bytes, bytes + count};
}
