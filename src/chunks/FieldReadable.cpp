// The readable view of the field decoder: the readable kinds' decoding, repeats and their numbers, and
// the values kept beside their records.
#include "FieldDecoder.h"

#include "FieldValues.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "KsText.h"

#include <algorithm>
#include <limits>

namespace {

// The kept bytes' blocks: a value (at most MAX_FIELD_TEXT bytes) lies in one, and their offsets fit
// in 32 bits.
constexpr std::uint32_t KEPT_BLOCK = 1u << 20;
constexpr std::size_t KEPT_BLOCKS = 4096;

// The text of a field's bytes: up to the first zero byte, as a four-character value is.
std::string_view UpToZero(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

// Whether Text is valid UTF-8: a chunk defined as UTF-8 may still hold other bytes, shown as Latin-1.
bool IsUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80         ? 1
                                   : (lead >> 5) == 6  ? 2
                                   : (lead >> 4) == 14 ? 3
                                   : (lead >> 3) == 30 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

bool IsToEnd(std::uint8_t kind) {
    return IsFieldKind(kind, TFieldKind::TextToEnd) || IsFieldKind(kind, TFieldKind::Utf8TextToEnd);
}

// Reads Count bytes at the position into Bytes; those past the end of the file are zero.
void ReadPadded(TBinaryFile& file, std::uint32_t count, std::string& bytes) {
    bytes.assign(count, '\0');
    if (count != 0)
        ReadBlock(file, count, bytes.data());
}

} // namespace

std::uint32_t TFieldDecoder::Keep(std::string_view bytes, std::uint64_t width, bool bigEndian, bool padded) {
    TKeptValue kept;
    kept.Width =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(width, std::numeric_limits<std::uint32_t>::max()));
    kept.BigEndian = bigEndian ? 1 : 0;
    kept.Padded = padded ? 1 : 0;
    if (FKeptBlocks.empty() || KEPT_BLOCK - FKeptUsed < bytes.size()) {
        // Four gibibytes of kept bytes come only from a file made to exhaust them; the rest keep none.
        if (FKeptBlocks.size() < KEPT_BLOCKS) {
            FKeptBlocks.push_back(std::make_unique<char[]>(KEPT_BLOCK));
            FKeptUsed = 0;
        } else {
            bytes = {};
        }
    }
    if (!bytes.empty()) {
        kept.At = static_cast<std::uint32_t>((FKeptBlocks.size() - 1) * KEPT_BLOCK + FKeptUsed);
        kept.Kept = static_cast<std::uint32_t>(bytes.size()) & 0x3FFFFFFF;
        std::copy(bytes.begin(), bytes.end(), FKeptBlocks.back().get() + FKeptUsed);
        FKeptUsed += static_cast<std::uint32_t>(bytes.size());
    }
    FKept.push_back(kept);
    return static_cast<std::uint32_t>(FKept.size() - 1);
}

void TFieldDecoder::StoreRuns(std::vector<TRepeatRun>& runs, std::uint64_t begin, std::uint64_t end) {
    // A pass decodes chunks in file order; only a chunk decoded again lands among the runs.
    if (FRuns.empty() || FRuns.back().End <= begin) {
        FRuns.insert(FRuns.end(), runs.begin(), runs.end());
        return;
    }
    const auto byStart = [](const TRepeatRun& run, std::uint64_t offset) { return run.Start < offset; };
    const auto first = std::lower_bound(FRuns.begin(), FRuns.end(), begin, byStart);
    const auto last = std::lower_bound(first, FRuns.end(), end, byStart);
    const auto at = FRuns.erase(first, last);
    FRuns.insert(at, runs.begin(), runs.end());
}

