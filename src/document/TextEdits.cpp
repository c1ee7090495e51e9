/*
 * Turns a new text for a decoded field into a planned change and writes nothing itself. Both
 * planners first send the text through NewTextBytes, which refuses a field that takes no new text,
 * encodes the text and turns away zero bytes. They then part on the field's ToEnd: PlanFixedText
 * stays within the old width and returns a byte replacement, while PlanTextEdit gives the bytes to
 * PlanReplaceDataBytes, so that the sizes follow. Each refuses the other's kind of field, so a
 * caller asks IsFixedWidthText first.
 */
#include "TextEdits.h"

#include "KsFile.h"
#include "KsFormat.h"
#include "KsText.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

TStructurePlan TextRefused(std::string why) {
    return {std::nullopt, std::move(why)};
}

// Whether the chunk lies directly in a LIST of type INFO.
bool IsInfoText(const TChunkList& chunks, std::size_t chunk) {
    const auto level = chunks[chunk].Level;
    if (level == 0)
        return false;
    // Searching backwards relies on a parent standing before its children in the list: the nearest
    // earlier chunk one level up is the parent, and it alone decides the answer.
    for (std::size_t i = chunk; i-- > 0;)
        if (chunks[i].Level == level - 1)
            return std::memcmp(chunks[i].ID, "LIST", 4) == 0 && std::memcmp(chunks[i].SubID, "INFO", 4) == 0;
    return false;
}

// Whether a zero byte ended the text. The decoding keeps no more than MAX_FIELD_TEXT bytes of it: a
// longer one ends in a zero when the field's last byte is one.
bool HadZero(const TChunkDocument& document, const TFieldText& field) {
    if (field.Text.size() >= field.Width)
        return false;
    if (field.Text.size() < MAX_FIELD_TEXT)
        return true;
    // One byte is read from the file because the kept text may stop short of it. A failed read
    // counts as no zero.
    const auto last = ReadBytesAt(document.CurrentFileName, field.Offset + field.Width - 1, 1);
    return last && last->size() == 1 && (*last)[0] == 0;
}

// The text's bytes in the field's encoding; nothing when it has no such bytes.
std::optional<std::string> EncodedText(const TFieldText& field, std::string_view text) {
    if (field.Encoding == TTextEncoding::Utf8)
        return IsWellFormedUtf8(text) ? std::optional<std::string>(text) : std::nullopt;
    return Utf8ToLatin1(text);
}

// The field's place and the new text's bytes, or why the field takes no such text.
struct TTextBytes {
    std::optional<TFieldText> Field;
    std::vector<std::uint8_t> Bytes;
    std::string Refusal;
};

TTextBytes NewTextBytes(const TChunkDocument& document, const TChunkInfo& info, std::string_view text) {
    if (auto refusal = TextEditRefusal(document, info))
        return {std::nullopt, {}, *refusal};
    // The dereference relies on the check above, which has already returned when TextOf gives
    // nothing.
    TFieldText field = *document.FieldDecoder().TextOf(info);
    const std::optional<std::string> encoded = EncodedText(field, text);
    if (!encoded)
        return {std::nullopt,
                {},
                field.Encoding == TTextEncoding::Utf8
                    ? "the text is not valid UTF-8"
                    : "the text holds a character beyond Latin-1, which this field cannot hold"};
    if (encoded->find('\0') != std::string::npos)
        return {std::nullopt, {}, "a text cannot hold a zero byte, which ends it for every reader"};
    return {std::move(field), std::vector<std::uint8_t>(encoded->begin(), encoded->end()), {}};
}

} // namespace

std::optional<std::string> TextEditRefusal(const TChunkDocument& document, const TChunkInfo& info) {
    const std::string at = HexOffsetText(info.Offset);
    if (!document.FieldDecoder().TextOf(info))
        return "the field at " + at + " is no text";
    if (IsFieldKind(info.Kind, TFieldKind::CountedText))
        return "the text at " + at + " follows its length, which is not changed with it";
    return std::nullopt;
}

bool IsFixedWidthText(const TChunkDocument& document, const TChunkInfo& info) {
    // False also comes back for a field that is no text, so false alone does not mean that the
    // text runs to its chunk's end.
    const std::optional<TFieldText> field = document.FieldDecoder().TextOf(info);
    return field && !field->ToEnd;
}

TFixedTextPlan PlanFixedText(const TChunkDocument& document, const TChunkInfo& info, std::string_view text) {
    TTextBytes planned = NewTextBytes(document, info, text);
    if (!planned.Field)
        return {std::nullopt, planned.Refusal};
    const TFieldText& field = *planned.Field;
    if (field.ToEnd)
        return {std::nullopt, "the text runs to the end of its chunk: its size changes with it"};
    if (planned.Bytes.size() > field.Width)
        return {std::nullopt, Format("the text takes %u bytes, more than the %u bytes of its field",
                                     {planned.Bytes.size(), field.Width})};
    // The old bytes go into the replacement beside the new ones, so a field that cannot be read in
    // full gets no plan.
    const auto held =
        ReadBytesAt(document.CurrentFileName, field.Offset, static_cast<std::uint32_t>(field.Width));
    if (!held || held->size() != field.Width)
        return {std::nullopt, "the field's bytes cannot be read"};
    // The zeros also wipe what is left of a longer old text. In a field of 4 bytes, "ab" becomes
    // 61 62 00 00, and "abcd" fills it with no zero at the end.
    planned.Bytes.resize(field.Width, 0);
    return {TByteReplacement{field.Offset, *held, std::move(planned.Bytes)}, {}};
}

TStructurePlan PlanTextEdit(const TChunkDocument& document, std::size_t chunk, const TChunkInfo& info,
                            std::string_view text) {
    const TChunkList& chunks = document.Chunks();
    if (chunk >= chunks.size())
        return TextRefused("no chunk is selected");
    TTextBytes planned = NewTextBytes(document, info, text);
    if (!planned.Field)
        return TextRefused(planned.Refusal);
    const TFieldText& field = *planned.Field;
    if (!field.ToEnd)
        return TextRefused("the text has a fixed width: it is written in place");
    std::vector<std::uint8_t> bytes = std::move(planned.Bytes);
    const std::string title = "Edit Text " + ChunkText(chunks[chunk]);
    // The span covers the field's whole width, an old zero byte included, so the zero added below
    // replaces that one and does not double it.
    const TByteSpan old{field.Offset, field.Offset + field.Width};
    const bool zeroEnded = HadZero(document, field) || IsInfoText(chunks, chunk);
    if (zeroEnded)
        bytes.push_back(0);
    // Taken here because the vector is moved away in the next call. "Demo" in a LIST INFO counts 5
    // bytes, its zero included.
    const std::uint64_t newWidth = bytes.size();
    TStructurePlan plan = PlanReplaceDataBytes(document, chunk, old, std::move(bytes), title);
    if (plan.Edit)
        plan.Edit->Changes.push_back(
            Format("text at 0x%.8x: %u -> %u bytes%s",
                   {field.Offset, field.Width, newWidth, zeroEnded ? " with its zero byte" : ""}));
    return plan;
}
