// Stand-ins for fsync and open that a test loads with LD_PRELOAD into a tool it runs, for what a real
// disk does only now and then. Set by the tool's environment:
//   CHUNKWELL_TEST_FSYNC=fail    every fsync fails with EIO, as a disk that lost the bytes reports it
//   CHUNKWELL_TEST_FSYNC=slow    every fsync first appends the path of the file it syncs, one a line, to
//                                the file CHUNKWELL_TEST_FSYNC_MARK names, then takes the seconds
//                                CHUNKWELL_TEST_FSYNC_SECONDS gives (30 without it)
//   CHUNKWELL_TEST_NO_TMPFILE=1  no unnamed file can be made (open with O_TMPFILE fails), as on a file
//                                system that offers none
//   CHUNKWELL_TEST_READ_BACK=fail once a file has been opened for writing, no file opens for reading
//                                only (EIO), as a disk that fails the reading back of what was written
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

bool EnvironmentSays(const char* name, const char* value) {
    const char* set = std::getenv(name);
    return set && std::strcmp(set, value) == 0;
}

void MarkSync(int fd) {
    const char* mark = std::getenv("CHUNKWELL_TEST_FSYNC_MARK");
    if (!mark)
        return;
    char path[PATH_MAX] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = readlink(link.c_str(), path, sizeof(path) - 1);
    if (length <= 0)
        return;
    path[length] = '\n';
    using TOpen = int (*)(const char*, int, ...);
    const auto realOpen = reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, "open"));
    const int out = realOpen(mark, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (out < 0)
        return;
    (void)write(out, path, static_cast<std::size_t>(length) + 1);
    close(out);
}

bool WrittenYet = false;

int OpenAs(const char* symbol, const char* path, int flags, mode_t mode) {
    if ((flags & O_TMPFILE) == O_TMPFILE && EnvironmentSays("CHUNKWELL_TEST_NO_TMPFILE", "1")) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if ((flags & O_ACCMODE) != O_RDONLY)
        WrittenYet = true;
    else if (WrittenYet && EnvironmentSays("CHUNKWELL_TEST_READ_BACK", "fail")) {
        errno = EIO;
        return -1;
    }
    using TOpen = int (*)(const char*, int, ...);
    return reinterpret_cast<TOpen>(dlsym(RTLD_NEXT, symbol))(path, flags, mode);
}

mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE
               ? static_cast<mode_t>(va_arg(arguments, int))
               : 0;
}

} // namespace

extern "C" {

int fsync(int fd) {
    if (EnvironmentSays("CHUNKWELL_TEST_FSYNC", "fail")) {
        errno = EIO;
        return -1;
    }
    if (EnvironmentSays("CHUNKWELL_TEST_FSYNC", "slow")) {
        MarkSync(fd);
        const char* seconds = std::getenv("CHUNKWELL_TEST_FSYNC_SECONDS");
        sleep(seconds ? static_cast<unsigned>(std::atoi(seconds)) : 30);
    }
    using TSync = int (*)(int);
    return reinterpret_cast<TSync>(dlsym(RTLD_NEXT, "fsync"))(fd);
}

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAs("open", path, flags, mode);
}

// The named temporary file of a folder without unnamed ones is made by mkostemp, whose own open the
// stand-in above never sees.
int mkostemp(char* pattern, int flags) {
    WrittenYet = true;
    using TMake = int (*)(char*, int);
    return reinterpret_cast<TMake>(dlsym(RTLD_NEXT, "mkostemp"))(pattern, flags);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    return OpenAs("open64", path, flags, mode);
}
}
