// Times chunkwell-dump --check --recursive over a folder of many small WAVE files and a hundred large ones,
// in files per second, with the page cache warm and, where the caches may be dropped, cold; and mediainfo
// over the same folder beside it when it is installed, as a reader of the same files to compare with.
#include "BenchArgs.h"
#include "WaveFolder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr std::uint32_t DEFAULT_SMALL_FILES = 10000;

constexpr TToolHelp HELP = {
    "usage: chunkwell-batch-bench [COUNT]",
    "Writes a folder of COUNT small WAVE files (a tenth cut short, a tenth with bytes after the form, a\n"
    "text file per hundred) and 100 WAVE files of 20 MiB of samples (nine in ten sparse), then prints the\n"
    "files per second of chunkwell-dump --check --recursive over it with the page cache warm, and cold\n"
    "after the caches are dropped (which needs root; skipped otherwise), and the same of mediainfo over\n"
    "the folder when it is installed. The folder lies in chunkwell-batch-bench in $TMPDIR (or /tmp) while\n"
    "it runs.",
    "  COUNT  how many small WAVE files the folder holds, 1 to 4294967295 (default 10000)", BENCH_EXIT_CODES,
    "  chunkwell-batch-bench 100000"};

// Runs the program with its output in OutPath, errors dropped; the seconds it took, or nothing when it
// cannot be started or is ended by a signal.
std::optional<double> TimeRun(const std::vector<std::string>& command, const std::string& outPath) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // mediainfo has no status of its own for a file it cannot tell; one that did not run is 127.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return std::nullopt;
    return seconds;
}

std::optional<double> BestOf(int runs, const std::vector<std::string>& command) {
    std::optional<double> best;
    for (int i = 0; i < runs; ++i) {
        const std::optional<double> seconds = TimeRun(command, "/dev/null");
        if (!seconds)
            return std::nullopt;
        best = best ? std::min(*best, *seconds) : *seconds;
    }
    return best;
}

// Empty when the page cache was dropped; else why not.
std::string DropCaches() {
    sync();
    std::ofstream control("/proc/sys/vm/drop_caches");
    if (control << "3\n" << std::flush)
        return {};
    return std::string("cannot write /proc/sys/vm/drop_caches: ") + std::strerror(errno);
}

void Report(const char* what, const std::optional<double>& seconds, std::uint32_t files) {
    if (seconds)
        std::printf("%-34s %9.0f files/s   (%.3f s)\n", what, files / *seconds, *seconds);
    else
        std::printf("%-34s not measured (the program did not run)\n", what);
}

std::string LastLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    for (std::string next; std::getline(in, next);)
        line = next;
    return line;
}

} // namespace

int main(int argc, char** argv) {
    TBenchArgs args;
    if (const std::optional<int> status = ReadBenchCommandLine(argc, argv, HELP, args))
        return *status;
    const std::uint32_t smallFiles = args.CountGiven ? args.ChunkCount : DEFAULT_SMALL_FILES;
    const auto dir = std::filesystem::temp_directory_path() / "chunkwell-batch-bench";
    std::filesystem::remove_all(dir);
    const std::string folderPath = (dir / "folder").string();
    std::filesystem::create_directories(folderPath);
    const TWaveFolder folder = WriteWaveFolder(folderPath, smallFiles);
    const std::uint32_t files = folder.Files();
    std::printf(
        "folder: %u files (%u small WAVE, %u of 20 MiB samples, %u text), %u broken, %.1f MiB written\n",
        files, folder.SmallFiles, folder.LargeFiles, folder.TextFiles, folder.Broken,
        static_cast<double>(folder.BytesWritten) / (1 << 20));
    std::printf("threads: %u (std::thread::hardware_concurrency)\n", std::thread::hardware_concurrency());

    const std::vector<std::string> check = {CHUNKWELL_DUMP_EXE, "--check", "--recursive", folderPath};
    const std::vector<std::string> mediainfo = {"mediainfo", folderPath};
    const std::string summary = (dir / "summary.txt").string();
    TimeRun(check, summary);
    std::printf("chunkwell-dump says: %s\n", LastLine(summary).c_str());
    const bool haveMediainfo = TimeRun(mediainfo, "/dev/null").has_value();

    Report("chunkwell-dump --check, warm", BestOf(3, check), files);
    if (haveMediainfo)
        Report("mediainfo, warm", BestOf(3, mediainfo), files);
    else
        std::printf("mediainfo: not installed, not compared\n");

    if (const std::string refused = DropCaches(); !refused.empty()) {
        std::printf("cold: skipped (%s)\n", refused.c_str());
    } else {
        Report("chunkwell-dump --check, cold", TimeRun(check, "/dev/null"), files);
        if (haveMediainfo && DropCaches().empty())
            Report("mediainfo, cold", TimeRun(mediainfo, "/dev/null"), files);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
