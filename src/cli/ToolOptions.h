// The table of options a tool's parser reads: each entry names an option, says what it does for --help
// and applies it. An option is accepted only through its entry, so none goes without a help line.
#pragma once

#include "ToolHelp.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

template <typename TOptions> struct TToolOption {
    TOptionHelp Help;
    // Sets the option into Options. Argument is the word after an option that takes one, null when the
    // command line ends before it. Returns why the option is refused.
    std::optional<std::string> (*Apply)(TOptions& options, const std::string* argument);
};

// The entry of Table that Arg names (by its name or its alias); null when none does.
template <typename TOptions>
[[nodiscard]] const TToolOption<TOptions>* FindOption(std::span<const TToolOption<TOptions>> table,
                                                      const std::string& arg) {
    for (const TToolOption<TOptions>& option : table)
        if (arg == option.Help.Name || (*option.Help.Alias && arg == option.Help.Alias))
            return &option;
    return nullptr;
}

// Applies Option, found at Args[Index], taking the next word for an option that takes one (Index then
// moves past it). Returns why the option is refused.
template <typename TOptions>
[[nodiscard]] std::optional<std::string> ApplyOption(const TToolOption<TOptions>& option,
                                                     const std::vector<std::string>& args, std::size_t& index,
                                                     TOptions& options) {
    const bool takesArgument = *option.Help.Argument != '\0';
    return option.Apply(options, takesArgument && index + 1 < args.size() ? &args[++index] : nullptr);
}

// The help lines of Table's options, in its order.
template <typename TOptions>
[[nodiscard]] std::vector<TOptionHelp> HelpLines(std::span<const TToolOption<TOptions>> table) {
    std::vector<TOptionHelp> lines;
    for (const TToolOption<TOptions>& option : table)
        lines.push_back(option.Help);
    return lines;
}
