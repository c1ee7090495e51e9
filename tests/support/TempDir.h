// A temporary directory for one test, removed with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;

    [[nodiscard]] const std::string& Path() const { return FPath; }
    // The full path of Name inside the directory.
    [[nodiscard]] std::string File(const std::string& name) const;
    // Writes Bytes (or Text) to Name and returns its full path.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
    std::string WriteText(const std::string& name, const std::string& text) const;

private:
    std::string FPath;
};

std::vector<std::uint8_t> ReadAllBytes(const std::string& path);
std::string ReadAllText(const std::string& path);
