/*
 * Turns the words of a command line into a TBenchArgs: each word is looked up in the option table
 * first, and one that is no option is read as the count. ReadBenchCommandLine wraps this parsing
 * and decides between running, printing the help and refusing with the usage line.
 */
#include "BenchArgs.h"

#include <charconv>
#include <iostream>

namespace {

using TBenchOption = TToolOption<TBenchArgs>;

constexpr TBenchOption BENCH_OPTIONS[] = {
    {{"--help", "", "print this help and exit", "-h"},
     [](TBenchArgs& args, const std::string*) -> std::optional<std::string> {
         args.Help = true;
         return std::nullopt;
     }},
};

// The whole word must be a decimal number from 1 to 4294967295: "12x" leaves end short of the
// text's end, "4294967296" sets error, and "0" is refused by value.
std::optional<std::uint32_t> ParseCount(const std::string& text) {
    std::uint32_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count == 0)
        return std::nullopt;
    return count;
}

} // namespace

std::span<const TToolOption<TBenchArgs>> BenchOptionTable() {
    return BENCH_OPTIONS;
}

std::optional<TBenchArgs> ParseBenchArgs(const std::vector<std::string>& args) {
    TBenchArgs parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (const TBenchOption* option = FindOption(BenchOptionTable(), args[i])) {
            if (ApplyOption(*option, args, i, parsed))
                return std::nullopt;
            // Returning here leaves later words unread: "--help junk" shows the help, while "junk
            // --help" is refused.
            if (parsed.Help)
                return parsed;
            continue;
        }
        const std::optional<std::uint32_t> count = ParseCount(args[i]);
        if (!count || parsed.CountGiven)
            return std::nullopt;
        parsed.ChunkCount = *count;
        parsed.CountGiven = true;
    }
    return parsed;
}

std::optional<int> ReadBenchCommandLine(int argc, char** argv, const TToolHelp& help, TBenchArgs& args) {
    const std::optional<TBenchArgs> parsed = ParseBenchArgs(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed) {
        std::cerr << help.Usage << '\n';
        return 2;
    }
    if (parsed->Help) {
        WriteToolHelp(std::cout, help, HelpLines(BenchOptionTable()));
        return std::cout.flush() ? 0 : 1;
    }
    // Args is written only on this path, so a refusal or the help leaves the caller's values
    // untouched.
    args = *parsed;
    return std::nullopt;
}
