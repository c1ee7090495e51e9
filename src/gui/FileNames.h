// File names between Qt and the program. The program keeps a name as the bytes the file system has,
// which need not be valid UTF-8; Qt keeps names as text and replaces such bytes with U+FFFD, after which
// the name no longer reaches the file.
#pragma once

#include <QFile>
#include <QString>

#include <string>

class QUrl;

// The bytes of a file: URL's path, its percent escapes decoded as bytes ("" for a URL that is not a local
// file). A path that names nothing but was decoded lossily is recovered as ExistingPathBytes does.
[[nodiscard]] std::string LocalFileBytes(const QUrl& url);

// The bytes of a path Qt has decoded. Where decoding replaced bytes (U+FFFD) and the name so built does
// not exist, each such component becomes the one entry of its directory that decodes to it; with none
// or several, the path stays as encoded.
[[nodiscard]] std::string ExistingPathBytes(const QString& path);

// The text that shows a path to the user; bytes that are not UTF-8 show as U+FFFD.
[[nodiscard]] inline QString ShownPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// True when Path may be scanned: a regular file, or nothing at all (the scan reports that). Not a
// directory, a pipe, a device or a socket: scanning one would read nothing or never end.
[[nodiscard]] bool IsScannablePath(const std::string& path);
// IsScannablePath, telling the user in a "File Error" box owned by the main window when it is false.
[[nodiscard]] bool MayScan(const std::string& path);
