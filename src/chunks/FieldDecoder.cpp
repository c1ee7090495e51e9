#include "FieldDecoder.h"

#include "FieldValues.h"
#include "KsFormat.h"
#include "KsNumbers.h"
#include "KsText.h"

#include <algorithm>
#include <limits>

namespace {

std::uint8_t LowByteOf(std::string_view text) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(ParseInteger(text).value_or(0)) & 0xFF);
}

bool IsTemplate(std::uint8_t kind) {
    return IsFieldKind(kind, TFieldKind::Codec) || IsFieldKind(kind, TFieldKind::SoundFormat);
}

// "%.2d" of a width.
void AppendWidth(std::string& out, std::uint64_t width) {
    if (width >= 100) {
        out.append(std::to_string(width));
        return;
    }
    out.push_back(static_cast<char>('0' + width / 10 % 10));
    out.push_back(static_cast<char>('0' + width % 10));
}

// The bytes of one instrument record of a soundfont's inst chunk.
constexpr std::uint32_t SOUNDFONT_INSTRUMENT = 22;

// A line of a readable kind that names a unit, bits or a count gives it after the description's last TAB.
bool HasParameter(std::uint8_t kind) {
    return IsFieldKind(kind, TFieldKind::Hundredths) || IsFieldKind(kind, TFieldKind::BitSet) ||
           IsFieldKind(kind, TFieldKind::RepeatCounted);
}

} // namespace

TFieldDecoder::TFieldDecoder(std::string layoutFileName) : FLayouts(std::move(layoutFileName)) {
    ClearDescriptions();
}

std::string_view TFieldDecoder::SectionOf(const TRiffChunk& chunk) {
    const std::string_view id = IdText(chunk.ID);
    return id == "strf" && chunk.Size == 40 ? "strf-VIDEO" : id;
}

void TFieldDecoder::RefreshLayouts() {
    if (!FLayouts.Refresh())
        return;
    // Records decoded by the old layouts keep their descriptions; only the parsed layouts go.
    FParsed.clear();
    FLayoutById.Clear();
    FBySection.clear();
}

void TFieldDecoder::ClearDescriptions() {
    FParsed.clear();
    FLayoutById.Clear();
    FBySection.clear();
    FDescriptions.assign(1, std::string());
    FDescriptionIndex.clear();
    FParts.assign(1, TDescriptionParts{});
    FLongWidths.clear();
    FRuns.clear();
    ForgetShownFile();
}

void TFieldDecoder::SetReadable(bool readable) {
    if (readable == FReadable)
        return;
    FReadable = readable;
    FParsed.clear();
    FLayoutById.Clear();
    FBySection.clear();
}

std::uint16_t TFieldDecoder::Intern(std::string_view description, TDescriptionParts parts) {
    std::string key(description);
    if (parts.Repeat != 0 || parts.Parameter != 0) {
        // A field in a repeat or with a parameter is another description than its text alone.
        key.push_back('\0');
        key.append(std::to_string(parts.Repeat)).push_back('\0');
        key.append(std::to_string(parts.Parameter));
    }
    const auto found = FDescriptionIndex.find(key);
    if (found != FDescriptionIndex.end())
        return found->second;
    // More distinct descriptions than an index holds only come from a layout file made to exhaust it;
    // the rest then show none.
    if (FDescriptions.size() > std::numeric_limits<std::uint16_t>::max())
        return 0;
    const auto index = static_cast<std::uint16_t>(FDescriptions.size());
    FDescriptions.emplace_back(description);
    FParts.push_back(parts);
    FDescriptionIndex.emplace(std::move(key), index);
    return index;
}

