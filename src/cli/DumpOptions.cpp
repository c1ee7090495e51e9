#include "DumpOptions.h"

#include "KsPath.h"

#include <algorithm>

namespace {

using TDumpOption = TToolOption<TDumpOptions>;
using TRefusal = std::optional<std::string>;

// The dump prints its usage for any refusal, so the reasons are left out.
constexpr TDumpOption DUMP_OPTIONS[] = {
    {{"--strict", "",
      "no lenient sizes, no byte-order detection, the file's bytes as they are, the fields as the plain\n"
      "layouts give them (no texts, signed numbers or repeats): as before those"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.LenientSizes = false;
         options.DetectByteOrder = false;
         options.Bytes = TFileBytes::Raw;
         options.ReadableFields = false;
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
         options.Format = TOutputFormat::Json;
         return std::nullopt;
     }},
    {{"--check", "",
      "print what is wrong with the file (or each file) instead of the tree (in JSON: besides it)"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.Check = true;
         return std::nullopt;
     }},
    {{"--recursive", "", "with --check, check the files of a FOLDER's sub-folders too"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.Recursive = true;
         return std::nullopt;
     }},
    {{"--compare", "GOOD", "print how FILE differs from GOOD, a good file of its kind, instead of the tree"},
     [](TDumpOptions& options, const std::string* good) -> TRefusal {
         if (!good || good->empty())
             return std::string("--compare needs a GOOD file");
         options.CompareWith = *good;
         return std::nullopt;
     }},
    {{"--find-forms", "",
      "list the forms that start anywhere in FILE (a disk image, files joined end to end) whose chunks "
      "chain by their sizes: offset, form, sub-type, size as the header says and as the chunks read, "
      "chunk count"},
     [](TDumpOptions& options, const std::string*) -> TRefusal {
         options.FindForms = true;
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
    "--little-endian, --padding or --no-padding is given. Size notices go to standard error.\n"
    "--check of several files or of a folder checks them on all cores and prints, in the order the\n"
    "operands and the folders' sorted names give, a line per file with problems (its path, their count\n"
    "and the first) and per file that cannot be read, then a summary line; with --json one JSON object\n"
    "per file and a summary object, a line each. On a terminal a count of the files goes to standard\n"
    "error as they are checked. With --compare GOOD, one line per difference of FILE from GOOD: the\n"
    "chunk's path, its offsets in GOOD and in FILE, and what differs (missing, extra, size, data, a\n"
    "decoded field's value). With --find-forms, a line per form of [Forms] that starts anywhere in\n"
    "FILE and whose chunks chain by their sizes to its end (or to the file's end), then their count.",
    "  FILE    the file to read; - reads standard input (only as the one FILE). After --, FILE may\n"
    "          start with -. Several FILEs need --check; each is checked whatever its first bytes.\n"
    "  FOLDER  with --check: the folder's files whose first four bytes name a form of [Forms] in\n"
    "          RiffDef.ini; with --recursive those of its sub-folders too (a folder met again through\n"
    "          a link is not read twice).",
    "  0  scanned (with --check: and no problems found in any file; with --compare: no differences)\n"
    "  1  a file cannot be read or copied, is a device, or the scan failed (with several files: and no\n"
    "     file has problems)\n"
    "  2  a bad command line\n"
    "  3  --check found problems (in any file, also when others cannot be read)\n"
    "  4  --compare found differences",
    "  chunkwell-dump song.wav\n"
    "  chunkwell-dump --check --json song.wav\n"
    "  chunkwell-dump --check --recursive ~/Music\n"
    "  chunkwell-dump --compare good.wav broken.wav\n"
    "  chunkwell-dump --find-forms card.img"};

} // namespace

std::span<const TToolOption<TDumpOptions>> DumpOptionTable() {
    return DUMP_OPTIONS;
}

std::optional<TDumpOptions> ParseDumpOptions(const std::vector<std::string>& args) {
    TDumpOptions options;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.empty() || arg[0] != '-' || arg == "-") {
            options.Operands.push_back(arg);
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
    const std::vector<std::string>& operands = options.Operands;
    if (operands.empty() || (!options.Check && (operands.size() > 1 || options.Recursive)) ||
        (!options.CompareWith.empty() && (options.Check || operands.size() > 1)) ||
        (options.FindForms && (options.Check || !options.CompareWith.empty())))
        return std::nullopt;
    // Standard input is copied whole before its scan, which a batch of files has no room for.
    if (operands.size() > 1 && std::find(operands.begin(), operands.end(), "-") != operands.end())
        return std::nullopt;
    options.FileName = operands.front();
    return options;
}

void WriteDumpHelp(std::ostream& out) {
    WriteToolHelp(out, DUMP_HELP, HelpLines(DumpOptionTable()));
}
