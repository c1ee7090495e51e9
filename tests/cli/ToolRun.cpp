#include "ToolRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

// Holds an exclusive lock on the file at Path while it lives.
class TFixtureLock {
public:
    explicit TFixtureLock(const std::string& path) : FDescriptor(open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
        if (FDescriptor >= 0)
            flock(FDescriptor, LOCK_EX);
    }
    ~TFixtureLock() {
        if (FDescriptor >= 0)
            close(FDescriptor);
    }
    TFixtureLock(const TFixtureLock&) = delete;
    TFixtureLock& operator=(const TFixtureLock&) = delete;

private:
    int FDescriptor;
};

// The fixtures' name in the cache: the script, its arguments and every generator it may import, so that
// a change to any of them makes them anew.
std::string FixtureKey(const std::string& script, const std::vector<std::string>& args) {
    std::string all = script;
    for (const std::string& arg : args)
        all += '\0' + arg;
    const std::filesystem::path cli = std::filesystem::path(script).parent_path();
    for (const std::filesystem::path& folder : {cli, cli / ".." / ".." / "scripts" / "recovery-corpus"})
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".py")
                all += '\0' + ReadAllText(entry.path().string());
    char key[32];
    std::snprintf(key, sizeof key, "%016zx", std::hash<std::string>{}(all));
    return std::filesystem::path(script).stem().string() + "-" + key;
}

// A process of its own writes the pipe: a tool that stops reading early ends the writer, not the test.
pid_t StartFeeder(const std::string& bytes, const int (&pipeEnds)[2]) {
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t put = write(pipeEnds[1], bytes.data() + done, bytes.size() - done);
            if (put <= 0)
                _exit(1);
            done += static_cast<std::size_t>(put);
        }
        _exit(0);
    }
    return pid;
}

// Runs Exe with "--defs DIR" before Args.
TToolRun RunWithShippedDefs(const char* exe, const TTempDir& dir, const std::vector<std::string>& args) {
    std::vector<std::string> all{"--defs", CHUNKWELL_DATA_DIR};
    all.insert(all.end(), args.begin(), args.end());
    return RunTool(exe, dir, all);
}

} // namespace

pid_t StartTool(const char* exe, const TTempDir& dir, const std::vector<std::string>& args,
                const std::vector<std::string>& environment, int input) {
    const std::string outPath = dir.File("stdout.txt");
    const std::string errPath = dir.File("stderr.txt");
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        if (input >= 0)
            dup2(input, 0);
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<char*> argv{const_cast<char*>(exe)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(exe, argv.data());
        _exit(127);
    }
    return pid;
}

TToolRun RunTool(const char* exe, const TTempDir& dir, const std::vector<std::string>& args,
                 const TToolInput& input) {
    const std::string outPath = dir.File("stdout.txt");
    const std::string errPath = dir.File("stderr.txt");
    int pipeEnds[2] = {-1, -1};
    pid_t feeder = -1;
    if (input.Stdin) {
        if (pipe2(pipeEnds, O_CLOEXEC) != 0)
            return {};
        feeder = StartFeeder(*input.Stdin, pipeEnds);
    }
    const pid_t pid = StartTool(exe, dir, args, input.Environment, input.Stdin ? pipeEnds[0] : -1);
    if (input.Stdin) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (feeder > 0)
        waitpid(feeder, nullptr, 0);
    TToolRun run;
    run.Signalled = WIFSIGNALED(status);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Out = ReadAllText(outPath);
    run.Err = ReadAllText(errPath);
    return run;
}

std::optional<std::string> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

bool RunFixtureScript(const std::string& script, const TTempDir& dir, const std::vector<std::string>& args) {
    const auto python = FindProgram("python3");
    if (!python)
        return false;
    std::string path = CHUNKWELL_TEST_DATA_DIR;
    path.append("/../cli/").append(script);
    // The generators run real writers for seconds, and every test is a process of its own: their
    // output is made once per build tree, under a lock, and each test gets a copy it may change.
    const std::filesystem::path made =
        std::filesystem::path(CHUNKWELL_FIXTURE_CACHE) / FixtureKey(path, args);
    std::filesystem::create_directories(made.parent_path());
    const TFixtureLock lock(made.string() + ".lock");
    if (!std::filesystem::exists(made)) {
        const std::string making = made.string() + ".making";
        std::filesystem::remove_all(making);
        std::vector<std::string> all{path, making};
        all.insert(all.end(), args.begin(), args.end());
        const TToolRun run = RunTool(python->c_str(), dir, all);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        if (run.ExitCode != 0)
            return false;
        std::filesystem::rename(making, made);
    }
    std::filesystem::copy(made, dir.File("out"), std::filesystem::copy_options::recursive);
    return true;
}

TToolRun DumpWithShippedDefs(const TTempDir& dir, const std::vector<std::string>& args) {
    return RunWithShippedDefs(CHUNKWELL_DUMP_EXE, dir, args);
}

TToolRun EditWithShippedDefs(const TTempDir& dir, const std::vector<std::string>& args) {
    return RunWithShippedDefs(CHUNKWELL_EDIT_EXE, dir, args);
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::optional<long> CountAfter(const std::string& text, const std::string& key) {
    const std::size_t at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    return std::strtol(text.c_str() + at + key.size(), nullptr, 10);
}
