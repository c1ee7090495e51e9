// The settings file: texts, integers and Booleans kept in one INI file with the program's own
// conventions for each. Every call goes to the file through the profile layer, at once or, for a save
// of many keys, all together at Flush; the object is meant to live for one load or one save.
#pragma once

#include "KsProfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// When a write reaches the file.
enum class TIniWrites {
    AtOnce,  // each write replaces the file before it returns, and says whether it could
    OnFlush, // writes wait for Flush: one lock and one replacement of the file for all of them
};

class TKsIni {
public:
    // The file need not exist; the first write creates it.
    explicit TKsIni(std::string fileName, TIniWrites writes = TIniWrites::AtOnce);
    // Flushes; what a failing flush leaves out is not reported.
    ~TKsIni();
    TKsIni(const TKsIni&) = delete;
    TKsIni& operator=(const TKsIni&) = delete;

    [[nodiscard]] const std::string& FileName() const { return FFileName; }

    // Makes every earlier write durable in the file on disk. A failure, with its reason, when a waiting
    // write could not be made (those that could are made).
    TProfileWriteResult Flush();

    // The value of Key in Section as stored, cut to 4095 characters; Default when the file, the section
    // or the key is missing (a key with an empty value gives the empty text). With an empty Section or
    // Key the result is the empty text whatever Default is, and the file is not read.
    [[nodiscard]] std::string ReadString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const;
    // Sets Key in Section to Value, creating the file and the section when missing (as
    // WritePrivateProfileString tells, a link under the file's name included). Values that begin or end
    // with a blank, a tab or a pair of matching quotes are quoted once more, so that they read back as
    // given. False when the file could not be written, or the text cannot stand on one line; with
    // writes on Flush, true once the write waits, and reads of the same section and key see its value.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);

    // The stored text by the integer rule (decimal in the signed 32-bit range, or hexadecimal after "$",
    // "x", "X", "0x" or "0X"); Default when the key is missing, empty or breaks the rule.
    [[nodiscard]] std::int32_t ReadInteger(std::string_view section, std::string_view key,
                                           std::int32_t defaultValue) const;
    // Writes Value in decimal, or with AsHex as "$" and upper-case digits without leading zeros (a
    // negative value as its eight two's-complement digits). Returns WriteString's result.
    bool WriteInteger(std::string_view section, std::string_view key, std::int32_t value, bool asHex = false);

    // True when the stored text is "1" or "true" in any letter case, false for any other text; Default
    // when the key is missing.
    [[nodiscard]] bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    // Writes "1" or "0". Returns WriteString's result.
    bool WriteBool(std::string_view section, std::string_view key, bool value);

private:
    std::string FFileName;
    TIniWrites FWrites;
    std::vector<TProfileWrite> FPending; // writes waiting for Flush, their values as given
};
