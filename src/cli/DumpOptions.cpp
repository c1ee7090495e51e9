#include "DumpOptions.h"

#include "KsPath.h"

std::optional<TDumpOptions> ParseDumpOptions(const std::vector<std::string>& args) {
    TDumpOptions options;
    bool haveFile = false;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveFile)
                return std::nullopt;
            options.FileName = arg;
            haveFile = true;
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (arg == "--strict") {
            options.LenientSizes = false;
            options.DetectByteOrder = false;
            options.Bytes = TFileBytes::Raw;
        } else if (arg == "--big-endian" || arg == "--little-endian") {
            options.BigEndian = arg == "--big-endian";
            options.DetectByteOrder = false;
        } else if (arg == "--padding" || arg == "--no-padding") {
            options.OddPadding = arg == "--padding";
            options.DetectByteOrder = false;
        } else if (arg == "--no-fields") {
            options.Fields = false;
        } else if (arg == "--json") {
            options.Json = true;
        } else if (arg == "--check") {
            options.Check = true;
        } else if (arg == "--defs" && i + 1 < args.size()) {
            options.DefinitionsDir = AsDirectory(args[++i]);
        } else {
            return std::nullopt;
        }
    }
    if (!haveFile)
        return std::nullopt;
    return options;
}
