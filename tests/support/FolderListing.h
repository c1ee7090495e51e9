// What a test that writes files checks around them: bytes that show a block put in the wrong place, and
// a folder's whole contents, so that a refused write shows it changed no file and left none behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Bytes that differ from their neighbours; Seed starts the pattern elsewhere.
[[nodiscard]] std::vector<std::uint8_t> Pattern(std::size_t count, std::size_t seed = 0);
// Every entry of the folder with its contents ("<dir>" for a folder, "-> TARGET" for a link). Only for
// folders of small files.
[[nodiscard]] std::map<std::string, std::string> Listing(const std::string& folder);
