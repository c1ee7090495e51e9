#include "KsProfile.h"

#include "KsFileLock.h"
#include "KsFileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Files saved by Windows editors often start with one; left in place it would hide the first section.
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The matching form of a section or key name, built in Buffer so that its storage is reused.
const std::string& Normalise(std::string_view name, std::string& buffer) {
    buffer.assign(Trim(name));
    for (char& c : buffer)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return buffer;
}

std::string Normalised(std::string_view name) {
    std::string result;
    Normalise(name, result);
    return result;
}

std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

enum class TLineKind { Blank, Comment, Section, BrokenSection, Key, Other };

struct TLine {
    TLineKind Kind = TLineKind::Other;
    std::string_view Name;  // as written, blanks included
    std::string_view Value; // everything after the first '=', blanks and quotes included
};

// The reader and the writer must agree on every line, or a write could land where no read finds it.
TLine Classify(std::string_view line) {
    const std::string_view text = Trim(line);
    if (text.empty())
        return {TLineKind::Blank, {}, {}};
    if (text.front() == ';')
        return {TLineKind::Comment, {}, {}};
    if (text.front() == '[') {
        // The last ']' so that a name may contain one; chunk IDs are any four characters.
        const std::size_t close = text.rfind(']');
        if (close == std::string_view::npos)
            return {TLineKind::BrokenSection, {}, {}};
        return {TLineKind::Section, text.substr(1, close - 1), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos)
        return {TLineKind::Other, {}, {}};
    return {TLineKind::Key, text.substr(0, equals), text.substr(equals + 1)};
}

// Calls Visit(Body, End) per line; End is the line break ("\r\n", "\n", or "" / "\r" on an unbroken
// last line), kept apart so that a rewrite can give every line back exactly as it was.
template <typename TVisit> void ForEachLine(std::string_view text, TVisit&& visit) {
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        const std::size_t length = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        const std::string_view line = text.substr(0, length);
        text.remove_prefix(length);
        std::size_t body = line.size();
        if (body > 0 && line[body - 1] == '\n')
            --body;
        if (body > 0 && line[body - 1] == '\r')
            --body;
        visit(line.substr(0, body), line.substr(body));
    }
}

enum class TReadStatus { Read, Missing, Link, Failed, TooLarge };

// Whether a symbolic link under the file's name is followed. The settings file's is not: in a folder
// others may write to, a link planted there would have the settings read from, and written into, any
// file the link names.
enum class TLinks { Follow, NotFollowed };

struct TFileContents {
    TReadStatus Status = TReadStatus::Failed;
    std::string Text;
    struct stat Info {};
    int Error = 0; // the errno of a failed read
};

TFileContents ReadWholeFile(const std::string& fileName, TLinks links) {
    TFileContents result;
    // Non-blocking so that a FIFO put in the file's place cannot hang the open; it is refused below.
    const int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (links == TLinks::NotFollowed ? O_NOFOLLOW : 0);
    const int fd = open(fileName.c_str(), flags);
    if (fd < 0) {
        result.Error = errno;
        if (result.Error == ENOENT)
            result.Status = TReadStatus::Missing;
        else if (result.Error == ELOOP && links == TLinks::NotFollowed)
            result.Status = TReadStatus::Link;
        return result;
    }
    const bool stated = fstat(fd, &result.Info) == 0;
    if (!stated || !S_ISREG(result.Info.st_mode)) {
        result.Error = stated ? 0 : errno; // none for a file that is not a regular one
        close(fd);
        return result;
    }
    constexpr std::size_t Limit = ProfileSizeLimit;
    if (static_cast<std::uint64_t>(result.Info.st_size) > Limit) {
        close(fd);
        result.Status = TReadStatus::TooLarge;
        return result;
    }
    // One byte of room past the size seen, so that the usual case ends on a zero read without growing;
    // the loop still copes with a file that grows meanwhile or reports no size (/proc), and reads no
    // more than one byte past the limit to find that it is over.
    std::string text(static_cast<std::size_t>(result.Info.st_size) + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == text.size()) {
            if (used > Limit) {
                close(fd);
                result.Status = TReadStatus::TooLarge;
                return result;
            }
            text.resize(std::min(text.size() * 2, Limit + 1));
        }
        const ssize_t count = read(fd, text.data() + used, text.size() - used);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            result.Error = errno;
            close(fd);
            return result;
        }
        if (count == 0)
            break;
        used += static_cast<std::size_t>(count);
    }
    close(fd);
    text.resize(used);
    result.Text = std::move(text);
    result.Status = TReadStatus::Read;
    return result;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// umask() cannot be read without setting it, which would race with other threads creating files.
