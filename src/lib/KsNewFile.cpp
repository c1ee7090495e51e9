#include "KsNewFile.h"

#include "KsFileReplace.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

constexpr char PROC_FDS[] = "/proc/self/fd/";

// An unnamed file is named by a link through /proc, which must be there to read the file by.
bool UnnamedFilesUsable() {
    return access(PROC_FDS, X_OK) == 0;
}

} // namespace

TNewFile::TNewFile(std::string destination) : FDestination(std::move(destination)) {
    if (UnnamedFilesUsable()) {
        FFd.Reset(open(FolderOf(FDestination).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
        if (FFd.Get() >= 0)
            return;
        // Refusals of the folder itself are told as they are; any other means no unnamed files here.
        if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOENT || errno == ENOSPC ||
            errno == EDQUOT) {
            FError = errno;
            return;
        }
    }
    std::string name = TemporaryPatternBeside(FDestination);
    FFd.Reset(mkostemp(name.data(), O_CLOEXEC));
    if (FFd.Get() < 0) {
        FError = errno;
        return;
    }
    FTemporary = std::make_unique<TTemporary>(name);
}

std::string TNewFile::ReadPath() const {
    return FTemporary ? FTemporary->Name() : PROC_FDS + std::to_string(FFd.Get());
}

int TNewFile::LinkBeside(std::string& name) const {
    const std::string pattern = TemporaryPatternBeside(FDestination);
    const std::string source = ReadPath();
    constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof(LETTERS) - 2);
    // As mkstemp tries: a name taken meanwhile is followed by another.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = pattern;
        for (std::size_t i = name.size() - 6; i < name.size(); ++i)
            name[i] = LETTERS[pick(random)];
        if (linkat(AT_FDCWD, source.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

int TNewFile::Place() {
    if (FTemporary) {
        if (rename(FTemporary->Name().c_str(), FDestination.c_str()) != 0)
            return errno;
        FTemporary->Keep();
        return 0;
    }
    // rename cannot take an unnamed file: it is linked under a temporary name first, which is removed
    // should the rename fail or a signal stop the program in between.
    std::string name;
    if (const int error = LinkBeside(name))
        return error;
    TTemporary linked(name);
    if (rename(name.c_str(), FDestination.c_str()) != 0)
        return errno;
    linked.Keep();
    return 0;
}
