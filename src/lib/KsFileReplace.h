// The pieces of replacing a file by a new one written beside it and renamed over it, so that the old
// name never shows a half-written file: shared by the settings file and the mended copy.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>

// The file a path names, a symbolic link followed to its target (so that writing through the link
// changes that file, not the link); the path itself when it cannot be resolved.
[[nodiscard]] std::string ResolvedTarget(const std::string& path);
// A mkstemp pattern for the temporary file beside Target: ".NAME.XXXXXX" in Target's folder, since
// rename only replaces atomically within one file system.
[[nodiscard]] std::string TemporaryPatternBeside(const std::string& target);
// True when Name, a file name without its folder, is one that TemporaryPatternBeside(Target) becomes
// once mkstemp has put its six letters and digits in place.
[[nodiscard]] bool IsTemporaryBeside(std::string_view name, const std::string& target);
// The folder that holds Path: "." without a slash, "/" for a path in the root.
[[nodiscard]] std::string FolderOf(const std::string& path);
// Makes a rename in Folder durable; the new file is in place whether or not this succeeds.
void SyncFolder(const std::string& folder);
// What a file of Mode (st_mode) is, for a message: "a FIFO", "a character device", "a folder".
[[nodiscard]] std::string FileTypeText(mode_t mode);
