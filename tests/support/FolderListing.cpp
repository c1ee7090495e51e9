/*
 * Makes position-dependent test bytes and takes a snapshot of one folder, without descending into
 * its sub-folders.
 */
#include "FolderListing.h"

#include "TempDir.h"

#include <filesystem>

std::vector<std::uint8_t> Pattern(std::size_t count, std::size_t seed) {
    std::vector<std::uint8_t> bytes(count);
    // The quotient by 251 breaks the period of 256: with seed 0, byte 0 is 0 but byte 256 is 1.
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(((i + seed) * 7 + (i + seed) / 251) % 256);
    return bytes;
}

std::map<std::string, std::string> Listing(const std::string& folder) {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Links are tested first, since is_directory follows them.
        if (entry.is_symlink())
            entries[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        else if (entry.is_directory())
            entries[name] = "<dir>";
        else
            entries[name] = ReadAllText(entry.path().string());
    }
    return entries;
}
