// Times the text dump of files whose chunks have layouts, with fields decoded and without, and the peak
// memory of each, every measurement in a process of its own so that the figures do not mix.
#include "BenchArgs.h"
#include "ChunkDocument.h"
#include "DumpWriter.h"
#include "KsMsgBox.h"
#include "LayoutFiles.h"
#include "ToolScan.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct TRun {
    double Seconds = 0;    // wall clock
    double CpuSeconds = 0; // user and system time, which a busy machine disturbs less
    long PeakMiB = 0;
    std::size_t Fields = 0;
};

// Scans and dumps File as chunkwell-dump does, in a child process.
TRun DumpInChild(const std::string& file, const std::string& definitionsDir, bool fields) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        SetMsgBoxHandler([](const TMessage&) { return IDOK; });
        const auto start = std::chrono::steady_clock::now();
        TChunkDocument document(definitionsDir);
        const TDigitGrouping grouping = TDigitGrouping::User();
        ScanAsTheWindowDoes(document, {{}, false, fields}, file, grouping);
        std::FILE* null = std::fopen("/dev/null", "wb");
        {
            TOutputSink out(null);
            WriteTreeText(out, document, grouping);
        }
        std::fclose(null);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::size_t count = document.ChunkInfos.size();
        if (write(pipeFds[1], &seconds, sizeof seconds) != sizeof seconds ||
            write(pipeFds[1], &count, sizeof count) != sizeof count)
            _exit(1);
        _exit(0);
    }
    close(pipeFds[1]);
    TRun run;
    if (read(pipeFds[0], &run.Seconds, sizeof run.Seconds) != sizeof run.Seconds ||
        read(pipeFds[0], &run.Fields, sizeof run.Fields) != sizeof run.Fields)
        run.Seconds = -1;
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    run.PeakMiB = usage.ru_maxrss / 1024;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    run.CpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

// The best time of a few runs, with the peak memory of the first.
TRun Measure(const std::string& file, const std::string& definitionsDir, bool fields) {
    TRun best = DumpInChild(file, definitionsDir, fields);
    for (int i = 0; i < 2; ++i) {
        const TRun again = DumpInChild(file, definitionsDir, fields);
        if (again.Seconds >= 0 && again.Seconds < best.Seconds)
            best.Seconds = again.Seconds;
        best.CpuSeconds = std::min(best.CpuSeconds, again.CpuSeconds);
    }
    return best;
}

constexpr TToolHelp HELP = {
    "usage: chunkwell-fields-bench [COUNT]",
    "Writes a WAVE and an AVI of COUNT chunks that all have field layouts, and dumps each to /dev/null\n"
    "as chunkwell-dump does, with fields decoded and with --no-fields, every run in a process of its own;\n"
    "prints the wall and CPU time and the peak memory of each. The files lie in chunkwell-fields-bench in\n"
    "$TMPDIR (or /tmp) while it runs.",
    BENCH_OPERANDS, BENCH_EXIT_CODES, "  chunkwell-fields-bench 100000"};

void Compare(const char* name, const std::string& file, const std::string& definitionsDir) {
    const TRun off = Measure(file, definitionsDir, false);
    const TRun on = Measure(file, definitionsDir, true);
    std::printf("%s: %zu fields\n", name, on.Fields);
    std::printf("  dump, --no-fields      %9.1f ms  cpu %9.1f ms   peak %5ld MiB\n", off.Seconds * 1000,
                off.CpuSeconds * 1000, off.PeakMiB);
    std::printf(
        "  dump, fields decoded   %9.1f ms  cpu %9.1f ms   peak %5ld MiB   %.2fx (cpu %.2fx) the dump "
        "without fields\n",
        on.Seconds * 1000, on.CpuSeconds * 1000, on.PeakMiB, on.Seconds / off.Seconds,
        on.CpuSeconds / off.CpuSeconds);
}

} // namespace

int main(int argc, char** argv) {
    TBenchArgs args;
    if (const std::optional<int> status = ReadBenchCommandLine(argc, argv, HELP, args))
        return *status;
    const std::uint32_t chunkCount = args.ChunkCount;
    const auto dir = std::filesystem::temp_directory_path() / "chunkwell-fields-bench";
    std::filesystem::create_directories(dir);
    for (const char* name : {"RiffDef.ini", "KnownChunks.ini"})
        std::filesystem::copy_file(std::filesystem::path(CHUNKWELL_DATA_DIR) / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string definitionsDir = dir.string() + "/";
    const std::string wave = (dir / "layouts.wav").string();
    const std::string avi = (dir / "headers.avi").string();
    std::printf("%u chunks each; WAVE %llu bytes, AVI %llu bytes\n", chunkCount,
                static_cast<unsigned long long>(WriteWaveLayoutFile(wave, chunkCount)),
                static_cast<unsigned long long>(WriteAviLayoutFile(avi, chunkCount)));
    Compare("WAVE of fmt, smpl, cue, fact, bext, LIST/INFO", wave, definitionsDir);
    Compare("AVI of repeated header lists", avi, definitionsDir);
    std::filesystem::remove_all(dir);
    return 0;
}
