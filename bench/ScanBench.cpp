// Times the scan, the fields' decoding and the text dump on a file of a million small chunks, each
// against a bare walk over the same headers, and prints the figures with the peak memory. The window's
// tree rebuild is timed by chunkwell-gui-bench, in the window.
#include "BenchArgs.h"
#include "BenchFile.h"
#include "ChunkCompare.h"
#include "ChunkDocument.h"
#include "ChunkProblems.h"
#include "DumpWriter.h"
#include "KsMsgBox.h"
#include "SizeMending.h"
#include "StructureEdits.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/resource.h>

namespace {

double Seconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of a few runs, so a stray hiccup of the machine does not decide the figure.
double Best(int runs, const std::function<void()>& work) {
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

// Count LIST headers of size 0xFFFFFFFF, each the only child of the one before: what a crafted file
// does to a scan that reads placeholder sizes to the end of their parent.
void WriteNestedPlaceholders(const std::string& path, std::uint32_t count) {
    std::ofstream out(path, std::ios::binary);
    const char header[12] = {'L', 'I', 'S', 'T', '\xFF', '\xFF', '\xFF', '\xFF', 'd', 'e', 'e', 'p'};
    for (std::uint32_t i = 0; i < count; ++i)
        out.write(header, sizeof header);
}

// A RIFF of Count chunks in runs of 64: one of size 0 before its 6 data bytes, as a tool that zeroed a
// size leaves it, then 63 of 2 bytes. A lenient scan looks for the next header after each zeroed size
// and follows the chunks after it to confirm it.
void WriteZeroedSizes(const std::string& path, std::uint32_t count) {
    std::ofstream out(path, std::ios::binary);
    const char zeroed[14] = {'z', 'e', 'r', 'o', 0, 0, 0, 0, 1, 2, 3, 4, 5, 6};
    const char good[10] = {'g', 'o', 'o', 'd', 2, 0, 0, 0, 7, 7};
    std::uint32_t formSize = 4;
    for (std::uint32_t i = 0; i < count; ++i)
        formSize += i % 64 == 0 ? sizeof zeroed : sizeof good;
    const char form[12] = {'R',
                           'I',
                           'F',
                           'F',
                           static_cast<char>(formSize),
                           static_cast<char>(formSize >> 8),
                           static_cast<char>(formSize >> 16),
                           static_cast<char>(formSize >> 24),
                           'W',
                           'A',
                           'V',
                           'E'};
    out.write(form, sizeof form);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i % 64 == 0)
            out.write(zeroed, sizeof zeroed);
        else
            out.write(good, sizeof good);
    }
}

// A WAVE of SparseSize bytes as a recorder killed after 100 GB leaves it, but for its holes: RIFF and data
// sizes 0, the samples a hole, and the LIST INFO it wrote after them. The repair reading looks for the
// chunks after the samples from the end of the file backwards.
constexpr std::uint64_t SPARSE_WAVE_SIZE = 100ULL * 1000 * 1000 * 1000;

void WriteSparseWave(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const char header[44] = {'R',  'I',
                             'F',  'F',
                             0,    0,
                             0,    0,
                             'W',  'A',
                             'V',  'E',
                             'f',  'm',
                             't',  ' ',
                             16,   0,
                             0,    0,
                             1,    0,
                             2,    0,
                             0x44, static_cast<char>(0xAC),
                             0,    0,
                             0x10, static_cast<char>(0xB1),
                             2,    0,
                             4,    0,
                             16,   0,
                             'd',  'a',
                             't',  'a',
                             0,    0,
                             0,    0};
    out.write(header, sizeof header);
    const char list[30] = {'L', 'I', 'S', 'T', 22, 0,   0,   0,   'I', 'N', 'F', 'O', 'I', 'S', 'F',
                           'T', 9,   0,   0,   0,  'r', 'e', 'c', 'o', 'r', 'd', 'e', 'r', 0,   0};
    out.seekp(static_cast<std::streamoff>(SPARSE_WAVE_SIZE - sizeof list));
    out.write(list, sizeof list);
}

// The bytes this process has read from files so far.
std::uint64_t BytesRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return 0;
}

long PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

constexpr TToolHelp HELP = {
    "usage: chunkwell-bench [COUNT]",
    "Writes an AVI-like file whose movi list holds COUNT small chunks with odd sizes and pad bytes, and\n"
    "prints the time of a bare header walk (the baseline), the scans, a mend plan, a pass over the fields,\n"
    "the text dump to /dev/null, the scan and dump together, and the deletion of a chunk (its plan, and the\n"
    "new version written, read back and renamed over a copy) and the comparison of the copy with the file,\n"
    "each also as a multiple of the baseline,\n"
    "and the peak memory. The files lie in chunkwell-bench in $TMPDIR (or /tmp) while it runs.",
    BENCH_OPERANDS, BENCH_EXIT_CODES, "  chunkwell-bench 10000000"};

void Report(const char* what, double seconds, double baseline) {
    std::printf("%-28s %9.1f ms   %6.1fx baseline\n", what, seconds * 1000, seconds / baseline);
}

} // namespace

int main(int argc, char** argv) {
    TBenchArgs args;
    if (const std::optional<int> status = ReadBenchCommandLine(argc, argv, HELP, args))
        return *status;
    const std::uint32_t chunkCount = args.ChunkCount;
    const auto dir = std::filesystem::temp_directory_path() / "chunkwell-bench";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "movi.avi").string();
    std::ofstream(dir / "RiffDef.ini") << BenchDefinitions();
    std::filesystem::copy_file(CHUNKWELL_DATA_DIR "/KnownChunks.ini", dir / "KnownChunks.ini",
                               std::filesystem::copy_options::overwrite_existing);
    const std::uint64_t fileSize = WriteBenchFile(file, chunkCount);
    std::printf("file: %u chunks in a movi list, %llu bytes\n", chunkCount,
                static_cast<unsigned long long>(fileSize));

    SetMsgBoxHandler([](const TMessage& message) {
        std::fprintf(stderr, "%s: %s\n", message.Caption.c_str(), message.Text.c_str());
        return IDOK;
    });
    TChunkDocument document(dir.string() + "/");
    TRiffChunkReader& reader = *document.ChunkReader;
    reader.FFileName = file;

    std::uint64_t headers = 0;
    const double baseline = Best(5, [&] { headers = BareWalk(file); });
    reader.FLenientSizes = true;
    const double lenientScan = Best(5, [&] { reader.ScanFile(0); });
    const std::string nested = (dir / "nested.bin").string();
    WriteNestedPlaceholders(nested, chunkCount);
    reader.FFileName = nested;
    const double nestedScan = Best(3, [&] { reader.ScanFile(0); });
    const std::size_t nestedListed = reader.FChunks.size();
    const std::string zeroed = (dir / "zeroed.bin").string();
    WriteZeroedSizes(zeroed, chunkCount);
    reader.FFileName = zeroed;
    const double zeroedScan = Best(3, [&] { reader.ScanFile(0); });
    const std::size_t zeroedListed = reader.FChunks.size();
    const std::string sparse = (dir / "sparse.wav").string();
    WriteSparseWave(sparse);
    reader.FFileName = sparse;
    std::size_t sparseProblems = 0;
    std::size_t sparseMends = 0;
    const std::uint64_t readBefore = BytesRead();
    const double sparseCheck = Seconds([&] {
        reader.ScanFile(0);
        sparseProblems = FindChunkProblems(reader).size();
        const TMendPlan plan = PlanSizeMends(reader);
        sparseMends = plan.Mends.size() + plan.LeftOut.size();
    });
    const double sparseReadMiB = static_cast<double>(BytesRead() - readBefore) / (1024.0 * 1024.0);
    const std::uint64_t sparseDataSize = reader.FChunks.size() > 3 ? reader.FChunks[2].WalkSize() : 0;
    // A copy cut three bytes short: its last chunk, the movi list and the form need sizes, proven by a
    // second, exact reading of the whole file.
    const std::string cut = (dir / "cut.bin").string();
    std::filesystem::copy_file(file, cut, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::resize_file(cut, fileSize - 3);
    reader.FFileName = cut;
    reader.ScanFile(0);
    std::size_t mendCount = 0;
    const double mendPlan = Best(3, [&] { mendCount = PlanSizeMends(reader).Mends.size(); });
    reader.FLenientSizes = false;
    const double scan = Best(5, [&] { document.Scan(file); });
    const double fields = Best(3, [&] { document.DecodeAllFields(false); });
    const TDigitGrouping grouping = TDigitGrouping::User();
    const auto dumpToNull = [&] {
        std::FILE* null = std::fopen("/dev/null", "wb");
        {
            TOutputSink out(null);
            WriteTreeText(out, document, grouping);
        }
        std::fclose(null);
    };
    const double dump = Best(3, dumpToNull);
    const double scanAndDump = Best(3, [&] {
        document.Scan(file);
        dumpToNull();
    });

    // A chunk in the middle of the movi list deleted from a copy: the plan, then the new version written
    // beside it, read back by a scan and renamed over it.
    const std::string edited = (dir / "edited.avi").string();
    std::filesystem::copy_file(file, edited, std::filesystem::copy_options::overwrite_existing);
    TChunkDocument editDocument(dir.string() + "/");
    editDocument.Scan(edited);
    TStructurePlan deletion;
    const double deletePlan =
        Seconds([&] { deletion = PlanDeleteChunk(editDocument, editDocument.Chunks().size() / 2); });
    TSpliceOutcome deleted = TSpliceOutcome::WriteFailed;
    const double deleteWrite =
        Seconds([&] { deleted = WriteStructureEdit(editDocument, *deletion.Edit, "", {}).Outcome; });

    // The copy without that chunk held against the file: every chunk matched by its path, the data of
    // each pair compared.
    editDocument.Scan(edited);
    TChunkDocument original(dir.string() + "/");
    original.Scan(file);
    std::size_t differences = 0;
    const double compare =
        Best(3, [&] { differences = CompareDocuments(original, editDocument).Differences.size(); });

    std::printf("headers walked: %llu, chunks listed: %zu, field records: %zu\n",
                static_cast<unsigned long long>(headers), reader.FChunks.size(), document.ChunkInfos.size());
    Report("baseline (bare walk)", baseline, baseline);
    Report("scan", scan, baseline);
    Report("scan, lenient sizes", lenientScan, baseline);
    std::printf("%-28s %9.1f ms   (%zu lists nested %u deep, each of placeholder size)\n",
                "scan, nested placeholders", nestedScan * 1000, nestedListed, chunkCount);
    std::printf("%-28s %9.1f ms   (%zu chunks, one in 64 of size 0 before 6 bytes)\n", "scan, zeroed sizes",
                zeroedScan * 1000, zeroedListed);
    std::printf("%-28s %9.1f ms   (100 GB sparse WAVE, data size 0: data read as %llu bytes, %zu problems, "
                "%zu sizes planned, %.1f MiB read)\n",
                "check and mend plan, sparse", sparseCheck * 1000,
                static_cast<unsigned long long>(sparseDataSize), sparseProblems, sparseMends, sparseReadMiB);
    std::printf("%-28s %9.1f ms   %6.1fx baseline (%zu mends of a copy cut short)\n",
                "mend plan with its proof", mendPlan * 1000, mendPlan / baseline, mendCount);
    Report("fields decoded (a pass)", fields, baseline);
    Report("text dump to /dev/null", dump, baseline);
    Report("scan + text dump", scanAndDump, baseline);
    Report("delete a chunk: plan", deletePlan, baseline);
    std::printf("%-28s %9.1f ms   %6.1fx baseline (%s)\n", "delete a chunk: write+proof", deleteWrite * 1000,
                deleteWrite / baseline, deleted == TSpliceOutcome::Written ? "written" : "NOT written");
    std::printf("%-28s %9.1f ms   %6.1fx baseline (%zu against %zu chunks, %zu differences)\n",
                "compare with the copy", compare * 1000, compare / baseline, original.Chunks().size(),
                editDocument.Chunks().size(), differences);
    std::printf("peak memory: %ld MiB\n", PeakMemoryMiB());
    std::filesystem::remove_all(dir);
    return 0;
}
