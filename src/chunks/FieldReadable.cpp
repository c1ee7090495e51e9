// The readable view of the field decoder: the readable kinds' decoding, repeats and their numbers, and
// the values read from the file when they are shown.
#include "FieldDecoder.h"

#include "FieldValues.h"
#include "KsBytes.h"
#include "KsFormat.h"
#include "KsText.h"

#include <algorithm>
#include <limits>

namespace {

// The Value of a text to the end of a chunk that marks its width as kept by its offset.
constexpr std::uint32_t WIDTH_KEPT_BY_OFFSET = std::numeric_limits<std::uint32_t>::max();

// The text of a field's bytes: up to the first zero byte, as a four-character value is.
std::string_view UpToZero(std::string_view bytes) {
    return bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
}

bool StartsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

bool IsToEnd(std::uint8_t kind) {
    return IsFieldKind(kind, TFieldKind::TextToEnd) || IsFieldKind(kind, TFieldKind::Utf8TextToEnd);
}

// A counted text's bytes: its count of Size bytes, Count bytes of text, and a pad byte after an odd total.
std::uint64_t CountedTextWidth(std::uint8_t size, std::uint32_t count) {
    const std::uint64_t total = std::uint64_t{size} + count;
    return total + (total & 1);
}

} // namespace

std::uint32_t TFieldDecoder::ToEndValue(std::uint64_t offset, std::uint64_t width) {
    if (width < WIDTH_KEPT_BY_OFFSET)
        return static_cast<std::uint32_t>(width);
    FLongWidths[offset] = width;
    return WIDTH_KEPT_BY_OFFSET;
}

void TFieldDecoder::ForgetShownFile() {
    FShownFile.reset();
    FShownFileFailed = false;
}

