#include "RenameCounter.h"

#include <sys/inotify.h>
#include <unistd.h>

TRenameCounter::TRenameCounter(const std::string& dir) : FHandle(inotify_init1(IN_NONBLOCK)) {
    // The names moved away, not the one moved onto: the kernel merges events alike while they wait to be
    // read, and every rename onto config.ini looks alike, whereas each comes from a temporary file of
    // its own name.
    inotify_add_watch(FHandle, dir.c_str(), IN_MOVED_FROM);
}

TRenameCounter::~TRenameCounter() {
    close(FHandle);
}

int TRenameCounter::Count() {
    alignas(inotify_event) char events[4096];
    int count = 0;
    for (ssize_t got; (got = read(FHandle, events, sizeof events)) > 0;)
        for (char* at = events; at < events + got;
             at += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(at)->len)
            ++count;
    return count;
}