std::uint32_t TFieldDecoder::RepetitionAt(std::uint64_t offset) const {
    const auto after = std::upper_bound(FRuns.begin(), FRuns.end(), offset,
                                        [](std::uint64_t o, const TRepeatRun& run) { return o < run.Start; });
    if (after == FRuns.begin())
        return 0;
    const TRepeatRun& run = *(after - 1);
    if (offset >= run.End && offset != run.Start)
        return 0;
    const std::uint64_t number = run.First + (run.Stride == 0 ? 0 : (offset - run.Start) / run.Stride);
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(number, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t TFieldDecoder::DecodeReadably(TBinaryFile& file, const TRiffChunk& chunk, const TLayout& layout,
                                            bool bigEndian, TChunkInfoList& infos,
                                            const std::function<void(std::size_t)>& onField) {
    const std::uint64_t firstDataByte = chunk.Offset + 8;
    const std::uint64_t size = chunk.WalkSize();
    SeekBinaryFile(file, firstDataByte);
    std::uint64_t consumed = 0;
    // The value of each line as last read, for the counts of repeats after it. The buffers are the
    // decoder's, kept from chunk to chunk: a million chunks would otherwise cost three million allocations.
    std::vector<std::uint64_t>& values = FLineValues;
    values.assign(layout.Fields.size(), 0);
    std::vector<TRepeatRun>& runs = FChunkRuns;
    runs.clear();
    std::string& bytes = FFieldBytes;

    // Decodes the field of Line; false when the fields have used up the chunk.
    const auto decodeField = [&](std::size_t line) {
        const TLayoutField& field = layout.Fields[line];
        TChunkInfo& info = infos.emplace_back();
        const std::size_t index = infos.size() - 1;
        info.Offset = firstDataByte + consumed;
        info.Size = static_cast<std::uint8_t>(std::min<std::uint32_t>(field.Width, 255));
        info.Kind = field.Kind;
        info.Description = field.Description;
        std::uint64_t width = field.Width;
        if (!KeepsBytes(field.Kind, info.Size)) {
            info.Value = ReadValue(file, info.Size, bigEndian);
            values[line] = info.Value;
        } else if (IsToEnd(field.Kind)) {
            width = consumed < size ? size - consumed : 0;
            ReadPadded(file, static_cast<std::uint32_t>(std::min<std::uint64_t>(width, MAX_FIELD_TEXT)),
                       bytes);
            info.Value = Keep(UpToZero(bytes), width, bigEndian);
        } else if (IsFieldKind(field.Kind, TFieldKind::CountedText)) {
            const std::uint64_t count = ReadValue(file, info.Size, bigEndian);
            ReadPadded(file, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, MAX_FIELD_TEXT)),
                       bytes);
            // The count and its text fill an even number of bytes, a pad byte after an odd total.
            width = field.Width + count + ((field.Width + count) & 1);
            info.Value = Keep(UpToZero(bytes), width, bigEndian, width != field.Width + count);
        } else {
            ReadPadded(file, field.Width, bytes);
            if (IsTextKind(field.Kind)) {
                info.Value = Keep(UpToZero(bytes), width, bigEndian);
            } else if (IsFieldKind(field.Kind, TFieldKind::Guid) ||
                       IsFieldKind(field.Kind, TFieldKind::Extended)) {
                info.Value = Keep(bytes, width, bigEndian);
            } else {
                // A wide number keeps its value, least significant byte first, read in the file's order.
                const auto* raw = reinterpret_cast<const std::uint8_t*>(bytes.data());
                const std::uint64_t value =
                    DecodeUnsigned(raw, std::min<unsigned>(field.Width, 8), bigEndian);
                std::uint8_t kept[8];
                EncodeUnsigned(value, 8, false, kept);
                info.Value = Keep(std::string_view(reinterpret_cast<const char*>(kept), 8), width, bigEndian);
                values[line] = value;
            }
        }
        SeekBinaryFile(file, info.Offset + width);
        if (!field.Fault.empty())
            throw EFormatError(field.Fault);
        onField(index);
        consumed += width;
        return consumed < size;
    };

    bool goesOn = true;
    for (std::size_t line = 0; line < layout.Fields.size() && goesOn;) {
        const TLayoutField& field = layout.Fields[line];
        if (!IsRepeatKind(field.Kind)) {
            goesOn = decodeField(line);
            ++line;
            continue;
        }
        std::size_t groupEnd = line + 1;
        while (groupEnd < layout.Fields.size() && !IsRepeatKind(layout.Fields[groupEnd].Kind))
            ++groupEnd;
        std::uint64_t count = IsFieldKind(field.Kind, TFieldKind::RepeatCounted)
                                  ? values[field.CountField]
                                  : std::numeric_limits<std::uint64_t>::max();
        // A count of fixed-width repetitions that the chunk's size cannot hold is no count its writer
        // made: the raw samples of a soundfont's smpl read as a sampler chunk's loop count give millions.
        if (count != std::numeric_limits<std::uint64_t>::max()) {
            std::uint64_t groupWidth = 0;
            bool fixed = true;
            for (std::size_t member = line + 1; member < groupEnd; ++member) {
                groupWidth += layout.Fields[member].Width;
                fixed = fixed && !HasFileWidth(layout.Fields[member].Kind);
            }
            if (fixed && groupWidth != 0 && count > (size > consumed ? size - consumed : 0) / groupWidth)
                count = 0;
        }
        const std::size_t firstRun = runs.size();
        // Every repetition uses up some of the chunk or ends the repeat, so a count from the file is
        // bounded by the chunk's size.
        for (std::uint64_t number = 1; number <= count && consumed < size && groupEnd > line + 1; ++number) {
            const std::uint64_t start = consumed;
            for (std::size_t member = line + 1; member < groupEnd && goesOn; ++member)
                goesOn = decodeField(member);
            const std::uint64_t stride = consumed - start;
            TRepeatRun* last = runs.size() > firstRun ? &runs.back() : nullptr;
            if (last && last->End == firstDataByte + start && last->Stride == stride)
                last->End = firstDataByte + consumed;
            else
                runs.push_back({firstDataByte + start, firstDataByte + consumed, stride,
                                static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                    number, std::numeric_limits<std::uint32_t>::max()))});
            if (!goesOn || stride == 0)
                break;
        }
        line = groupEnd;
    }
    StoreRuns(runs, firstDataByte, firstDataByte + std::max(consumed, size));
    return consumed;
}