mode_t ProcessUmask() {
    constexpr mode_t Usual = 022;
    const TFileContents status = ReadWholeFile("/proc/self/status", TLinks::Follow);
    if (status.Status != TReadStatus::Read)
        return Usual;
    const std::size_t at = status.Text.find("\nUmask:");
    if (at == std::string::npos)
        return Usual;
    char* end = nullptr;
    const long mask = std::strtol(status.Text.c_str() + at + 7, &end, 8);
    if (end == status.Text.c_str() + at + 7 || mask < 0 || mask > 0777)
        return Usual;
    return static_cast<mode_t>(mask);
}

std::string FailureText(const char* doing, int error) {
    std::string text(doing);
    text.append(": ").append(std::generic_category().message(error));
    return text;
}

// The owner and the group of a file, which a replacement gives the new file where it may.
struct TOwner {
    uid_t User;
    gid_t Group;
};

// Only root may give a file away; any user may give it a group of its own. A file that cannot have its
// owner back still has to be written: it becomes this user's, as a newly created file would.
bool KeepOwner(int fd, const TOwner& owner) {
    if (fchown(fd, owner.User, owner.Group) == 0)
        return true;
    if (errno != EPERM)
        return false;
    return fchown(fd, static_cast<uid_t>(-1), owner.Group) == 0 || errno == EPERM;
}

// Writes Text to a temporary file beside Target with the permission bits Mode (and the owner given) and
// renames it over Target, replacing whatever was under the name, a link included. Returns why it failed,
// or nothing; the temporary file is gone either way.
std::string ReplaceFile(const std::string& target, std::string_view text, mode_t mode,
                        const std::optional<TOwner>& owner) {
    std::string temporary = TemporaryPatternBeside(target);
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return FailureText("cannot create a temporary file beside it", errno);
    std::string failure;
    // The owner before the bits: a change of owner clears the set-user-ID and set-group-ID bits.
    if (owner && !KeepOwner(fd, *owner))
        failure = FailureText("cannot give the temporary file the owner of the file", errno);
    else if (fchmod(fd, mode) != 0)
        failure = FailureText("cannot give the temporary file the permissions of the file", errno);
    else if (!WriteAll(fd, text) || fsync(fd) != 0)
        failure = FailureText("cannot write the temporary file", errno);
    if (close(fd) != 0 && failure.empty())
        failure = FailureText("cannot write the temporary file", errno);
    if (failure.empty() && rename(temporary.c_str(), target.c_str()) != 0)
        failure = FailureText("cannot rename the temporary file over it", errno);
    if (!failure.empty()) {
        unlink(temporary.c_str());
        return failure;
    }
    SyncFolder(FolderOf(target));
    return {};
}

// A line break anywhere, or an '=' in the key, would add lines or move the split instead of setting
// the value; a key read back as a comment or a section line could never be found again.
bool CanWrite(std::string_view section, std::string_view key, std::string_view value) {
    const auto hasBreak = [](std::string_view text) { return text.find_first_of("\r\n") != text.npos; };
    if (hasBreak(section) || hasBreak(key) || hasBreak(value) || key.find('=') != key.npos)
        return false;
    const std::string_view name = Trim(key);
    return name.empty() || (name.front() != ';' && name.front() != '[');
}

