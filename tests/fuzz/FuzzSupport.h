// What the harnesses share: a scratch directory, whole-file access, and a check that stops the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reports a broken property and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void FuzzFail(const char* file, int line, std::string_view what, std::string_view detail = {});
#define FUZZ_CHECK(condition, ...)                                                                           \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            FuzzFail(__FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__);                             \
    } while (false)

// A directory of this process, removed at exit, in TMPDIR or else on tmpfs when there is one: the
// profile writer syncs every file it writes, which costs milliseconds on a disk and nothing in memory.
class TScratchDir {
public:
    TScratchDir();
    ~TScratchDir();
    TScratchDir(const TScratchDir&) = delete;
    TScratchDir& operator=(const TScratchDir&) = delete;

    // With a trailing separator, as the program keeps directory names.
    [[nodiscard]] const std::string& Path() const { return FPath; }
    [[nodiscard]] std::string File(std::string_view name) const { return FPath + std::string(name); }

private:
    std::string FPath;
};

// Replaces the file through a new inode, as the profile writer does: a reader that watches the file's
// identity sees every write as a change even when the size and the clock tick stay the same.
void WriteWholeFile(const std::string& path, std::string_view bytes);
[[nodiscard]] std::string ReadWholeFile(const std::string& path);
void CopyFile(const std::string& from, const std::string& to);

// Printable form of arbitrary bytes for a failure message.
[[nodiscard]] std::string Escaped(std::string_view bytes);
