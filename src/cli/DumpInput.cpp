#include "DumpInput.h"

#include "ToolSupport.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t COPY_BLOCK = std::size_t{1} << 16;

ssize_t ReadSome(int fd, char* buffer, std::size_t count) {
    ssize_t got;
    do
        got = read(fd, buffer, count);
    while (got < 0 && errno == EINTR);
    return got;
}

bool WriteAll(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t put = write(fd, bytes, count);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (put == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += put;
        count -= static_cast<std::size_t>(put);
    }
    return true;
}

std::string TempDirectory() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

std::string Quoted(const std::string& name) {
    std::string quoted(1, '\'');
    quoted.append(OneLine(name)).push_back('\'');
    return quoted;
}

class TClosedAtEnd {
public:
    explicit TClosedAtEnd(int fd) : FFd(fd) {}
    ~TClosedAtEnd() { close(FFd); }
    TClosedAtEnd(const TClosedAtEnd&) = delete;
    TClosedAtEnd& operator=(const TClosedAtEnd&) = delete;

private:
    int FFd;
};

} // namespace

TDumpInput::~TDumpInput() {
    if (FCopy >= 0)
        close(FCopy);
}

bool TDumpInput::Open(const std::string& fileName) {
    const bool standardInput = fileName == "-";
    FScanPath = fileName;
    FShownName = standardInput ? "standard input" : fileName;
    FQuotedName = standardInput ? FShownName : Quoted(fileName);
    struct stat info {};
    const int statResult = standardInput ? fstat(STDIN_FILENO, &info) : stat(fileName.c_str(), &info);
    if (statResult != 0 || S_ISDIR(info.st_mode))
        return Fail("cannot open " + FQuotedName + " for reading");
    // Reading a device might never end (/dev/zero) or wait for a person (a terminal).
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return Fail("cannot dump " + FQuotedName + ": a device, neither a file nor a pipe");
    if (standardInput)
        return CopyFrom(STDIN_FILENO, false);
    if (S_ISREG(info.st_mode) && info.st_size > 0)
        return IsReadable(fileName) || Fail("cannot open " + FQuotedName + " for reading");
    if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
        return Fail("cannot open " + FQuotedName + " for reading");
    // Blocks on a FIFO until a writer opens it, as cat does. A regular file here has the size 0, which
    // a /proc file claims whatever it holds, so only reading it tells.
    const int source = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (source < 0)
        return Fail("cannot open " + FQuotedName + " for reading");
    const TClosedAtEnd closeSource(source);
    return CopyFrom(source, S_ISREG(info.st_mode));
}

bool TDumpInput::CopyFrom(int source, bool keepWhenEmpty) {
    // Built before any call that sets errno, so that nothing between that call and the message changes it.
    const std::string cannotRead = "cannot read " + FQuotedName;
    std::vector<char> block(COPY_BLOCK);
    ssize_t got = ReadSome(source, block.data(), block.size());
    if (got < 0)
        return FailWithErrno(cannotRead);
    if (got == 0 && keepWhenEmpty)
        return true;

    const std::string dir = TempDirectory();
    const std::string cannotCopy = "cannot copy " + FQuotedName + " to a temporary file in " + Quoted(dir);
    std::string path = dir + "/chunkwell-dump-XXXXXX";
    FCopy = mkostemp(path.data(), O_CLOEXEC);
    if (FCopy < 0)
        return FailWithErrno(cannotCopy);
    // Out of the directory at once: no way the program ends, a signal included (SIGPIPE from "| head"),
    // can leave the copy behind. The scanner opens it by the name of this process's descriptor.
    unlink(path.c_str());
    FScanPath = "/proc/self/fd/" + std::to_string(FCopy);
    while (got > 0) {
        if (!WriteAll(FCopy, block.data(), static_cast<std::size_t>(got)))
            return FailWithErrno(cannotCopy);
        got = ReadSome(source, block.data(), block.size());
    }
    if (got < 0)
        return FailWithErrno(cannotRead);
    return IsReadable(FScanPath) || Fail(cannotCopy + ": " + FScanPath + " cannot be opened");
}

bool TDumpInput::FailWithErrno(const std::string& error) {
    const int number = errno;
    return Fail(error + ": " + std::strerror(number));
}

bool TDumpInput::Fail(std::string error) {
    FError = std::move(error);
    return false;
}
