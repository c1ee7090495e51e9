#include "KsFileReplace.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ResolvedTarget(const std::string& path) {
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return path;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string TemporaryPatternBeside(const std::string& target) {
    const std::size_t nameStart = target.rfind('/') + 1; // 0 without a folder
    return target.substr(0, nameStart) + "." + target.substr(nameStart) + ".XXXXXX";
}

bool IsTemporaryBeside(std::string_view name, const std::string& target) {
    // The characters mkstemp fills the pattern's trailing Xs with.
    constexpr std::size_t UniqueLength = 6;
    const auto isUniqueCharacter = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    const std::string pattern = TemporaryPatternBeside(target);
    std::string_view fixed(pattern);
    fixed.remove_prefix(pattern.rfind('/') + 1); // 0 without a folder
    fixed.remove_suffix(UniqueLength);
    return name.size() == fixed.size() + UniqueLength && name.starts_with(fixed) &&
           std::all_of(name.end() - UniqueLength, name.end(), isUniqueCharacter);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

void SyncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

std::string FileTypeText(mode_t mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return "a regular file";
    case S_IFDIR:
        return "a folder";
    case S_IFIFO:
        return "a FIFO";
    case S_IFSOCK:
        return "a socket";
    case S_IFCHR:
        return "a character device";
    case S_IFBLK:
        return "a block device";
    case S_IFLNK:
        return "a symbolic link";
    default:
        return "a special file";
    }
}