bool TFieldDecoder::ShowsReadably(const TChunkInfo& info) const {
    return FReadable && IsReadableKind(info.Kind);
}

bool TFieldDecoder::ShowsNumber(const TChunkInfo& info) const {
    return ShowsReadably(info) &&
           (IsFieldKind(info.Kind, TFieldKind::Signed) || IsFieldKind(info.Kind, TFieldKind::Unsigned) ||
            IsFieldKind(info.Kind, TFieldKind::Float) || IsFieldKind(info.Kind, TFieldKind::Extended));
}

bool TFieldDecoder::Keeps(const TChunkInfo& info) const {
    return ShowsReadably(info) && KeepsBytes(info.Kind, info.Size) && info.Value < FKept.size();
}

bool TFieldDecoder::EditsAsNumber(const TChunkInfo& info) const {
    return !(ShowsReadably(info) && KeepsBytes(info.Kind, info.Size));
}

std::uint64_t TFieldDecoder::ShownWidth(const TChunkInfo& info) const {
    return Keeps(info) ? FKept[info.Value].Width : info.Size;
}

std::string_view TFieldDecoder::KeptBytes(const TChunkInfo& info) const {
    if (!Keeps(info))
        return {};
    const TKeptValue& kept = FKept[info.Value];
    if (kept.Kept == 0)
        return {};
    return {FKeptBlocks[kept.At / KEPT_BLOCK].get() + kept.At % KEPT_BLOCK, kept.Kept};
}

