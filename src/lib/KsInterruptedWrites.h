// What a replacement of a file cut short (a crash, a power cut, a kill) leaves beside it: its temporary
// file, which nothing else would ever remove; and its removal when the program is stopped by a signal.
#pragma once

#include <cstddef>
#include <string>

// Removes the files beside Target named as TemporaryPatternBeside(Target) names them that are regular
// files of this process's user; a symbolic link, another user's file or anything else under such a name
// stays, and no link is followed. Only while Target's TWriteLock can be had at once, so that the
// temporary file of a write under way is never taken from it: with the lock held elsewhere nothing is
// removed. Meant for files whose every writer holds that lock. Returns how many files were removed.
std::size_t RemoveInterruptedWrites(const std::string& target);

// The named temporary file of the write under way (one at a time: the last noted), which the handlers
// that RemoveTemporaryOnSignals installs remove. TTemporary notes and forgets its own.
void NotePendingTemporary(const std::string& path);
// Forgets Path, when it is the one noted.
void ForgetPendingTemporary(const std::string& path);
// Makes SIGINT, SIGTERM and SIGHUP remove the noted temporary file before they end the program as they
// would have; a signal ignored at the start (nohup) stays ignored. For the tools, whose one write would
// otherwise leave its copy behind.
void RemoveTemporaryOnSignals();
