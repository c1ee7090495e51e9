/*
 * Turns the texts a user confirmed into header bytes or a field value. Each public function parses
 * first and assigns last, which is how a refused text leaves the record as it was. ID texts go
 * through IdBytesOfText, and the small helpers at the top word the refusals.
 */
#include "ChunkEdits.h"

#include "KsFormat.h"
#include "KsNumbers.h"
#include "KsText.h"

#include <algorithm>
#include <cstring>

namespace {

std::string HeaderFailure(std::string_view reason) {
    return "Failed to change the chunk header.\r\n\r\n" + std::string(reason);
}

std::string NotAnIntegerText(std::string_view text) {
    return Format("'%s' is not a valid integer value", {text});
}

std::string NotOneByteText(std::string_view text) {
    return Format("'%s' holds a character that cannot be written as one byte (Latin-1)", {text});
}

} // namespace

std::optional<std::string> IdBytesOfText(std::string_view text) {
    const std::optional<std::string> bytes = Utf8ToLatin1(text);
    if (!bytes)
        return std::nullopt;
    // The cut counts Latin-1 bytes, since the text is converted first: "LISTEN" gives "LIST", "AB"
    // gives "AB" and two blanks, and an empty text four blanks.
    std::string id(4, ' ');
    std::copy_n(bytes->begin(), std::min<std::size_t>(bytes->size(), 4), id.begin());
    return id;
}

std::optional<std::string> ApplyHeaderTexts(TRiffChunk& chunk, const THeaderTexts& texts, unsigned& parts) {
    std::optional<std::string> id;
    std::optional<std::uint32_t> size;
    std::optional<std::string> subId;
    if (texts.Name && !(id = IdBytesOfText(*texts.Name)))
        return HeaderFailure(NotOneByteText(*texts.Name));
    if (texts.Size && !(size = ParseRowNumber(*texts.Size)))
        return HeaderFailure(NotAnIntegerText(*texts.Size));
    // For a chunk that is no container a Subname is skipped unparsed, so even an unusable one
    // gives no message.
    if (texts.Subname && chunk.IsContainer() && !(subId = IdBytesOfText(*texts.Subname)))
        return HeaderFailure(NotOneByteText(*texts.Subname));

    if (id) {
        std::memcpy(chunk.ID, id->data(), 4);
        parts |= HEADER_ID;
    }
    if (size) {
        chunk.Size = *size;
        parts |= HEADER_SIZE;
    }
    if (subId) {
        std::memcpy(chunk.SubID, subId->data(), 4);
        parts |= HEADER_SUBID;
    }
    return std::nullopt;
}

std::optional<std::string> ApplyValueText(TChunkInfo& info, std::string_view text) {
    const std::optional<std::int64_t> value = ParseInt64(text);
    if (!value)
        return "Failed to change the chunk data info.\r\n\r\n" + NotAnIntegerText(text);
    // Keeps the low 32 bits, so -1 is stored as 4294967295.
    info.Value = static_cast<std::uint32_t>(static_cast<std::uint64_t>(*value));
    return std::nullopt;
}
