#include "EditOptions.h"

#include "KsNumbers.h"
#include "KsPath.h"

namespace {

// The setting that Key names, or null for an unknown key.
std::optional<std::string>* SettingOf(TEditSettings& settings, const std::string& key) {
    if (key == "id")
        return &settings.Id;
    if (key == "size")
        return &settings.Size;
    if (key == "subid")
        return &settings.SubId;
    if (key == "value")
        return &settings.Value;
    return nullptr;
}

std::optional<std::string> ParseOffset(const std::string& text, std::uint64_t& offset) {
    const std::optional<std::int64_t> value = ParseInt64(text);
    if (!value || *value < 0)
        return "OFFSET '" + text + "' is not a number of 0 or more";
    offset = static_cast<std::uint64_t>(*value);
    return std::nullopt;
}

std::optional<std::string> ParseSetting(const std::string& text, TEditSettings& settings) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "'" + text + "' is no SETTING (KEY=TEXT)";
    const std::string key = text.substr(0, equals);
    std::optional<std::string>* setting = SettingOf(settings, key);
    if (!setting)
        return "unknown setting '" + key + "'";
    if (*setting)
        return "setting '" + key + "' given twice";
    *setting = text.substr(equals + 1);
    return std::nullopt;
}

// --big-endian and --no-padding are checked against the file's form once it is read (MendTool).
std::optional<std::string> ParseMendOperands(const std::vector<std::string>& operands,
                                             TEditOptions& options) {
    if (options.Strict)
        return std::string("--mend-sizes needs the lenient scan: no --strict");
    if (operands.size() != 1)
        return std::string(operands.empty() ? "FILE is missing" : "--mend-sizes takes FILE alone");
    options.FileName = operands[0];
    return std::nullopt;
}

} // namespace

std::optional<std::string> ParseEditOptions(const std::vector<std::string>& args, TEditOptions& options) {
    std::vector<std::string> operands;
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
        } else if (arg == "--") {
            onlyOperands = true;
        } else if (arg == "--big-endian") {
            options.BigEndian = true;
        } else if (arg == "--no-padding") {
            options.OddPadding = false;
        } else if (arg == "--dry-run") {
            options.DryRun = true;
        } else if (arg == "--strict") {
            options.Strict = true;
        } else if (arg == "--mend-sizes") {
            options.MendSizes = true;
        } else if (arg == "--output") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return std::string("--output needs a NEW file");
            if (!options.OutputFileName.empty())
                return std::string("--output given twice");
            options.OutputFileName = args[++i];
        } else if (arg == "--defs") {
            if (i + 1 == args.size())
                return std::string("--defs needs a DIR");
            options.DefinitionsDir = AsDirectory(args[++i]);
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (options.MendSizes)
        return ParseMendOperands(operands, options);
    if (!options.OutputFileName.empty())
        return std::string("--output writes a mended copy: it needs --mend-sizes");
    if (operands.size() < 3)
        return std::string(operands.empty()       ? "FILE, OFFSET and a SETTING are missing"
                           : operands.size() == 1 ? "OFFSET and a SETTING are missing"
                                                  : "a SETTING is missing");
    options.FileName = operands[0];
    if (auto error = ParseOffset(operands[1], options.Offset))
        return error;
    for (std::size_t i = 2; i < operands.size(); ++i)
        if (auto error = ParseSetting(operands[i], options.Settings))
            return error;
    return std::nullopt;
}