TFieldDecoder::TLayout TFieldDecoder::ParseLayout(std::string_view plainSection) {
    TLayout layout;
    const TProfileSnapshot& layouts = *FLayouts.Snapshot();
    const std::string readableSection = std::string(plainSection) + "+";
    const std::string_view section =
        FReadable && layouts.HasSection(readableSection) ? std::string_view(readableSection) : plainSection;
    std::uint16_t repeat = 0; // the description of the repeat the lines are in
    std::uint64_t end = 0;
    for (std::uint32_t field = 0;; ++field) {
        const std::string_view value =
            layouts.Value(section, std::to_string(field)).substr(0, ProfileValueLimit);
        if (value.empty())
            break;
        const std::size_t firstTab = PosOfCharSet(value, "\t", 1);
        const std::size_t secondTab = firstTab == 0 ? 0 : PosOfCharSet(value, "\t", firstTab + 1);
        if (secondTab == 0)
            break;
        TLayoutField parsed;
        parsed.Kind = LowByteOf(value.substr(firstTab, secondTab - firstTab - 1));
        const std::string_view widthText = value.substr(0, firstTab - 1);
        // A text of 256 bytes (a bext's Description) is one field: the readable view takes a text's
        // whole width, where the earlier release took its low 8 bits.
        parsed.Width = FReadable && IsFieldKind(parsed.Kind, TFieldKind::Text)
                           ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(
                                 ParseInteger(widthText).value_or(0), 0, MAX_FIELD_TEXT))
                           : LowByteOf(widthText);
        std::string_view description = value.substr(secondTab);
        TDescriptionParts parts;
        if (FReadable && HasParameter(parsed.Kind)) {
            const std::size_t lastTab = description.rfind('\t');
            if (lastTab != std::string_view::npos) {
                const std::string_view parameter = description.substr(lastTab + 1);
                description = description.substr(0, lastTab);
                if (IsFieldKind(parsed.Kind, TFieldKind::RepeatCounted))
                    // A count must come from an earlier line; any other makes the repeat empty.
                    parsed.CountField = static_cast<std::uint32_t>(
                        std::clamp<std::int64_t>(ParseInteger(parameter).value_or(field), 0, field));
                else
                    parts.Parameter = Intern(parameter);
            } else if (IsFieldKind(parsed.Kind, TFieldKind::RepeatCounted)) {
                parsed.CountField = field;
            }
        }
        if (FReadable && IsRepeatKind(parsed.Kind)) {
            parsed.Description = Intern(description);
            repeat = parsed.Description;
        } else {
            parts.Repeat = FReadable ? repeat : 0;
            parsed.Description = Intern(description, parts);
        }
        // A template that cannot be formatted with a name fails with any name: found once here, raised
        // when a chunk reaches the field.
        if (IsTemplate(parsed.Kind)) {
            try {
                static_cast<void>(Format(description, {""}));
            } catch (const EFormatError& error) {
                parsed.Fault = error.what();
            }
        }
        end += parsed.Width;
        layout.Readable = layout.Readable || (FReadable && IsReadableKind(parsed.Kind));
        layout.Fields.push_back(std::move(parsed));
        layout.EndOfField.push_back(end);
    }
    return layout;
}

std::string_view TFieldDecoder::ReadableSectionOf(const TRiffChunk& chunk) const {
    // A soundfont's inst chunk holds records of 22 bytes; a WAVE's holds 7 bytes.
    if (FReadable && IdText(chunk.ID) == "inst" && chunk.Size != 0 && chunk.Size % SOUNDFONT_INSTRUMENT == 0)
        return "inst-soundfont";
    return SectionOf(chunk);
}

const TFieldDecoder::TLayout& TFieldDecoder::LayoutOf(const TRiffChunk& chunk) {
    // The section of a "strf" chunk (and in the readable view an "inst" chunk) depends on its size as
    // well, so only other IDs are kept by ID.
    const std::string_view id = IdText(chunk.ID);
    if (id != "strf" && (id != "inst" || !FReadable)) {
        const std::uint32_t key = TIdMap::KeyOf(chunk.ID);
        if (const auto known = FLayoutById.Find(key))
            return FParsed[*known];
        FParsed.push_back(ParseLayout(SectionOf(chunk)));
        FLayoutById.Store(key, static_cast<std::uint32_t>(FParsed.size() - 1));
        return FParsed.back();
    }
    const std::string section(ReadableSectionOf(chunk));
    const auto found = FBySection.find(section);
    if (found != FBySection.end())
        return FParsed[found->second];
    FParsed.push_back(ParseLayout(section));
    FBySection.emplace(section, FParsed.size() - 1);
    return FParsed.back();
}

bool TFieldDecoder::HasLayout(const TRiffChunk& chunk) {
    return !chunk.IsContainer() && !LayoutOf(chunk).Fields.empty();
}

std::size_t TFieldDecoder::FieldCount(const TRiffChunk& chunk) {
    if (chunk.IsContainer())
        return 0;
    const TLayout& layout = LayoutOf(chunk);
    if (chunk.WalkSize() == 0)
        return std::min<std::size_t>(layout.Fields.size(), 1);
    // Fields are read until their widths reach the chunk's size; the one that reaches it counts.
    const auto reaching =
        std::lower_bound(layout.EndOfField.begin(), layout.EndOfField.end(), chunk.WalkSize());
    return reaching == layout.EndOfField.end()
               ? layout.Fields.size()
               : static_cast<std::size_t>(reaching - layout.EndOfField.begin()) + 1;
}

