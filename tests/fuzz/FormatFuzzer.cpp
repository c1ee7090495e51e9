// Our formatter on arbitrary templates and arguments. A template that the grammar of KsFormat.h
// accepts must format as the C library formats the same conversions (where the two agree); any other
// must throw EFormatError naming the first offending conversion.
//
// Input: the template, a zero byte, then the arguments, each one kind byte (kind % 5: int32, int64,
// uint32, uint64, text) and its value: 4 or 8 bytes least significant first, or a length byte and the
// text. Missing bytes read as zero.
#include "FuzzSupport.h"
#include "KsFormat.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct TArg {
    TFormatArg::TKind Kind = TFormatArg::TKind::Unsigned;
    bool Wide = false;
    std::uint64_t Integer = 0;
    std::string Text;

    [[nodiscard]] TFormatArg AsFormatArg() const {
        switch (Kind) {
        case TFormatArg::TKind::Signed:
            return Wide ? TFormatArg(static_cast<std::int64_t>(Integer))
                        : TFormatArg(static_cast<std::int32_t>(static_cast<std::uint32_t>(Integer)));
        case TFormatArg::TKind::Unsigned:
            return Wide ? TFormatArg(Integer) : TFormatArg(static_cast<std::uint32_t>(Integer));
        case TFormatArg::TKind::Text:
            break;
        }
        return TFormatArg(Text);
    }
    // The value as the formatter sees it once converted to its 64-bit store.
    [[nodiscard]] std::int64_t Signed() const {
        return Wide ? static_cast<std::int64_t>(Integer)
                    : std::int64_t{static_cast<std::int32_t>(static_cast<std::uint32_t>(Integer))};
    }
    [[nodiscard]] std::uint64_t Unsigned() const { return Wide ? Integer : Integer & 0xFFFFFFFFu; }
};

