#include "ToolRun.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

TToolRun RunTool(const char* exe, const TTempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = dir.File("stdout.txt");
    const std::string errPath = dir.File("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv{const_cast<char*>(exe)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(exe, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    TToolRun run;
    run.Signalled = WIFSIGNALED(status);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadAllText(outPath);
    run.Err = ReadAllText(errPath);
    return run;
}
