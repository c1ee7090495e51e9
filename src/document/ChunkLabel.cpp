#include "ChunkLabel.h"

#include "KsBytes.h"
#include "KsFormat.h"
#include "KsText.h"
#include "LibRiffChunks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

namespace {

// "0x", sixteen hex digits at most, ": [", the ID, "] ", twenty digits at most, " | [", the SubID, "] : ".
constexpr std::size_t LONGEST_LABEL_WITHOUT_NAME = 2 + 16 + 3 + 4 + 2 + 20 + 4 + 4 + 4;

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// "%.8x": at least eight upper-case digits.
char* PutHex8(char* out, std::uint64_t value) {
    const int digits = std::max(8, (static_cast<int>(std::bit_width(value)) + 3) / 4);
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = UPPER_HEX_DIGITS[value & 15];
        value >>= 4;
    }
    return out + digits;
}

// "%13.u": right-aligned in thirteen characters, or as wide as the number is.
char* PutUnsignedRight13(char* out, std::uint64_t value) {
    char digits[20];
    const auto length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    if (length < 13) {
        std::memset(out, ' ', 13 - length);
        out += 13 - length;
    }
    return Put(out, std::string_view(digits, length));
}

} // namespace

void AppendChunkLabel(std::string& out, const TRiffChunk& chunk, std::uint64_t longSize,
                      std::string_view name) {
    // Formatted a million times by a dump: written straight into room made for the longest label, then
    // cut to what it took. The scanner keeps an ID (and a container's SubID) printable ASCII, unprintable
    // bytes as '_': its Latin-1 text is its bytes, so they are copied as they are.
    const std::size_t start = out.size();
    out.resize(start + LONGEST_LABEL_WITHOUT_NAME + name.size());
    char* at = Put(out.data() + start, "0x");
    at = PutHex8(at, chunk.Offset);
    at = Put(at, ": [");
    at = Put(at, IdText(chunk.ID));
    at = Put(at, "] ");
    at = PutUnsignedRight13(at, longSize);
    at = Put(at, " | ");
    if (chunk.IsContainer()) {
        at = Put(at, "[");
        at = Put(at, IdText(chunk.SubID));
        at = Put(at, "] : ");
    }
    at = Put(at, name);
    out.resize(static_cast<std::size_t>(at - out.data()));
}

std::string RootLabel(std::string_view path, std::uint64_t fileSize) {
    return Format("[%s] %13.u : Input File", {std::string(path), fileSize});
}
