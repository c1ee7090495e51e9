// The command line of chunkwell-dump.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TDumpOptions {
    bool BigEndian = false;
    bool OddPadding = true;
    bool Fields = true;
    bool Json = false;
    std::string DefinitionsDir; // with a trailing separator; empty: the executable's directory
    std::string FileName;
};

inline constexpr char DUMP_USAGE[] =
    "usage: chunkwell-dump [--big-endian] [--no-padding] [--no-fields] [--json] [--defs DIR] FILE";

// Nothing when the command line is not understood.
[[nodiscard]] std::optional<TDumpOptions> ParseDumpOptions(const std::vector<std::string>& args);