std::string WithValueSet(std::string_view text, std::string_view section, std::string_view key,
                         std::string_view value) {
    std::string_view bom;
    if (text.starts_with(Utf8Bom)) {
        bom = text.substr(0, Utf8Bom.size());
        text.remove_prefix(Utf8Bom.size());
    }
    struct TRawLine {
        std::string_view Body;
        std::string_view End;
    };
    std::vector<TRawLine> lines;
    ForEachLine(text, [&](std::string_view body, std::string_view end) { lines.push_back({body, end}); });

    std::string_view lineEnd = "\n";
    for (const TRawLine& line : lines)
        if (line.End.ends_with('\n')) {
            lineEnd = line.End;
            break;
        }

    // The key is looked for the way the reader finds it: in every occurrence of the section, first one
    // wins. A new key goes into the first occurrence, after its last line that is not blank or a
    // comment, so that comments heading the next section stay with that section.
    const std::string wantSection = Normalised(section);
    const std::string wantKey = Normalised(key);
    std::string name;
    constexpr std::size_t None = static_cast<std::size_t>(-1);
    bool inSection = false;
    bool inFirstSection = false;
    bool sectionFound = false;
    std::size_t insertAfter = None;
    std::size_t keyLine = None;
    for (std::size_t i = 0; i < lines.size() && keyLine == None; ++i) {
        const TLine line = Classify(lines[i].Body);
        switch (line.Kind) {
        case TLineKind::Section:
            inSection = Normalise(line.Name, name) == wantSection;
            inFirstSection = inSection && !sectionFound;
            if (inFirstSection) {
                sectionFound = true;
                insertAfter = i;
            }
            break;
        case TLineKind::BrokenSection:
            inSection = inFirstSection = false;
            break;
        case TLineKind::Key:
            if (inSection && Normalise(line.Name, name) == wantKey)
                keyLine = i;
            [[fallthrough]];
        case TLineKind::Other:
            if (inFirstSection)
                insertAfter = i;
            break;
        case TLineKind::Blank:
        case TLineKind::Comment:
            break;
        }
    }

    // An unbroken last line that ends in a carriage return keeps it: put in the place of the line feed
    // that completes it, the carriage return would join one the value ends with into a line break, and
    // the value would lose it.
    const auto withBreak = [&](std::string_view end) -> std::string_view {
        if (end.ends_with('\n'))
            return end;
        return end == "\r" ? "\r\n" : lineEnd;
    };
    if (!sectionFound && !lines.empty()) {
        lines.back().End = withBreak(lines.back().End);
        if (!Trim(lines.back().Body).empty())
            lines.push_back({{}, lineEnd});
    }

    std::string result;
    result.reserve(text.size() + section.size() + key.size() + value.size() + 16);
    result += bom;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TRawLine& line = lines[i];
        if (i == keyLine) {
            // Up to the '=' and the blanks after it as they were, so that the layout of the line holds;
            // but not when the value begins with a blank itself: the next write could not tell its
            // blanks from the layout's, and each identical write would add them once more.
            std::size_t valueStart = line.Body.find('=') + 1;
            if (value.empty() || !IsBlank(value.front()))
                while (valueStart < line.Body.size() && IsBlank(line.Body[valueStart]))
                    ++valueStart;
            result += line.Body.substr(0, valueStart);
            result += value;
            result += line.End;
            continue;
        }
        result += line.Body;
        if (i == insertAfter && keyLine == None) {
            result += withBreak(line.End);
            result.append(key).append("=").append(value).append(lineEnd);
        } else {
            result += line.End;
        }
    }
    if (!sectionFound) {
        result.append("[").append(section).append("]").append(lineEnd);
        result.append(key).append("=").append(value).append(lineEnd);
    }
    return result;
}

} // namespace

TProfileSnapshot TProfileSnapshot::Parse(std::string_view text) {
    TProfileSnapshot snapshot;
    if (text.starts_with(Utf8Bom))
        text.remove_prefix(Utf8Bom.size());
    TKeys* keys = nullptr; // stable: map nodes do not move when the map rehashes
    std::vector<std::string>* written = nullptr;
    ForEachLine(text, [&](std::string_view body, std::string_view) {
        const TLine line = Classify(body);
        switch (line.Kind) {
        case TLineKind::Section:
            keys = &snapshot.FSections.try_emplace(Normalised(line.Name)).first->second;
            written = &snapshot.FWrittenKeys[Normalised(line.Name)];
            break;
        case TLineKind::BrokenSection:
            // Its keys belong to no section rather than to the one before it.
            keys = nullptr;
            written = nullptr;
            break;
        case TLineKind::Key:
            if (keys && keys->try_emplace(Normalised(line.Name), Unquote(Trim(line.Value))).second)
                written->emplace_back(Trim(line.Name));
            break;
        case TLineKind::Blank:
        case TLineKind::Comment:
        case TLineKind::Other:
            break;
        }
    });
    return snapshot;
}

std::optional<std::string_view> TProfileSnapshot::Find(std::string_view section, std::string_view key) const {
    // Section names and chunk IDs fit the small-string buffer: a lookup allocates nothing.
    std::string name;
    const auto found = FSections.find(Normalise(section, name));
    if (found == FSections.end())
        return std::nullopt;
    const auto value = found->second.find(Normalise(key, name));
    if (value == found->second.end())
        return std::nullopt;
    return std::string_view(value->second);
}

std::string_view TProfileSnapshot::Value(std::string_view section, std::string_view key) const {
    return Find(section, key).value_or(std::string_view());
}

bool TProfileSnapshot::HasSection(std::string_view section) const {
    std::string name;
    return FSections.contains(Normalise(section, name));
}

std::vector<std::string> TProfileSnapshot::Keys(std::string_view section) const {
    std::string name;
    const auto found = FWrittenKeys.find(Normalise(section, name));
    return found == FWrittenKeys.end() ? std::vector<std::string>() : found->second;
}

