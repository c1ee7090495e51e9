/*
 * Gives a test its own new directory, with helpers that write files into it and read whole files
 * back. The text and byte versions share one path each way: WriteText goes through Write,
 * ReadAllBytes through ReadAllText.
 */
#include "TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "chunkwell-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so the path is taken only afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary directory");
    FPath = pattern;
}

TTempDir::~TTempDir() {
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TTempDir::File(const std::string& name) const {
    return FPath + "/" + name;
}

std::string TTempDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const std::string path = File(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TTempDir::WriteText(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::vector<std::uint8_t> ReadAllBytes(const std::string& path) {
    const std::string text = ReadAllText(path);
    return {text.begin(), text.end()};
}

std::string ReadAllText(const std::string& path) {
    // Through the stream buffer in blocks: a byte at a time, unoptimised and under the sanitizers, takes
    // seconds for a soundfont.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened reads as empty text, just like an empty one.
    if (in)
        text << in.rdbuf();
    return std::move(text).str();
}
