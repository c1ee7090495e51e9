// Tests on paths and the program's own location.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// True when the path exists and is not a directory.
[[nodiscard]] bool IsRegularFile(const std::string& fileName);
// The file's size in bytes, or nothing when its attributes cannot be read.
[[nodiscard]] std::optional<std::uint64_t> FileSizeByName(const std::string& fileName);
// The directory of the running executable with a trailing separator ("" when it cannot be found).
[[nodiscard]] std::string ExecutableDir();
// Where the program's data files (RiffDef.ini, KnownChunks.ini, readme.txt, changelog.txt) lie, with a
// trailing separator: the executable's directory when it holds RiffDef.ini (a build tree or a portable
// copy), else the data directory of an installed program, found relative to the executable.
[[nodiscard]] std::string DataDir();
// Dir with a trailing separator, as the program's directory names are kept.
[[nodiscard]] std::string AsDirectory(std::string dir);
