#include "DumpOptions.h"

#include "KsPath.h"

namespace {

using TDumpOption = TToolOption<TDumpOptions>;
using TRefusal = std::optional<std::string>;

// The dump prints its usage for any refusal, so the reasons are left out.
constexpr TDumpOption DUMP_OPTIONS[] = {
    {{"--strict", "",
      "no lenient sizes, no byte-order detection, the file's bytes as they are: as before those"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.LenientSizes = false;
         options.DetectByteOrder = false;
         options.Bytes = TFileBytes::Raw;
         return std::nullopt;
     }},
    {{"--big-endian", "", "read sizes and values most significant byte first (AIFF, IFF, MIDI, RIFX)"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.BigEndian = true;
         options.DetectByteOrder = false;
         return std::nullopt;
     }},
    {{"--little-endian", "", "read sizes and values least significant byte first (RIFF; the default)"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.BigEndian = false;
         options.DetectByteOrder = false;
         return std::nullopt;
     }},
    {{"--padding", "", "a chunk of odd size is followed by a pad byte (the default)"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.OddPadding = true;
         options.DetectByteOrder = false;
         return std::nullopt;
     }},
    {{"--no-padding", "", "no pad byte follows a chunk of odd size"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.OddPadding = false;
         options.DetectByteOrder = false;
         return std::nullopt;
     }},
    {{"--no-fields", "", "leave out the decoded data fields of known chunks"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.Fields = false;
         return std::nullopt;
     }},
    {{"--json", "", "print one JSON object instead of the text tree"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.Json = true;
         return std::nullopt;
     }},
    {{"--check", "", "print what is wrong with the file instead of the tree (in JSON: besides it)"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.Check = true;
         return std::nullopt;
     }},
    {{"--compare", "GOOD", "print how FILE differs from GOOD, a good file of its kind, instead of the tree"},
     [](TDumpOptions& options, const std::string* good) -> TRefusal {
         if (!good || good->empty())
             return std::string("--compare needs a GOOD file");
         options.CompareWith = *good;
         return std::nullopt;
     }},
    {{"--defs", "DIR", "read RiffDef.ini and KnownChunks.ini from DIR instead of the program's directory"},
     [](TDumpOptions& options, const std::string* dir) -> TRefusal {
         if (!dir)
             return std::string("--defs needs a DIR");
         options.DefinitionsDir = AsDirectory(*dir);
         return std::nullopt;
     }},
    {{"--help", "", "print this help and exit", "-h"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.Help = true;
         return std::nullopt;
     }},
};

constexpr TToolHelp DUMP_HELP = {
    DUMP_USAGE,
    "Prints the chunk tree of FILE as the main window shows it, one node per line, then the chunk count and\n"
    "the total chunk size; with --check, what is wrong with the file instead. Sizes are read leniently, and\n"
    "the byte order and padding come from the file's first four bytes unless --big-endian,\n"
    "--little-endian, --padding or --no-padding is given. Size notices go to standard error. With --compare\n"
    "GOOD, one line per difference of FILE from GOOD: the chunk's path, its offsets in GOOD and in FILE, "
    "and\n"
    "what differs (missing, extra, size, data, a decoded field's value).",
    "  FILE  the file to read; - reads standard input. After --, FILE may start with -.",
    "  0  scanned (with --check: and no problems found; with --compare: no differences)\n"
    "  1  the file cannot be read or copied, is a device, or the scan failed\n"
    "  2  a bad command line\n"
    "  3  --check found problems\n"
    "  4  --compare found differences",
    "  chunkwell-dump song.wav\n"
    "  chunkwell-dump --check --json song.wav\n"
    "  chunkwell-dump --compare good.wav broken.wav"};

} // namespace

std::span<const TToolOption<TDumpOptions>> DumpOptionTable() {
    return DUMP_OPTIONS;
}

std::optional<TDumpOptions> ParseDumpOptions(const std::vector<std::string>& args) {
    TDumpOptions options;
    bool haveFile = false;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveFile)
                return std::nullopt;
            options.FileName = arg;
            haveFile = true;
        } else if (arg == "--") {
            onlyFiles = true;
        } else if (const TDumpOption* option = FindOption(DumpOptionTable(), arg)) {
            if (ApplyOption(*option, args, i, options))
                return std::nullopt;
            if (options.Help)
                return options;
        } else {
            return std::nullopt;
        }
    }
    if (!haveFile || (options.Check && !options.CompareWith.empty()))
        return std::nullopt;
    return options;
}

void WriteDumpHelp(std::ostream& out) {
    WriteToolHelp(out, DUMP_HELP, HelpLines(DumpOptionTable()));
}