std::uint64_t TFieldDecoder::Decode(TBinaryFile& file, const TRiffChunk& chunk, bool bigEndian,
                                    TChunkInfoList& infos, const std::function<void(std::size_t)>& onField) {
    if (file.FHandle < 0 || chunk.IsContainer())
        return 0;
    ForgetShownFile();
    if (FShownName != file.FFileName)
        FShownName = file.FFileName;
    const TLayout& layout = LayoutOf(chunk);
    if (layout.Readable)
        return DecodeReadably(file, chunk, layout, bigEndian, infos, onField);
    const std::uint64_t firstDataByte = chunk.Offset + 8;
    SeekBinaryFile(file, firstDataByte);

    std::uint64_t consumed = 0;
    for (const TLayoutField& field : layout.Fields) {
        TChunkInfo& info = infos.emplace_back();
        const std::size_t index = infos.size() - 1;
        info.Offset = firstDataByte + consumed;
        info.Size = static_cast<std::uint8_t>(field.Width);
        info.Kind = field.Kind;
        info.Description = field.Description;
        info.Value = ReadValue(file, info.Size, bigEndian);
        if (!field.Fault.empty())
            throw EFormatError(field.Fault);
        onField(index);

        consumed += info.Size;
        if (consumed >= chunk.WalkSize())
            break;
    }
    return consumed;
}

void TFieldDecoder::AppendLabel(std::string& out, const TChunkInfo& info,
                                const TRiffChunkReader& names) const {
    out.append("0x");
    AppendHex8(out, info.Offset);
    out.push_back(',');
    AppendWidth(out, ShownWidth(info));
    out.append(": ");
    if (ShowsReadably(info)) {
        AppendLabelValue(out, info);
    } else if (ShowsCharacters(info)) {
        // Each byte is one character, so the padding counts bytes in either form.
        const std::string characters = ValueText(info.Value);
        out.append(13 - characters.size(), ' ');
        AppendFileBytes(out, characters, FValueBytes);
    } else {
        AppendUnsignedRight(out, info.Value, 13);
    }
    out.append(" : ");
    AppendDescriptionText(out, info, names);
}

bool TFieldDecoder::ShowsCharacters(const TChunkInfo& info) {
    return IsFieldKind(info.Kind, TFieldKind::Characters) || IsFieldKind(info.Kind, TFieldKind::Codec);
}

bool TFieldDecoder::DescriptionNamesValue(const TChunkInfo& info) const {
    return IsTemplate(info.Kind) ||
           (info.Description < FParts.size() && FParts[info.Description].Repeat != 0);
}

void TFieldDecoder::AppendValueText(std::string& out, const TChunkInfo& info) const {
    if (ShowsReadably(info))
        AppendReadableValue(out, info);
    else if (ShowsCharacters(info))
        AppendLatin1AsUtf8(out, ValueText(info.Value));
    else
        out.append(std::to_string(info.Value));
}

void TFieldDecoder::AppendDescriptionText(std::string& out, const TChunkInfo& info,
                                          const TRiffChunkReader& names) const {
    const std::string_view description = info.Description < FDescriptions.size()
                                             ? std::string_view(FDescriptions[info.Description])
                                             : std::string_view();
    // Templates were checked when their layout was parsed; one that failed has no record that shows.
    const std::size_t start = out.size();
    if (info.Description < FParts.size() && FParts[info.Description].Repeat != 0) {
        out.append(FDescriptions[FParts[info.Description].Repeat]);
        if (const std::uint32_t number = RepetitionAt(info.Offset); number != 0)
            out.append(" ").append(std::to_string(number));
        out.append(": ");
    }
    if (IsFieldKind(info.Kind, TFieldKind::Codec))
        AppendFormat(out, description, {names.CodecName(ValueText(info.Value))});
    else if (IsFieldKind(info.Kind, TFieldKind::SoundFormat))
        AppendFormat(out, description, {names.SoundFormatName(info.Value)});
    else
        out.append(description);
    if (out.size() - start > MAX_DESCRIPTION_TEXT) {
        out.resize(start + MAX_DESCRIPTION_TEXT);
        out.append(DESCRIPTION_CUT_NOTE);
    }
}

TByteReplacement FieldChange(const TChunkInfo& asRead, const TChunkInfo& edited, bool readBigEndian,
                             bool writeBigEndian) {
    return {asRead.Offset, FieldValueBytes(asRead, readBigEndian), FieldValueBytes(edited, writeBigEndian)};
}

std::vector<std::uint8_t> FieldValueBytes(const TChunkInfo& info, bool bigEndian) {
    std::uint8_t bytes[4];
    const std::uint32_t count = EncodeValue(info.Size, info.Value, bigEndian, bytes);
    return {bytes, bytes + count};
}
