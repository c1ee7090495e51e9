#include "KsPath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <vector>

bool IsRegularFile(const std::string& fileName) {
    struct stat info {};
    return !fileName.empty() && stat(fileName.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::optional<std::uint64_t> FileSizeByName(const std::string& fileName) {
    struct stat info {};
    if (fileName.empty() || stat(fileName.c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::string ExecutableDir() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string DataDir() {
    const std::string executableDir = ExecutableDir();
    if (executableDir.empty() || IsRegularFile(executableDir + "RiffDef.ini"))
        return executableDir;
    return executableDir + CHUNKWELL_INSTALLED_DATA_DIR;
}

std::string AsDirectory(std::string dir) {
    if (dir.empty() || dir.back() != '/')
        dir.push_back('/');
    return dir;
}
