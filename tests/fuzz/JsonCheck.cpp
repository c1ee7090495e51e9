#include "JsonCheck.h"

#include <cstdint>

namespace {

class TJsonReader {
public:
    explicit TJsonReader(std::string_view text) : FText(text) {}

    std::string Check() {
        SkipBlanks();
        Value(0);
        SkipBlanks();
        if (FError.empty() && FPos != FText.size())
            Fail("text after the value");
        return FError;
    }

private:
    // The dump nests four levels deep; anything far deeper is a fault, not a reason to overflow the stack.
    static constexpr int MAX_DEPTH = 64;

    void Fail(const char* what) {
        if (FError.empty())
            FError = std::string(what) + " at byte " + std::to_string(FPos);
        FPos = FText.size();
    }
    [[nodiscard]] bool AtEnd() const { return FPos >= FText.size(); }
    [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : FText[FPos]; }
    void SkipBlanks() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r'))
            ++FPos;
    }
    bool Take(char c) {
        if (Peek() != c || AtEnd())
            return false;
        ++FPos;
        return true;
    }
    void Expect(char c, const char* what) {
        if (!Take(c))
            Fail(what);
    }

    void Value(int depth) {
        if (depth > MAX_DEPTH)
            return Fail("nesting too deep");
        switch (Peek()) {
        case '{':
            return Object(depth);
        case '[':
            return Array(depth);
        case '"':
            return String();
        case 't':
            return Word("true");
        case 'f':
            return Word("false");
        case 'n':
            return Word("null");
        default:
            return Number();
        }
    }

    void Object(int depth) {
        ++FPos;
        SkipBlanks();
        if (Take('}'))
            return;
        for (;;) {
            SkipBlanks();
            if (Peek() != '"')
                return Fail("object key is not a string");
            String();
            SkipBlanks();
            Expect(':', "':' missing after an object key");
            SkipBlanks();
            Value(depth + 1);
            SkipBlanks();
            if (Take('}'))
                return;
            if (!Take(','))
                return Fail("',' or '}' missing in an object");
        }
    }

    void Array(int depth) {
        ++FPos;
        SkipBlanks();
        if (Take(']'))
            return;
        for (;;) {
            SkipBlanks();
            Value(depth + 1);
            SkipBlanks();
            if (Take(']'))
                return;
            if (!Take(','))
                return Fail("',' or ']' missing in an array");
        }
    }

    void Word(std::string_view word) {
        if (FText.substr(FPos, word.size()) != word)
            return Fail("unknown word");
        FPos += word.size();
    }

    bool Digits() {
        const std::size_t start = FPos;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9')
            ++FPos;
        return FPos > start;
    }

    void Number() {
        Take('-');
        if (Take('0')) {
            // no leading zeros
        } else if (!Digits()) {
            return Fail("not a value");
        }
        if (Take('.') && !Digits())
            return Fail("no digits after a decimal point");
        if (Take('e') || Take('E')) {
            if (!Take('+'))
                Take('-');
            if (!Digits())
                return Fail("no digits in an exponent");
        }
    }

    void String() {
        ++FPos;
        for (;;) {
            if (AtEnd())
                return Fail("unterminated string");
            const auto c = static_cast<unsigned char>(FText[FPos]);
            if (c == '"') {
                ++FPos;
                return;
            }
            if (c < 0x20)
                return Fail("raw control byte in a string");
            if (c == '\\') {
                ++FPos;
                Escape();
            } else if (c < 0x80) {
                ++FPos;
            } else {
                Utf8Sequence();
            }
            if (!FError.empty())
                return;
        }
    }

    void Escape() {
        const char c = Peek();
        if (AtEnd())
            return Fail("unterminated escape");
        ++FPos;
        switch (c) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return;
        case 'u': {
            const std::uint32_t unit = Hex4();
            // A high surrogate must be followed by a low one, and a low one never stands alone.
            if (unit >= 0xDC00 && unit <= 0xDFFF)
                return Fail("lone low surrogate");
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                if (!Take('\\') || !Take('u'))
                    return Fail("high surrogate without a low one");
                const std::uint32_t low = Hex4();
                if (low < 0xDC00 || low > 0xDFFF)
                    return Fail("high surrogate without a low one");
            }
            return;
        }
        default:
            return Fail("unknown escape");
        }
    }

    std::uint32_t Hex4() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = Peek();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0 || AtEnd()) {
                Fail("bad \\u escape");
                return 0;
            }
            ++FPos;
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // Shortest form only, no surrogates, nothing past U+10FFFF.
    void Utf8Sequence() {
        const auto lead = static_cast<unsigned char>(FText[FPos]);
        int length = 0;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
        } else {
            return Fail("invalid UTF-8 lead byte");
        }
        if (FPos + static_cast<std::size_t>(length) > FText.size())
            return Fail("truncated UTF-8 sequence");
        for (int i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(FText[FPos + static_cast<std::size_t>(i)]);
            if ((next & 0xC0u) != 0x80u)
                return Fail("invalid UTF-8 continuation byte");
            code = code << 6 | (next & 0x3Fu);
        }
        const std::uint32_t smallest = length == 3 ? 0x800 : length == 4 ? 0x10000 : 0x80;
        if (code < smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return Fail("overlong or out-of-range UTF-8");
        FPos += static_cast<std::size_t>(length);
    }

    std::string_view FText;
    std::size_t FPos = 0;
    std::string FError;
};

} // namespace

std::string JsonError(std::string_view text) {
    return TJsonReader(text).Check();
}
