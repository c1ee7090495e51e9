// Access to INI ("profile") files: the definitions, the field layouts and the settings.
//
// Layout: "[Section]" lines followed by "Key=Value" lines. Section and key names match without regard to
// ASCII letter case and with the blanks around them dropped, in the file and in the lookup. The first
// occurrence of a section or key wins. Lines that begin with ';' are comments. LF and CRLF line ends.
// A value has the blanks around it dropped, then one pair of enclosing double or single quotes removed.
// A file larger than ProfileSizeLimit is not read at all: it gives no entries, as a missing file does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The largest profile file read, in bytes (16 MiB). Real definition files are a few hundred kilobytes;
// anything far beyond is not one, and reading it whole would cost its size in memory and seconds.
inline constexpr std::uint64_t ProfileSizeLimit = std::uint64_t{16} << 20;

// The longest value the definitions and the layouts are read with: what a profile read with a 260-byte
// buffer sees of a value.
inline constexpr std::size_t ProfileValueLimit = 259;

// One parsed state of an INI file, with hashed lookups. Immutable once built.
class TProfileSnapshot {
public:
    TProfileSnapshot() = default;
    [[nodiscard]] static TProfileSnapshot Parse(std::string_view text);

    // The value of Key in Section as stored (after the blank and quote rules), or nothing when the
    // section or key is missing.
    [[nodiscard]] std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
    // Find, with a missing key and an empty value both giving the empty text.
    [[nodiscard]] std::string_view Value(std::string_view section, std::string_view key) const;
    [[nodiscard]] bool HasSection(std::string_view section) const;
    // The keys of Section as the file writes them (blanks around them dropped, letter case kept), each
    // once, in the order of the file; none when the section is missing.
    [[nodiscard]] std::vector<std::string> Keys(std::string_view section) const;

private:
    using TKeys = std::unordered_map<std::string, std::string>;
    std::unordered_map<std::string, TKeys> FSections;
    // Per section: its keys as written, for a caller that lists a section rather than looks a key up.
    std::unordered_map<std::string, std::vector<std::string>> FWrittenKeys;
};

// An INI file on disk and the snapshot of its contents. The file is read and parsed only when Refresh
// finds that it changed (size, modification time or inode), so callers refresh once per operation and
// then look up as often as they like without any file I/O.
class TProfileFile {
public:
    explicit TProfileFile(std::string fileName);

    [[nodiscard]] const std::string& FileName() const { return FFileName; }
    // Re-reads the file when it changed since the last refresh; a missing or unreadable file, or one over
    // ProfileSizeLimit (which is then not read at all), gives an empty snapshot. Returns true when the
    // snapshot was replaced.
    bool Refresh();
    // True when the last Refresh refused the file for being over ProfileSizeLimit, so that the empty
    // snapshot can be told apart from a missing file. Changes only with a Refresh that returns true;
    // a caller that warns then warns once per change of the file.
    [[nodiscard]] bool TooLarge() const { return FTooLarge; }
    // The snapshot of the last Refresh. Shared so that a holder keeps it alive past a later refresh.
    [[nodiscard]] const std::shared_ptr<const TProfileSnapshot>& Snapshot() const { return FSnapshot; }

private:
    struct TStamp {
        bool Exists = false;
        std::uint64_t Size = 0;
        std::int64_t ModifiedNs = 0;
        std::uint64_t Inode = 0;
        std::uint64_t Device = 0;
        bool operator==(const TStamp&) const = default;
    };
    std::string FFileName;
    std::optional<TStamp> FStamp; // nothing until the first refresh
    std::shared_ptr<const TProfileSnapshot> FSnapshot;
    bool FTooLarge = false;
};

// Reads one value with the profile rules: Default when the file, section or key is missing or the file is
// over ProfileSizeLimit; the value cut to Size - 1 characters (Size 0 gives the empty text). Reads the
// file on every call. A symbolic link under the name is not followed: it reads as a missing file.
[[nodiscard]] std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                                  std::string_view defaultValue, std::size_t size,
                                                  const std::string& fileName);

// Sets Key in Section to Value, written as given. An existing key's value is replaced in place, keeping
// every other line, comment and the order, and the blanks after its '=' unless Value begins with a blank;
// a missing key is appended at the end of its section; a missing section is appended at the end of the
// file; a missing file is created. The file is replaced through a temporary file beside it and a rename,
// so a failure never leaves it half written; the file keeps its permission bits, and its owner and group
// where this process may give them. A symbolic link under the name is never followed: it counts as a
// missing file, and the rename replaces the link itself, leaving what it leads to untouched. The whole
// read, change and rename holds the file's TWriteLock ("<file>.lock"), waiting a bounded time for any
// other writer, in this process or another, to finish. Returns false on failure, and for a file over
// ProfileSizeLimit, which is left as it is.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& fileName);

// What became of a write: an empty Failure when it was made, else why not, in words that follow the
// file's name in a message ("cannot rename the temporary file over it: No space left on device").
struct TProfileWriteResult {
    std::string Failure;
    [[nodiscard]] bool Written() const { return Failure.empty(); }
    explicit operator bool() const { return Written(); }
};

// One key's value for WritePrivateProfileStrings.
struct TProfileWrite {
    std::string Section;
    std::string Key;
    std::string Value;
};
// WritePrivateProfileString of each of Writes in their order, with one lock, one read and at most one
// replacement of the file for them all. A write that cannot stand in the file (a line break, an '=' in
// the key) is left out and makes the result a failure; the others are still written.
TProfileWriteResult WritePrivateProfileStrings(const std::vector<TProfileWrite>& writes,
                                               const std::string& fileName);
