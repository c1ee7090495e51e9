// Every program answers --help and -h with its help on standard output and exit status 0, and the help
// lists each option of the table its parser reads, with what the option does. A bad command line still
// goes to standard error with exit status 2.
#include "DumpOptions.h"
#include "EditOptions.h"
#include "TempDir.h"
#include "ToolRun.h"
#ifdef CHUNKWELL_BENCH_EXE
#include "BenchArgs.h"
#endif

#include <gtest/gtest.h>

#include <sstream>

namespace {

struct TProgram {
    const char* Name;
    const char* Exe;
    std::vector<TOptionHelp> Options;
};

// The benchmarks of this build: none when it builds none.
std::vector<TProgram> Benchmarks() {
    std::vector<TProgram> benchmarks;
#ifdef CHUNKWELL_BENCH_EXE
    benchmarks.push_back({"chunkwell-bench", CHUNKWELL_BENCH_EXE, HelpLines(BenchOptionTable())});
    benchmarks.push_back(
        {"chunkwell-fields-bench", CHUNKWELL_FIELDS_BENCH_EXE, HelpLines(BenchOptionTable())});
    benchmarks.push_back({"chunkwell-batch-bench", CHUNKWELL_BATCH_BENCH_EXE, HelpLines(BenchOptionTable())});
#endif
#ifdef CHUNKWELL_GUI_BENCH_EXE
    benchmarks.push_back({"chunkwell-gui-bench", CHUNKWELL_GUI_BENCH_EXE, HelpLines(BenchOptionTable())});
#endif
    return benchmarks;
}

std::vector<TProgram> Programs() {
    std::vector<TProgram> programs = {
        {"chunkwell-dump", CHUNKWELL_DUMP_EXE, HelpLines(DumpOptionTable())},
        {"chunkwell-edit", CHUNKWELL_EDIT_EXE, HelpLines(EditOptionTable())},
    };
    const std::vector<TProgram> benchmarks = Benchmarks();
    programs.insert(programs.end(), benchmarks.begin(), benchmarks.end());
    return programs;
}

// The text after Label on the help's line for an option, blanks trimmed; nothing when no line starts with
// two blanks and Label followed by two blanks.
std::optional<std::string> TextAfter(const std::string& help, const std::string& label) {
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        const std::string start = "  " + label + "  ";
        if (line.rfind(start, 0) != 0)
            continue;
        const std::size_t text = line.find_first_not_of(' ', start.size());
        return text == std::string::npos ? std::string() : line.substr(text);
    }
    return std::nullopt;
}

std::string Label(const TOptionHelp& option) {
    std::string label = *option.Alias ? std::string(option.Alias) + ", " + option.Name : option.Name;
    return *option.Argument ? label + " " + option.Argument : label;
}

TEST(Help, EveryProgramListsEachOptionOnStandardOutput) {
    TTempDir dir;
    for (const TProgram& program : Programs()) {
        for (const char* ask : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(program.Name) + " " + ask);
            const TToolRun run = RunTool(program.Exe, dir, {ask}, {{}, {"QT_QPA_PLATFORM=offscreen"}});
            EXPECT_FALSE(run.Signalled);
            EXPECT_EQ(run.ExitCode, 0);
            EXPECT_EQ(run.Err, "");
            EXPECT_EQ(run.Out.rfind(std::string("usage: ") + program.Name + " ", 0), 0u) << run.Out;
            ASSERT_FALSE(program.Options.empty());
            for (const TOptionHelp& option : program.Options) {
                const std::optional<std::string> text = TextAfter(run.Out, Label(option));
                ASSERT_TRUE(text) << Label(option) << " is not listed:\n" << run.Out;
                EXPECT_NE(*text, "") << Label(option) << " says nothing of what it does";
            }
            EXPECT_NE(run.Out.find("\nExit status:\n  0  "), std::string::npos) << run.Out;
            EXPECT_NE(run.Out.find("\n  2  a bad command line\n"), std::string::npos) << run.Out;
            EXPECT_NE(run.Out.find(std::string("\nExample:\n  ") + program.Name + " "), std::string::npos)
                << run.Out;
        }
    }
}

// Help is asked for by an option of its own, not found anywhere on the line: an error before it stays
// an error, and after "--" it is an operand.
TEST(Help, IsAnOptionLikeAnyOther) {
    TTempDir dir;
    const TToolRun unknownFirst = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--frobnicate", "--help"});
    EXPECT_EQ(unknownFirst.ExitCode, 2);
    EXPECT_EQ(unknownFirst.Out, "");
    EXPECT_EQ(unknownFirst.Err, std::string(DUMP_USAGE) + "\n");

    const TToolRun asFile = RunTool(CHUNKWELL_DUMP_EXE, dir, {"--", "--help"});
    EXPECT_EQ(asFile.ExitCode, 1);
    EXPECT_EQ(asFile.Err.rfind("chunkwell-dump: cannot open", 0), 0u) << asFile.Err;

    const TToolRun editUnknownFirst = RunTool(CHUNKWELL_EDIT_EXE, dir, {"--force", "-h"});
    EXPECT_EQ(editUnknownFirst.ExitCode, 2);
    EXPECT_EQ(editUnknownFirst.Out, "");
    EXPECT_EQ(editUnknownFirst.Err.rfind("chunkwell-edit: unknown option '--force'\nusage: ", 0), 0u)
        << editUnknownFirst.Err;
}

// A benchmark takes a chunk count alone; anything else is refused before a file is written.
TEST(Help, BenchmarksRefuseABadCommandLine) {
    if (Benchmarks().empty())
        GTEST_SKIP() << "this build has no benchmarks";
    TTempDir dir;
    for (const TProgram& program : Benchmarks()) {
        for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
                 {"many"}, {"0"}, {"4294967296"}, {"12x"}, {"10", "20"}, {"--frobnicate"}, {"-1"}}) {
            SCOPED_TRACE(std::string(program.Name) + " " + args.back());
            const TToolRun run = RunTool(program.Exe, dir, args, {{}, {"QT_QPA_PLATFORM=offscreen"}});
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err, std::string("usage: ") + program.Name + " [COUNT]\n");
        }
    }
}

} // namespace
