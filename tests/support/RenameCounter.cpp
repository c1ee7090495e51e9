#include "RenameCounter.h"

#include <sys/inotify.h>
#include <unistd.h>

TRenameCounter::TRenameCounter(const std::string& dir) : FHandle(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(FHandle, dir.c_str(), IN_MOVED_TO);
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
