// Times the main window on a file of a million small chunks, offscreen: the open of a file of them all
// straight in the form as the user sees it (the phases of its progress, the longest time without a
// paint); from opening the file to the tree painted, then Expand All and Collapse All on the root, each until
// painted; Find over all chunks; then the opening of a file whose chunks have layouts with their fields
// decoded, and Find over its fields; the hex pane scrolled through a 4 GiB data chunk; and the peak memory.
#include "BenchArgs.h"
#include "BenchFile.h"
#include "ChunkSearch.h"
#include "ChunkTreeView.h"
#include "ChunkwellWindow.h"
#include "FindBar.h"
#include "FormCommands.h"
#include "HexPane.h"
#include "KsMsgBox.h"
#include "LayoutFiles.h"
#include "MainMenus.h"
#include "PaintGaps.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Notes every paint of the tree's viewport.
class TPaintWatch : public QObject {
public:
    bool Painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            Painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Runs Work, then lets Qt work until the tree has painted; returns the seconds taken.
double UntilPainted(TPaintWatch& watch, const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    watch.Painted = false;
    work();
    while (!watch.Painted)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The seconds Work takes.
double Timed(const std::function<void()>& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// A WAVE whose data chunk holds DataSize bytes that take no room on the disk: the file is extended past
// its headers without writing. False when the file system refuses.
bool WriteSparseWave(const std::string& path, std::uint32_t dataSize) {
    const auto u32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    const std::string headers =
        "RIFF" + u32(4 + 24 + 8 + dataSize) + "WAVEfmt " + u32(16) +
        std::string("\x01\x00\x01\x00\x40\x1F\x00\x00\x80\x3E\x00\x00\x02\x00\x10\x00", 16) + "data" +
        u32(dataSize);
    const int handle = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (handle < 0)
        return false;
    const bool written =
        write(handle, headers.data(), headers.size()) == static_cast<ssize_t>(headers.size()) &&
        ftruncate(handle, static_cast<off_t>(headers.size() + dataSize)) == 0;
    close(handle);
    return written;
}

constexpr TToolHelp HELP = {
    "usage: chunkwell-gui-bench [COUNT]",
    "Opens a file of COUNT small chunks in the main window (on Qt's offscreen platform unless\n"
    "QT_QPA_PLATFORM says otherwise) and prints the time to the tree painted (first for a file of COUNT\n"
    "chunks straight in the form, with the phases its progress showed and the longest time without a\n"
    "paint), the tree's rebuild, Expand All and Collapse All, a second open, Find, the hex pane on a 4 GiB\n"
    "sparse file, the open of a file whose fields are decoded, and the peak memory. Qt reads its settings\n"
    "from its environment variables.",
    BENCH_OPERANDS, BENCH_EXIT_CODES, "  chunkwell-gui-bench 10000000"};

// The open of a file whose chunks all lie in the RIFF form, as the user sees it in a window of its own:
// the phases its progress shows, and how long the window goes without a paint. The rest of the
// benchmark takes a while: these lines are out before it.
void PrintFlatOpen(const std::filesystem::path& dir, std::uint32_t chunkCount) {
    const std::string flat = (dir / "flat.avi").string();
    WriteFlatBenchFile(flat, chunkCount);
    TChunkwellWindow window(dir.string() + "/");
    window.Menus().SetChecked(TMenuItem::AnalyseChunkData1, false);
    TPaintWatch watch;
    window.Chunk_Tree()->viewport()->installEventFilter(&watch);
    UntilPainted(watch, [&] { window.show(); });
    TPaintGaps gaps(window, *window.findChild<QProgressBar*>(QStringLiteral("ScanProgress")));
    gaps.Start();
    // Dropped, as the user opens it: the Problems panel is filled after the tree. The open paints the
    // tree while it works: it is done once the tree has painted after it.
    const double open = Timed([&] {
        window.Commands().FilesDropped({flat});
        UntilPainted(watch, [] {});
    });
    std::printf("%-36s %9.1f ms   (%u chunks in the RIFF form)\n", "flat file: open to tree painted",
                open * 1000, chunkCount);
    gaps.Print();
    std::fflush(stdout);
    std::filesystem::remove(flat);
}

long PeakMemoryMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    // Read before Qt starts, so that the help and a refusal need no display and say nothing of Qt.
    // Qt's own options are not passed on: QT_QPA_PLATFORM and Qt's other variables do their work.
    TBenchArgs args;
    if (const std::optional<int> status = ReadBenchCommandLine(argc, argv, HELP, args))
        return *status;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication application(qtArgc, argv);
    const std::uint32_t chunkCount = args.ChunkCount;
    const auto dir = std::filesystem::temp_directory_path() / "chunkwell-gui-bench";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "movi.avi").string();
    std::ofstream(dir / "RiffDef.ini") << BenchDefinitions();
    std::filesystem::copy_file(std::filesystem::path(CHUNKWELL_DATA_DIR) / "KnownChunks.ini",
                               dir / "KnownChunks.ini", std::filesystem::copy_options::overwrite_existing);
    const std::uint64_t fileSize = WriteBenchFile(file, chunkCount);
    std::printf("file: %u chunks in a movi list, %llu bytes, platform %s\n", chunkCount,
                static_cast<unsigned long long>(fileSize), qPrintable(QGuiApplication::platformName()));

    SetMsgBoxHandler([](const TMessage& message) {
        std::fprintf(stderr, "%s: %s\n", message.Caption.c_str(), message.Text.c_str());
        return IDOK;
    });
    PrintFlatOpen(dir, chunkCount);

    TChunkwellWindow window(dir.string() + "/");
    window.Menus().SetChecked(TMenuItem::AnalyseChunkData1, false);
    TPaintWatch watch;
    window.Chunk_Tree()->viewport()->installEventFilter(&watch);
    UntilPainted(watch, [&] { window.show(); });

    const double open = UntilPainted(watch, [&] { window.Form().OpenRiffFile(file); });
    const long openPeak = PeakMemoryMiB();
    window.Store().Select(window.Store().GetNodeFromIndex(0));
    const double expand =
        UntilPainted(watch, [&] { window.Commands().CollapseExpandAll_Click(TAG_EXPAND_ALL); });
    const double collapse =
        UntilPainted(watch, [&] { window.Commands().CollapseExpandAll_Click(TAG_COLLAPSE_ALL); });
    const double reopen = UntilPainted(watch, [&] { window.Form().OpenRiffFile(file); });

    // The rebuild alone, from the scanned list, with the model reset it announces but before any paint.
    const double rebuild = Timed([&] { window.Form().BuildChunkTree(false); });
    window.Menus().SetChecked(TMenuItem::AnalyseChunkData1, true);
    const double rebuildWithFields = Timed([&] { window.Form().BuildChunkTree(false); });
    window.Menus().SetChecked(TMenuItem::AnalyseChunkData1, false);
    window.Form().BuildChunkTree(false);
    std::printf("%-36s %9.1f ms   (peak memory then %ld MiB)\n", "open to tree painted", open * 1000,
                openPeak);
    std::printf("%-36s %9.1f ms\n", "tree rebuild, fields off", rebuild * 1000);
    std::printf("%-36s %9.1f ms\n", "tree rebuild, fields on", rebuildWithFields * 1000);
    std::printf("%-36s %9.1f ms\n", "Expand All on the root", expand * 1000);
    std::printf("%-36s %9.1f ms\n", "Collapse All on the root", collapse * 1000);
    std::printf("%-36s %9.1f ms\n", "open again (tree replaced)", reopen * 1000);

    // Find as the user types it: every other chunk matches. The count is one pass over the records; the
    // first match is selected (and the tree scrolled to it) once the count is known.
    std::size_t matches = 0;
    const double count =
        Timed([&] { matches = FindMatchingNodes(window.Form(), window.Store(), "01wb").size(); });
    std::size_t none = 0;
    const double noMatch =
        Timed([&] { none = FindMatchingNodes(window.Form(), window.Store(), "zzzz").size(); });
    window.Store().Select(window.Store().GetNodeFromIndex(0));
    const double firstMatch =
        UntilPainted(watch, [&] { window.FindBar()->TextField()->setText(QStringLiteral("01wb")); });
    const double lastMatch =
        UntilPainted(watch, [&] { window.Menus().Action(TMenuItem::FindPrevious1)->trigger(); });
    std::printf("%-36s %9.1f ms   (%zu matches)\n", "Find: count of matches", count * 1000, matches);
    std::printf("%-36s %9.1f ms   (%zu matches)\n", "Find: count, no match", noMatch * 1000, none);
    std::printf("%-36s %9.1f ms\n", "Find: typed to first match painted", firstMatch * 1000);
    std::printf("%-36s %9.1f ms\n", "Find Previous: wrap to last, painted", lastMatch * 1000);

    // The hex pane on the data chunk of a 4 GiB sparse file, repainted at rows spread over the whole
    // chunk, and on the 16-byte "fmt " chunk: each paint reads only the rows in view.
    const std::string sparse = (dir / "sparse.wav").string();
    if (WriteSparseWave(sparse, 0xFFFFFF00u)) {
        window.Form().OpenRiffFile(sparse);
        THexPane* pane = window.HexPane();
        const auto paintRates = [&](std::uint32_t node) {
            window.Store().Select(window.Store().GetNodeFromIndex(node));
            constexpr int PAINTS = 2000;
            const std::uint64_t before = pane->RowsPainted();
            const std::uint64_t rows = pane->Rows().RowCount();
            const double seconds = Timed([&] {
                for (int i = 0; i < PAINTS; ++i) {
                    pane->SetTopRow(rows / PAINTS * static_cast<std::uint64_t>(i));
                    pane->viewport()->repaint();
                }
            });
            std::printf("%-36s %9.0f rows/s  %7.0f paints/s  (%llu rows in the chunk)\n",
                        node == 3 ? "hex pane: 4 GiB data chunk" : "hex pane: 16-byte chunk",
                        static_cast<double>(pane->RowsPainted() - before) / seconds, PAINTS / seconds,
                        static_cast<unsigned long long>(rows));
        };
        paintRates(3);
        paintRates(2);
    } else {
        std::printf("hex pane: the sparse file could not be made\n");
    }

    // Decoded fields: a WAVE whose chunks all have layouts, opened with Analyse Chunk Data on.
    for (const char* name : {"RiffDef.ini", "KnownChunks.ini"})
        std::filesystem::copy_file(std::filesystem::path(CHUNKWELL_DATA_DIR) / name, dir / name,
                                   std::filesystem::copy_options::overwrite_existing);
    const std::string layouts = (dir / "layouts.wav").string();
    WriteWaveLayoutFile(layouts, chunkCount);
    TChunkwellWindow fieldsWindow(dir.string() + "/");
    fieldsWindow.Menus().SetChecked(TMenuItem::AnalyseChunkData1, true);
    TPaintWatch fieldsWatch;
    fieldsWindow.Chunk_Tree()->viewport()->installEventFilter(&fieldsWatch);
    UntilPainted(fieldsWatch, [&] { fieldsWindow.show(); });
    const double fieldsOpen = UntilPainted(fieldsWatch, [&] { fieldsWindow.Form().OpenRiffFile(layouts); });
    std::printf("%-36s %9.1f ms   (%zu fields)\n", "layouts WAVE, fields on, to painted", fieldsOpen * 1000,
                fieldsWindow.Form().ChunkInfos.size());
    // A number matches field values only: each value is formatted, the descriptions matched once.
    std::size_t valueMatches = 0;
    const double valueCount = Timed(
        [&] { valueMatches = FindMatchingNodes(fieldsWindow.Form(), fieldsWindow.Store(), "1684").size(); });
    std::printf("%-36s %9.1f ms   (%zu matches)\n", "Find a value over the fields", valueCount * 1000,
                valueMatches);
    std::printf("peak memory: %ld MiB\n", PeakMemoryMiB());
    std::filesystem::remove_all(dir);
    return 0;
}
