// Runs a command-line tool as its own process, as a shell script would.
#pragma once

#include "TempDir.h"

#include <string>
#include <vector>

struct TToolRun {
    int ExitCode = -1;
    bool Signalled = false;
    std::string Out;
    std::string Err;
};

// Runs Exe with Args, its output and errors caught in files of Dir.
TToolRun RunTool(const char* exe, const TTempDir& dir, const std::vector<std::string>& args);