TProfileFile::TProfileFile(std::string fileName)
    : FFileName(std::move(fileName)), FSnapshot(std::make_shared<const TProfileSnapshot>()) {}

bool TProfileFile::Refresh() {
    const auto stampOf = [](const struct stat& info) {
        TStamp stamp;
        stamp.Exists = true;
        stamp.Size = static_cast<std::uint64_t>(info.st_size);
        stamp.ModifiedNs =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        stamp.Inode = static_cast<std::uint64_t>(info.st_ino);
        stamp.Device = static_cast<std::uint64_t>(info.st_dev);
        return stamp;
    };
    // Whatever cannot be read carries the stamp of a missing file, as it gives the same empty snapshot;
    // an unreadable file is then tried again at each refresh without being reported as a change.
    TStamp seen;
    struct stat info {};
    if (stat(FFileName.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        seen = stampOf(info);
    if (FStamp && *FStamp == seen)
        return false;

    // The definitions may well be links, put there by a package or by the user.
    const TFileContents file = ReadWholeFile(FFileName, TLinks::Follow);
    const bool read = file.Status == TReadStatus::Read;
    const bool tooLarge = file.Status == TReadStatus::TooLarge;
    // The stamp of the open file rather than the one seen above, in case it changed in between.
    const TStamp stamp = read || tooLarge ? stampOf(file.Info) : TStamp{};
    if (FStamp && *FStamp == stamp)
        return false;
    FStamp = stamp;
    FTooLarge = tooLarge;
    FSnapshot = std::make_shared<const TProfileSnapshot>(read ? TProfileSnapshot::Parse(file.Text)
                                                              : TProfileSnapshot());
    return true;
}

std::string GetPrivateProfileString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue, std::size_t size,
                                    const std::string& fileName) {
    if (size == 0)
        return {};
    std::string_view result = defaultValue;
    TProfileSnapshot snapshot; // outlives Result, which may point into it
    const TFileContents file = ReadWholeFile(fileName, TLinks::NotFollowed);
    if (file.Status == TReadStatus::Read) {
        snapshot = TProfileSnapshot::Parse(file.Text);
        if (const auto value = snapshot.Find(section, key))
            result = *value;
    }
    return std::string(result.substr(0, size - 1));
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
                               const std::string& fileName) {
    return CanWrite(section, key, value) &&
           WritePrivateProfileStrings({{std::string(section), std::string(key), std::string(value)}},
                                      fileName)
               .Written();
}

TProfileWriteResult WritePrivateProfileStrings(const std::vector<TProfileWrite>& writes,
                                               const std::string& fileName) {
    std::vector<const TProfileWrite*> valid;
    for (const TProfileWrite& write : writes)
        if (CanWrite(write.Section, write.Key, write.Value))
            valid.push_back(&write);
    const TProfileWriteResult leftOut{
        valid.size() == writes.size() ? "" : "a key or a value that cannot stand on one line was left out"};
    if (valid.empty())
        return leftOut;
    struct stat info {};
    // Refused before a lock file could be left beside a directory or a device. A link is no reason to
    // refuse: it is replaced, and what it leads to is left alone.
    if (lstat(fileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        return {"it is not a regular file"};
    const TWriteLock lock(fileName);
    if (!lock.Held())
        return {lock.Failure()};
    const TFileContents existing = ReadWholeFile(fileName, TLinks::NotFollowed);
    // Only a file that is really absent, or a link, may be started afresh; one that cannot be read would
    // be lost.
    if (existing.Status == TReadStatus::Failed)
        return {existing.Error != 0 ? FailureText("cannot read it", existing.Error)
                                    : "it is not a regular file"};
    if (existing.Status == TReadStatus::TooLarge) {
        std::string tooLarge = "it is larger than ";
        tooLarge.append(std::to_string(ProfileSizeLimit >> 20)).append(" MiB");
        return {tooLarge};
    }
    const bool exists = existing.Status == TReadStatus::Read;
    std::string text = existing.Text;
    for (const TProfileWrite* write : valid)
        text = WithValueSet(text, write->Section, write->Key, write->Value);
    // Nothing to do; leaving the file alone also spares every watcher a needless re-read.
    if (exists && text == existing.Text)
        return leftOut;
    const mode_t mode = exists ? existing.Info.st_mode & 07777 : 0666 & ~ProcessUmask();
    const std::optional<TOwner> owner =
        exists ? std::optional<TOwner>(TOwner{existing.Info.st_uid, existing.Info.st_gid}) : std::nullopt;
    std::string failure = ReplaceFile(fileName, text, mode, owner);
    return failure.empty() ? leftOut : TProfileWriteResult{std::move(failure)};
}
