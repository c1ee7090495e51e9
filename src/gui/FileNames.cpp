#include "FileNames.h"

#include "KsMsgBox.h"

#include <QStringList>
#include <QUrl>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace {

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string Encoded(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

// The one entry of Dir whose name decodes to Name.
std::optional<std::string> EntryDecodingTo(const std::string& dir, const QString& name) {
    std::optional<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        const std::string bytes = entry.path().filename().native();
        if (QFile::decodeName(QByteArray::fromStdString(bytes)) != name)
            continue;
        if (found)
            return std::nullopt;
        found = bytes;
    }
    return found;
}

const char* KindOfNonFile(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return nullptr;
    if (S_ISDIR(info.st_mode))
        return "a directory";
    if (S_ISFIFO(info.st_mode))
        return "a pipe";
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "a device";
    return S_ISSOCK(info.st_mode) ? "a socket" : "a special file";
}

} // namespace

std::string LocalFileBytes(const QUrl& url) {
    if (!url.isLocalFile())
        return {};
    std::string bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
    if (!url.host().isEmpty())
        bytes = "//" + Encoded(url.host()) + bytes;
    return Exists(bytes) ? bytes : ExistingPathBytes(url.toLocalFile());
}

std::string ExistingPathBytes(const QString& path) {
    const std::string encoded = Encoded(path);
    if (!path.contains(QChar::ReplacementCharacter) || Exists(encoded))
        return encoded;
    std::string done;
    bool first = true;
    for (const QString& part : path.split(QLatin1Char('/'))) {
        std::string name = Encoded(part);
        const std::string dir = first ? std::string(".") : done.empty() ? std::string("/") : done;
        const std::string joined = first ? name : done + "/" + name;
        if (part.contains(QChar::ReplacementCharacter) && !Exists(joined)) {
            const std::optional<std::string> entry = EntryDecodingTo(dir, part);
            if (!entry)
                return encoded;
            name = *entry;
        }
        done = first ? name : done + "/" + name;
        first = false;
    }
    return done;
}

bool IsScannablePath(const std::string& path) {
    return KindOfNonFile(path) == nullptr;
}

bool MayScan(const std::string& path) {
    const char* kind = KindOfNonFile(path);
    if (!kind)
        return true;
    MsgBox("\"" + path + "\" is " + kind + ", not a file: it cannot be analysed.", "File Error",
           MB_ICONERROR);
    return false;
}