class TBytes {
public:
    explicit TBytes(std::string_view bytes) : FBytes(bytes) {}
    [[nodiscard]] bool Empty() const { return FBytes.empty(); }
    std::uint8_t Byte() {
        if (FBytes.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(FBytes.front());
        FBytes.remove_prefix(1);
        return b;
    }
    std::uint64_t Integer(int bytes) {
        std::uint64_t value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= std::uint64_t{Byte()} << (8 * i);
        return value;
    }
    std::string Text() {
        const std::size_t length = std::min<std::size_t>(Byte(), FBytes.size());
        std::string text(FBytes.substr(0, length));
        FBytes.remove_prefix(length);
        return text;
    }

private:
    std::string_view FBytes;
};

std::vector<TArg> ReadArgs(std::string_view bytes) {
    TBytes in(bytes);
    std::vector<TArg> args;
    while (!in.Empty() && args.size() < 6) {
        TArg arg;
        switch (in.Byte() % 5) {
        case 0:
            arg.Kind = TFormatArg::TKind::Signed;
            arg.Integer = in.Integer(4);
            break;
        case 1:
            arg.Kind = TFormatArg::TKind::Signed;
            arg.Wide = true;
            arg.Integer = in.Integer(8);
            break;
        case 2:
            arg.Integer = in.Integer(4);
            break;
        case 3:
            arg.Wide = true;
            arg.Integer = in.Integer(8);
            break;
        default:
            arg.Kind = TFormatArg::TKind::Text;
            arg.Text = in.Text();
            break;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// Format with the arguments as one braced list, which is how every caller passes them.
std::string FormatWith(std::string_view format, const std::vector<TArg>& a, std::string prefix = {}) {
    std::string& out = prefix;
    switch (a.size()) {
    case 0:
        AppendFormat(out, format, {});
        break;
    case 1:
        AppendFormat(out, format, {a[0].AsFormatArg()});
        break;
    case 2:
        AppendFormat(out, format, {a[0].AsFormatArg(), a[1].AsFormatArg()});
        break;
    case 3:
        AppendFormat(out, format, {a[0].AsFormatArg(), a[1].AsFormatArg(), a[2].AsFormatArg()});
        break;
    case 4:
        AppendFormat(out, format,
                     {a[0].AsFormatArg(), a[1].AsFormatArg(), a[2].AsFormatArg(), a[3].AsFormatArg()});
        break;
    case 5:
        AppendFormat(out, format,
                     {a[0].AsFormatArg(), a[1].AsFormatArg(), a[2].AsFormatArg(), a[3].AsFormatArg(),
                      a[4].AsFormatArg()});
        break;
    default:
        AppendFormat(out, format,
                     {a[0].AsFormatArg(), a[1].AsFormatArg(), a[2].AsFormatArg(), a[3].AsFormatArg(),
                      a[4].AsFormatArg(), a[5].AsFormatArg()});
        break;
    }
    return out;
}

template <typename... TValues> std::string CFormat(const std::string& format, TValues... values) {
    const int length = std::snprintf(nullptr, 0, format.c_str(), values...);
    FUZZ_CHECK(length >= 0, format);
    std::string out(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), values...);
    out.pop_back();
    return out;
}

// What the formatter must do with a template, worked out from the grammar alone.
struct TExpected {
    std::optional<std::string> Error; // the message of the EFormatError it must throw
    std::optional<std::string> Text;  // the C library's result, when every conversion is one it agrees on
    std::uint64_t Padding = 0;        // the widths and precisions it will fill, as the formatter caps them
};

struct TNumber {
    std::string_view Digits;
    [[nodiscard]] std::uint64_t Capped() const {
        std::uint64_t value = 0;
        for (const char c : Digits)
            value = std::min<std::uint64_t>(value * 10 + static_cast<std::uint64_t>(c - '0'), 1u << 20);
        return value;
    }
};

TNumber ReadDigits(std::string_view t, std::size_t& i) {
    const std::size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    return {t.substr(start, i - start)};
}

TExpected Expect(std::string_view t, const std::vector<TArg>& args) {
    TExpected result;
    std::string text;
    bool comparable = true;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < t.size()) {
        if (t[i] != '%') {
            text.push_back(t[i++]);
            continue;
        }
        const std::size_t start = i++;
        if (i < t.size() && t[i] == '%') {
            text.push_back('%');
            ++i;
            continue;
        }
        const bool left = i < t.size() && t[i] == '-';
        if (left)
            ++i;
        const TNumber width = ReadDigits(t, i);
        std::optional<TNumber> precision;
        if (i < t.size() && t[i] == '.') {
            ++i;
            precision = ReadDigits(t, i);
        }
        if (i >= t.size()) {
            result.Error =
                "Format '" + std::string(t.substr(start)) + "' invalid or incompatible with argument";
            return result;
        }
        const char letter = t[i++];
        const std::string written(t.substr(start, i - start));
        const char lower = letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
        const bool isText = lower == 's';
        if (lower != 's' && lower != 'd' && lower != 'u' && lower != 'x') {
            result.Error = "Format '" + written + "' invalid or incompatible with argument";
            return result;
        }
        if (next == args.size()) {
            result.Error = "No argument for format '" + written + "'";
            return result;
        }
        const TArg& arg = args[next++];
        if (isText != (arg.Kind == TFormatArg::TKind::Text)) {
            result.Error = "Format '" + written + "' invalid or incompatible with argument";
            return result;
        }
        result.Padding += width.Capped() + (precision && !isText ? precision->Capped() : 0);

        // Where C reads the conversion differently: a leading 0 is its zero-fill flag, a zero value with
        // precision 0 gives it no digit at all, its %s stops at a zero byte; very long fills are only slow.
        const bool negative = arg.Kind == TFormatArg::TKind::Signed && arg.Signed() < 0;
        const std::uint64_t magnitude = arg.Kind == TFormatArg::TKind::Signed
                                            ? (negative ? 0 - static_cast<std::uint64_t>(arg.Signed())
                                                        : static_cast<std::uint64_t>(arg.Signed()))
                                            : arg.Unsigned();
        const std::uint64_t asUnsigned = negative ? static_cast<std::uint32_t>(arg.Signed()) : magnitude;
        if (!comparable || width.Digits.starts_with('0') || width.Digits.size() > 3 ||
            (precision && precision->Digits.size() > 3) ||
            (isText && arg.Text.find('\0') != std::string::npos) ||
            (!isText && precision && precision->Capped() == 0 &&
             (lower == 'd' ? magnitude : asUnsigned) == 0)) {
            comparable = false;
            continue;
        }
        std::string format = "%";
        if (left)
            format += '-';
        format += width.Digits;
        if (precision)
            format.append(".").append(precision->Digits);
        switch (lower) {
        case 's':
            text += CFormat(format + "s", arg.Text.c_str());
            break;
        case 'd':
            if (negative || arg.Kind == TFormatArg::TKind::Signed)
                text += CFormat(format + "lld", static_cast<long long>(arg.Signed()));
            else
                text += CFormat(format + "llu", static_cast<unsigned long long>(magnitude));
            break;
        default:
            text +=
                CFormat(format + (lower == 'u' ? "llu" : "llX"), static_cast<unsigned long long>(asUnsigned));
            break;
        }
    }
    if (comparable)
        result.Text = std::move(text);
    return result;
}

// The fast pieces of the label paths against the conversions they stand for.
void CheckFastPieces(const std::vector<TArg>& args, std::size_t seed) {
    const int width = static_cast<int>(seed % 40);
    for (const TArg& arg : args) {
        std::string fast;
        if (arg.Kind == TFormatArg::TKind::Text) {
            AppendTextRight(fast, arg.Text, width);
            FUZZ_CHECK(fast == Format("%" + std::to_string(width) + "s", {arg.Text}), Escaped(fast));
            continue;
        }
        const std::uint64_t value = arg.Unsigned();
        AppendHex8(fast, value);
        FUZZ_CHECK(fast == Format("%.8x", {value}), fast);
        FUZZ_CHECK(fast == CFormat("%08llX", static_cast<unsigned long long>(value)), fast);
        fast.clear();
        AppendUnsignedRight(fast, value, width);
        FUZZ_CHECK(fast == Format("%" + std::to_string(width) + ".u", {value}), fast);
        FUZZ_CHECK(fast == CFormat("%*llu", width, static_cast<unsigned long long>(value)), fast);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = input.find('\0');
    const std::string_view format = input.substr(0, zero);
    const std::vector<TArg> args =
        ReadArgs(zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1));
    CheckFastPieces(args, size);

    const TExpected expected = Expect(format, args);
    // A width fills up to a megabyte (the cap); more than two such fills say nothing new, only slowly.
    if (expected.Padding > (2u << 20))
        return 0;
    std::string result;
    try {
        result = FormatWith(format, args);
    } catch (const EFormatError& error) {
        FUZZ_CHECK(expected.Error.has_value(), "threw " + Escaped(error.what()));
        FUZZ_CHECK(*expected.Error == error.what(),
                   "expected " + Escaped(*expected.Error) + ", threw " + Escaped(error.what()));
        return 0;
    } catch (const std::exception& error) {
        FuzzFail(__FILE__, __LINE__, "Format threw something other than EFormatError", error.what());
    }
    FUZZ_CHECK(!expected.Error.has_value(), "did not throw " + Escaped(*expected.Error));
    if (expected.Text)
        FUZZ_CHECK(result == *expected.Text,
                   "got " + Escaped(result) + ", C gives " + Escaped(*expected.Text));
    FUZZ_CHECK(FormatWith(format, args, "prefix:") == "prefix:" + result);
    return 0;
}