void TFieldDecoder::AppendReadableValue(std::string& out, const TChunkInfo& info,
                                        std::size_t characters) const {
    std::string_view kept = KeptBytes(info);
    // A Latin-1 text has a character a byte: a label needs no more of it than it shows.
    if (!IsFieldKind(info.Kind, TFieldKind::Utf8TextToEnd))
        kept = kept.substr(0, characters);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(kept.data());
    if (IsTextKind(info.Kind)) {
        if (IsFieldKind(info.Kind, TFieldKind::Utf8TextToEnd) && IsUtf8(kept))
            out.append(kept);
        else
            AppendFileBytes(out, kept, FValueBytes);
    } else if (IsFieldKind(info.Kind, TFieldKind::Guid)) {
        if (kept.size() == 16)
            AppendGuidValue(out, bytes, FKept[info.Value].BigEndian);
    } else if (IsFieldKind(info.Kind, TFieldKind::Extended)) {
        if (kept.size() == 10)
            AppendExtendedValue(out, bytes, FKept[info.Value].BigEndian);
    } else {
        const bool wide = Keeps(info);
        const std::uint64_t raw =
            wide ? (kept.size() == 8 ? DecodeUnsigned(bytes, 8, false) : 0) : info.Value;
        const std::uint16_t parameter =
            info.Description < FParts.size() ? FParts[info.Description].Parameter : std::uint16_t{0};
        AppendNumberValue(out, info.Kind, raw, std::min<unsigned>(info.Size, 8), FDescriptions[parameter]);
    }
}

void TFieldDecoder::AppendLabelValue(std::string& out, const TChunkInfo& info) const {
    std::string value;
    AppendReadableValue(value, info, MAX_LABEL_VALUE + 1);
    // A label is one line: the line breaks and tabs of a text show as blanks.
    std::replace_if(
        value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
    std::size_t characters = 0;
    std::size_t cut = value.size();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (!StartsCharacter(value[i]))
            continue;
        if (characters == MAX_LABEL_VALUE - 1)
            cut = i;
        ++characters;
    }
    if (characters > MAX_LABEL_VALUE) {
        value.resize(cut);
        value.append("\xE2\x80\xA6");
        characters = MAX_LABEL_VALUE;
    }
    if (characters < 13)
        out.append(13 - characters, ' ');
    out.append(value);
}

std::optional<std::string_view> TFieldDecoder::TextBytes(const TChunkInfo& info) const {
    if (!ShowsReadably(info) || !IsTextKind(info.Kind))
        return std::nullopt;
    return KeptBytes(info);
}

std::optional<TFieldText> TFieldDecoder::TextOf(const TChunkInfo& info) const {
    if (!ShowsReadably(info) || !IsTextKind(info.Kind) || !Keeps(info))
        return std::nullopt;
    const TKeptValue& kept = FKept[info.Value];
    TFieldText text;
    text.Offset = info.Offset;
    text.Width = kept.Width;
    text.ToEnd = IsToEnd(info.Kind);
    text.Encoding =
        IsFieldKind(info.Kind, TFieldKind::Utf8TextToEnd) ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
    if (IsFieldKind(info.Kind, TFieldKind::CountedText)) {
        // The count before the text, and the pad byte after an odd total, are not the text's.
        text.Offset += info.Size;
        text.Width = kept.Width - info.Size - kept.Padded;
    }
    text.Text.assign(KeptBytes(info));
    return text;
}

bool TFieldDecoder::SameValue(const TChunkInfo& info, const TFieldDecoder& other,
                              const TChunkInfo& otherInfo) const {
    if (!Keeps(info) && !other.Keeps(otherInfo))
        return info.Value == otherInfo.Value && info.Size == otherInfo.Size;
    std::string mine;
    std::string theirs;
    AppendValueText(mine, info);
    other.AppendValueText(theirs, otherInfo);
    return mine == theirs && ShownWidth(info) == other.ShownWidth(otherInfo);
}
