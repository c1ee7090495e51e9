/*
 * Lists the entries, checks them on worker threads and prints the outcomes from the calling
 * thread. RunBatchCheck gives each worker a reader of its own; the workers draw indexes from a
 * shared atomic counter, format each verdict into a string and put it into TOrderedResults under
 * its index. The calling thread takes the finished run at the front, tallies and writes it, and
 * updates the progress count between waits. The summary follows once the last entry is taken.
 */
#include "BatchCheck.h"

#include "BatchFileCheck.h"
#include "BatchFiles.h"
#include "BatchProgress.h"
#include "BatchWriter.h"
#include "ChunkDocument.h"
#include "DefinitionsNotice.h"
#include "KsPath.h"
#include "ToolSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Results handed from the workers, in whatever order they finish, to the one thread that prints them in
// the order of the entries.
class TOrderedResults {
public:
    struct TResult {
        TFileVerdict Verdict = TFileVerdict::Unreadable;
        std::string Output;
    };

    explicit TOrderedResults(std::size_t count) : FResults(count), FReady(count, false) {}

    // Expects each index once, as a second Put would count the entry twice in FDone. The lock is
    // needed even for different entries, because the flags in a vector<bool> share bytes.
    void Put(std::size_t index, TResult result) {
        const std::lock_guard lock(FMutex);
        FResults[index] = std::move(result);
        FReady[index] = true;
        ++FDone;
        // The printer waits for one entry only: others finishing need not wake it.
        if (index == FNext)
            FChanged.notify_one();
    }

    // Waits up to Timeout for the next entry, then takes it and every entry ready after it, in order.
    std::vector<TResult> TakeNext(std::chrono::milliseconds timeout) {
        std::unique_lock lock(FMutex);
        // Testing for the end first keeps FReady[FNext] in range. On a timeout with nothing ready
        // the loop below takes nothing, and the caller gets an empty vector and can update its
        // count. If entries 1 and 2 finish before 0, both stay put; once 0 is in, one call can
        // return all three and leave FNext at 3.
        FChanged.wait_for(lock, timeout, [this] { return FNext == FReady.size() || FReady[FNext]; });
        std::vector<TResult> taken;
        for (; FNext < FResults.size() && FReady[FNext]; ++FNext)
            taken.push_back(std::move(FResults[FNext]));
        return taken;
    }

    [[nodiscard]] bool AllTaken() {
        const std::lock_guard lock(FMutex);
        return FNext == FResults.size();
    }
    // Counts finished entries, also those held back behind a slower one, so it can run ahead of
    // what is printed.
    [[nodiscard]] std::size_t Done() {
        const std::lock_guard lock(FMutex);
        return FDone;
    }

private:
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TResult> FResults;
    std::vector<bool> FReady;
    std::size_t FNext = 0;
    std::size_t FDone = 0;
};

// A worker's own reader for each thread, all of them with the definitions read once.
std::vector<std::unique_ptr<TRiffChunkReader>> WorkerReaders(std::size_t count,
                                                             const TRiffChunkReader& definitions) {
    std::vector<std::unique_ptr<TRiffChunkReader>> readers;
    for (std::size_t i = 0; i < count; ++i) {
        readers.push_back(std::make_unique<TRiffChunkReader>("", definitions.FDefFileName));
        readers.back()->ShareDefinitions(definitions);
    }
    return readers;
}

void WarnOfDefinitions(const TRiffChunkReader& definitions) {
    if (!IsReadable(definitions.FDefFileName))
        std::cerr << DEFINITIONS_MISSING_CAPTION << ": " << WithPlainLineBreaks(DEFINITIONS_MISSING_TEXT)
                  << '\n';
    else if (definitions.DefinitionsTooLarge()) {
        const TMessage message = OversizedDefinitionsMessage("RiffDef.ini");
        std::cerr << message.Caption << ": " << WithPlainLineBreaks(message.Text) << '\n';
    }
}

bool WriteOut(const std::string& text) {
    // Flushing here brings a failed write out now, while it can still change the exit status.
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

} // namespace

bool IsBatchCheck(const TDumpOptions& options) {
    if (!options.Check || options.Operands.empty())
        return false;
    // A lone operand that stat cannot reach gives false; a link to a folder gives true, since stat
    // follows links.
    struct stat info {};
    return options.Operands.size() > 1 ||
           (stat(options.FileName.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

int RunBatchCheck(const TDumpOptions& options) {
    const std::string definitionsDir = options.DefinitionsDir.empty() ? DataDir() : options.DefinitionsDir;
    TRiffChunkReader definitions("", definitionsDir + "RiffDef.ini");
    definitions.RefreshDefinitions();
    WarnOfDefinitions(definitions);

    const std::vector<TBatchEntry> entries = ListBatchFiles(options.Operands, options.Recursive);
    const TToolScan scan{
        {options.BigEndian, options.OddPadding, options.LenientSizes}, options.DetectByteOrder, false};
    // hardware_concurrency may return 0, hence the floor of 1. Eight cores and three entries give
    // three workers; no entries give none, and the loop below ends at once because AllTaken holds
    // from the start.
    const std::size_t threadCount =
        std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), entries.size());
    const std::vector<std::unique_ptr<TRiffChunkReader>> readers = WorkerReaders(threadCount, definitions);

    const TBatchWriter writer = BatchWriterFor(options.Format);
    TOrderedResults results(entries.size());
    std::atomic<std::size_t> nextEntry = 0;
    const auto work = [&](TRiffChunkReader& reader) {
        for (std::size_t index; (index = nextEntry.fetch_add(1)) < entries.size();) {
            const TFileCheck check = CheckBatchFile(reader, entries[index], scan);
            TOrderedResults::TResult result{check.Verdict, {}};
            writer.AppendFile(result.Output, entries[index].Path, check);
            results.Put(index, std::move(result));
        }
    };
    // Declared after what the workers use, so that on leaving the function the threads are joined
    // before the readers, results and counter are destroyed.
    std::vector<std::jthread> workers;
    for (const std::unique_ptr<TRiffChunkReader>& reader : readers)
        workers.emplace_back(work, std::ref(*reader));

    TBatchTally tally;
    bool written = true;
    {
        // The enclosing block ends before the summary is written, so the destructor has taken the
        // count off the terminal by then.
        TBatchProgress progress(stderr, isatty(STDERR_FILENO) == 1, entries.size());
        // Results written elsewhere leave the count where it is.
        const bool resultsOnTerminal = isatty(STDOUT_FILENO) == 1;
        while (!results.AllTaken()) {
            std::string text;
            for (TOrderedResults::TResult& result : results.TakeNext(std::chrono::milliseconds(100))) {
                tally.Add(result.Verdict);
                text += result.Output;
            }
            if (!text.empty()) {
                if (resultsOnTerminal)
                    progress.Clear();
                // WriteOut stands first so that later results are still written after one failure.
                written = WriteOut(text) && written;
            }
            progress.Update(results.Done());
        }
    }
    std::string summary;
    writer.AppendSummary(summary, tally);
    written = WriteOut(summary) && written;

    if (!written)
        return 1;
    if (tally.WithProblems > 0)
        return PROBLEMS_FOUND;
    return tally.Unreadable > 0 ? 1 : 0;
}
