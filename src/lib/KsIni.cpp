#include "KsIni.h"

#include "KsNumbers.h"
#include "KsProfile.h"

#include <charconv>

namespace {

// The same reading buffer as always, so that an over-long value is cut where it always was.
constexpr std::size_t ReadBufferSize = 4096;

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

bool IsQuote(char c) {
    return c == '"' || c == '\'';
}

// The profile reader drops the blanks and tabs around a value and then one pair of matching quotes;
// the extra quotes added here are what it drops, leaving the value as it was given.
std::string Quoted(std::string_view value) {
    std::string result(value);
    if (value.size() >= 2 && IsQuote(value.front()) && value.back() == value.front()) {
        result.insert(result.begin(), value.front());
        result.push_back(value.front());
        return result;
    }
    // Also for a lone blank or tab, which would otherwise be trimmed away and read back as empty.
    if (!value.empty() && (IsBlankOrTab(value.front()) || IsBlankOrTab(value.back())))
        result = '"' + result + '"';
    return result;
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerCase) {
    if (text.size() != lowerCase.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lowerCase[i])
            return false;
    }
    return true;
}

std::string HexText(std::uint32_t value) {
    char digits[8];
    const auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
    std::string result = "$";
    for (const char* c = digits; c != end; ++c)
        result += *c >= 'a' && *c <= 'f' ? static_cast<char>(*c - 'a' + 'A') : *c;
    return result;
}

} // namespace

TKsIni::TKsIni(std::string fileName, TIniWrites writes) : FFileName(std::move(fileName)), FWrites(writes) {}

TKsIni::~TKsIni() {
    Flush();
}

TProfileWriteResult TKsIni::Flush() {
    // Writes made at once have replaced the file on disk, synced, before they returned.
    if (FPending.empty())
        return {};
    std::vector<TProfileWrite> quoted = std::move(FPending);
    FPending.clear();
    for (TProfileWrite& write : quoted)
        write.Value = Quoted(write.Value);
    return WritePrivateProfileStrings(quoted, FFileName);
}

std::string TKsIni::ReadString(std::string_view section, std::string_view key,
                               std::string_view defaultValue) const {
    if (section.empty() || key.empty())
        return {};
    // The last waiting write of the key, as the file will give it back.
    for (auto write = FPending.rbegin(); write != FPending.rend(); ++write)
        if (write->Section == section && write->Key == key)
            return write->Value.substr(0, ReadBufferSize - 1);
    return GetPrivateProfileString(section, key, defaultValue, ReadBufferSize, FFileName);
}

bool TKsIni::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (FWrites == TIniWrites::AtOnce)
        return WritePrivateProfileString(section, key, Quoted(value), FFileName);
    FPending.push_back({std::string(section), std::string(key), std::string(value)});
    return true;
}

std::int32_t TKsIni::ReadInteger(std::string_view section, std::string_view key,
                                 std::int32_t defaultValue) const {
    return ParseInteger(ReadString(section, key, {})).value_or(defaultValue);
}

bool TKsIni::WriteInteger(std::string_view section, std::string_view key, std::int32_t value, bool asHex) {
    return WriteString(section, key,
                       asHex ? HexText(static_cast<std::uint32_t>(value)) : std::to_string(value));
}

bool TKsIni::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    const std::string text = ReadString(section, key, defaultValue ? "1" : "0");
    return text == "1" || EqualsIgnoringAsciiCase(text, "true");
}

bool TKsIni::WriteBool(std::string_view section, std::string_view key, bool value) {
    return WriteString(section, key, value ? "1" : "0");
}
