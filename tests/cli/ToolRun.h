// Runs a command-line tool as its own process, as a shell script would.
#pragma once

#include "TempDir.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

struct TToolRun {
    int ExitCode = -1;
    bool Signalled = false;
    std::string Out;
    std::string Err;
};

struct TToolInput {
    // Written into a pipe that is the tool's standard input; without it the tool gets the test's own.
    std::optional<std::string> Stdin;
    // "NAME=value" entries added to the tool's environment.
    std::vector<std::string> Environment;
};

// Runs Exe with Args, its output and errors caught in files of Dir.
TToolRun RunTool(const char* exe, const TTempDir& dir, const std::vector<std::string>& args,
                 const TToolInput& input = {});
// Starts Exe with Args and the Environment entries ("NAME=value"), its standard input Input when it is a
// descriptor (not -1), its output going to Dir's stdout.txt and stderr.txt; its process id, for a test
// that acts on the tool while it runs and waits for it itself.
pid_t StartTool(const char* exe, const TTempDir& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, int input = -1);

// chunkwell-dump and chunkwell-edit with "--defs" and the definitions the program ships before Args.
TToolRun DumpWithShippedDefs(const TTempDir& dir, const std::vector<std::string>& args);
TToolRun EditWithShippedDefs(const TTempDir& dir, const std::vector<std::string>& args);

// The path of an executable Name on PATH, or nothing when none is installed.
[[nodiscard]] std::optional<std::string> FindProgram(const std::string& name);

// Runs the fixture generator Script of tests/cli with python3 and Args after its output folder, once per
// build tree, and copies what it made to Dir's "out"; whether it made them (a failure is a test failure
// too). False without python3.
bool RunFixtureScript(const std::string& script, const TTempDir& dir,
                      const std::vector<std::string>& args = {});

// Text with each From replaced by To, the text after a replacement searched on.
[[nodiscard]] std::string Replaced(std::string text, const std::string& from, const std::string& to);

// The count after Key in a tool's output, as in sox's "Samples read:    160"; nothing without Key.
[[nodiscard]] std::optional<long> CountAfter(const std::string& text, const std::string& key);
