// The command line every benchmark reads: the number of chunks its files hold, or --help.
#pragma once

#include "ToolOptions.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct TBenchArgs {
    std::uint32_t ChunkCount = 1000000;
    // COUNT was given: a benchmark whose COUNT counts other things than chunks has its own default.
    bool CountGiven = false;
    bool Help = false;
};

// The help parts every benchmark shares.
inline constexpr char BENCH_OPERANDS[] =
    "  COUNT  how many chunks the generated files hold, 1 to 4294967295 (default 1000000)";
inline constexpr char BENCH_EXIT_CODES[] = "  0  measured\n  2  a bad command line";

// Every option ParseBenchArgs accepts, in the order --help lists them.
[[nodiscard]] std::span<const TToolOption<TBenchArgs>> BenchOptionTable();

// Nothing when the command line is not understood. Parsing stops at --help.
[[nodiscard]] std::optional<TBenchArgs> ParseBenchArgs(const std::vector<std::string>& args);

// Reads the command line into Args. Returns the exit status when the benchmark is not to run: 0 once
// the help is printed on standard output, 2 once the usage is printed on standard error.
[[nodiscard]] std::optional<int> ReadBenchCommandLine(int argc, char** argv, const TToolHelp& help,
                                                      TBenchArgs& args);
