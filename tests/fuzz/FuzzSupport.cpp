#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

void FuzzFail(const char* file, int line, std::string_view what, std::string_view detail) {
    std::fprintf(stderr, "\n%s:%d: property broken: %.*s\n", file, line, static_cast<int>(what.size()),
                 what.data());
    if (!detail.empty())
        std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
    std::fflush(stderr);
    std::abort();
}

namespace {

// TMPDIR first, so that scripts/fuzz.sh can remove what a crashed run leaves behind.
std::string ScratchBase() {
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp)
        return tmp;
    return access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
}

} // namespace

TScratchDir::TScratchDir() {
    std::string pattern = ScratchBase() + "/chunkwell-fuzz.XXXXXX";
    if (!mkdtemp(pattern.data()))
        FuzzFail(__FILE__, __LINE__, "cannot create a scratch directory", pattern);
    FPath = pattern + "/";
}

TScratchDir::~TScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

void WriteWholeFile(const std::string& path, std::string_view bytes) {
    const std::string temporary = path + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            FuzzFail(__FILE__, __LINE__, "cannot write a scratch file", temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        FuzzFail(__FILE__, __LINE__, "cannot rename a scratch file", path);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        FuzzFail(__FILE__, __LINE__, "cannot read a file", path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CopyFile(const std::string& from, const std::string& to) {
    WriteWholeFile(to, ReadWholeFile(from));
}

std::string Escaped(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code >= 32 && code < 127 && c != '\\') {
            out.push_back(c);
        } else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", code);
            out.append(hex);
        }
    }
    return out;
}