std::string_view TFieldDecoder::ReadShown(std::uint64_t offset, std::uint64_t count) const {
    const auto wanted = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, MAX_FIELD_TEXT));
    FShownBytes.resize(wanted);
    if (wanted == 0)
        return {};
    if (!FShownFile && !FShownFileFailed) {
        FShownFile = std::make_unique<TBinaryFile>();
        if (!OpenBinaryFile(FShownName, *FShownFile, FILE_MODE_READ)) {
            // A file gone since the decoding shows its fields' bytes as zero, as it shows bytes past its end.
            FShownFile.reset();
            FShownFileFailed = true;
        }
    }
    std::uint32_t got = 0;
    if (FShownFile) {
        SeekBinaryFile(*FShownFile, offset);
        got = ReadBlock(*FShownFile, wanted, FShownBytes.data());
    }
    std::fill(FShownBytes.begin() + got, FShownBytes.end(), '\0');
    return FShownBytes;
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
    // decoder's, kept from chunk to chunk: a million chunks would otherwise cost two million allocations.
    std::vector<std::uint64_t>& values = FLineValues;
    values.assign(layout.Fields.size(), 0);
    std::vector<TRepeatRun>& runs = FChunkRuns;
    runs.clear();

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
        // A field that shows the file's bytes keeps in Value what finds them again: a text's width or
        // count, another's byte order.
        if (!ShowsFileBytes(field.Kind, info.Size)) {
            info.Value = ReadValue(file, info.Size, bigEndian);
            values[line] = info.Value;
        } else if (IsToEnd(field.Kind)) {
            width = consumed < size ? size - consumed : 0;
            info.Value = ToEndValue(info.Offset, width);
        } else if (IsFieldKind(field.Kind, TFieldKind::CountedText)) {
            info.Value = ReadValue(file, info.Size, bigEndian);
            // The count and its text fill an even number of bytes, a pad byte after an odd total.
            width = CountedTextWidth(info.Size, info.Value);
        } else if (IsTextKind(field.Kind)) {
            info.Value = field.Width;
        } else {
            info.Value = bigEndian ? 1 : 0;
            if (!IsFieldKind(field.Kind, TFieldKind::Guid) &&
                !IsFieldKind(field.Kind, TFieldKind::Extended)) {
                // A wide number may be the count of a repeat after it.
                std::uint8_t raw[8] = {};
                ReadBlock(file, std::min<std::uint32_t>(field.Width, 8), raw);
                values[line] = DecodeUnsigned(raw, std::min<unsigned>(field.Width, 8), bigEndian);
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

bool TFieldDecoder::ReadsWhenShown(const TChunkInfo& info) const {
    return ShowsReadably(info) && ShowsFileBytes(info.Kind, info.Size);
}

bool TFieldDecoder::EditsAsNumber(const TChunkInfo& info) const {
    return !ReadsWhenShown(info);
}

std::uint64_t TFieldDecoder::TextStart(const TChunkInfo& info) {
    return info.Offset + (IsFieldKind(info.Kind, TFieldKind::CountedText) ? info.Size : 0);
}

std::uint64_t TFieldDecoder::TextWidth(const TChunkInfo& info) const {
    if (IsToEnd(info.Kind) && info.Value == WIDTH_KEPT_BY_OFFSET)
        if (const auto found = FLongWidths.find(info.Offset); found != FLongWidths.end())
            return found->second;
    return info.Value;
}

std::uint64_t TFieldDecoder::ShownWidth(const TChunkInfo& info) const {
    if (!ReadsWhenShown(info) || !IsTextKind(info.Kind))
        return info.Size;
    if (IsFieldKind(info.Kind, TFieldKind::CountedText))
        return CountedTextWidth(info.Size, info.Value);
    return TextWidth(info);
}

std::string_view TFieldDecoder::ShownBytes(const TChunkInfo& info, std::size_t limit) const {
    if (!IsTextKind(info.Kind))
        return ReadShown(info.Offset, IsFieldKind(info.Kind, TFieldKind::Guid) ? 16
                                      : IsFieldKind(info.Kind, TFieldKind::Extended)
                                          ? 10
                                          : std::min<unsigned>(info.Size, 8));
    return UpToZero(ReadShown(TextStart(info), std::min<std::uint64_t>(TextWidth(info), limit)));
}

void TFieldDecoder::AppendReadableValue(std::string& out, const TChunkInfo& info,
                                        std::size_t characters) const {
    const std::string_view parameter =
        FDescriptions[info.Description < FParts.size() ? FParts[info.Description].Parameter : 0];
    if (!ReadsWhenShown(info)) {
        AppendNumberValue(out, info.Kind, info.Value, info.Size, parameter);
        return;
    }
    // A Latin-1 text has a character a byte: a label needs no more of it than it shows.
    const std::string_view shown = ShownBytes(
        info, IsFieldKind(info.Kind, TFieldKind::Utf8TextToEnd) ? std::string_view::npos : characters);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(shown.data());
    const bool bigEndian = info.Value != 0;
    if (IsTextKind(info.Kind)) {
        if (IsFieldKind(info.Kind, TFieldKind::Utf8TextToEnd) && IsWellFormedUtf8(shown))
            out.append(shown);
        else
            AppendFileBytes(out, shown, FValueBytes);
    } else if (IsFieldKind(info.Kind, TFieldKind::Guid)) {
        AppendGuidValue(out, bytes, bigEndian);
    } else if (IsFieldKind(info.Kind, TFieldKind::Extended)) {
        AppendExtendedValue(out, bytes, bigEndian);
    } else {
        const unsigned width = std::min<unsigned>(info.Size, 8);
        AppendNumberValue(out, info.Kind, DecodeUnsigned(bytes, width, bigEndian), width, parameter);
    }
}

void TFieldDecoder::AppendLabelValue(std::string& out, const TChunkInfo& info) const {
    // The decoder's buffer: a label of a long text would otherwise cost an allocation.
    std::string& value = FLabelValue;
    value.clear();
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
    return ShownBytes(info, std::string_view::npos);
}

std::optional<TFieldText> TFieldDecoder::TextOf(const TChunkInfo& info) const {
    if (!ShowsReadably(info) || !IsTextKind(info.Kind))
        return std::nullopt;
    TFieldText text;
    // The count before a counted text, and the pad byte after an odd total, are not the text's.
    text.Offset = TextStart(info);
    text.Width = TextWidth(info);
    text.ToEnd = IsToEnd(info.Kind);
    text.Encoding =
        IsFieldKind(info.Kind, TFieldKind::Utf8TextToEnd) ? TTextEncoding::Utf8 : TTextEncoding::Latin1;
    text.Text.assign(ShownBytes(info, std::string_view::npos));
    return text;
}

bool TFieldDecoder::SameValue(const TChunkInfo& info, const TFieldDecoder& other,
                              const TChunkInfo& otherInfo) const {
    if (!ReadsWhenShown(info) && !other.ReadsWhenShown(otherInfo))
        return info.Value == otherInfo.Value && info.Size == otherInfo.Size;
    std::string mine;
    std::string theirs;
    AppendValueText(mine, info);
    other.AppendValueText(theirs, otherInfo);
    return mine == theirs && ShownWidth(info) == other.ShownWidth(otherInfo);
}
