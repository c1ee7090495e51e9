// The command line of chunkwell-dump.
#pragma once

#include "KsText.h"
#include "OutputFormat.h"
#include "ToolOptions.h"

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

struct TDumpOptions {
    bool BigEndian = false;
    bool OddPadding = true;
    // Sizes that streaming writers leave as placeholders, RF64 ds64 sizes, chunks cut short.
    bool LenientSizes = true;
    // Byte order and padding from the file's first four bytes; off once either is given.
    bool DetectByteOrder = true;
    bool Fields = true;
    TOutputFormat Format = TOutputFormat::Text;
    // The file's problems instead of the tree (in JSON, besides it).
    bool Check = false;
    // A batch check descends into the sub-folders of a FOLDER operand.
    bool Recursive = false;
    // The file's bytes in labels and IDs as Latin-1 text; --strict writes them as it always did.
    TFileBytes Bytes = TFileBytes::Latin1;
    // Texts, signed numbers and repeated fields shown readably; --strict shows them as it always did.
    bool ReadableFields = true;
    std::string DefinitionsDir; // with a trailing separator; empty: the executable's directory
    std::string FileName;       // the first operand
    // Every FILE (and with --check, FOLDER) operand in command-line order; several only with --check.
    std::vector<std::string> Operands;
    // --find-forms: the forms that start anywhere in the file instead of the tree.
    bool FindForms = false;
    // --compare GOOD: the differences of FileName from GOOD instead of the tree.
    std::string CompareWith;
    // --help: the help is printed instead of a dump, whatever else the command line holds after it.
    bool Help = false;
};

inline constexpr char DUMP_USAGE[] = "usage: chunkwell-dump [--strict] [--big-endian | --little-endian] "
                                     "[--padding | --no-padding] [--no-fields] [--json] [--check "
                                     "[--recursive] | --compare GOOD | --find-forms] "
                                     "[--defs DIR] "
                                     "FILE...";

// The exit status of --check when the file (of a batch: any file) has problems.
inline constexpr int PROBLEMS_FOUND = 3;
// The exit status of --compare when the files differ.
inline constexpr int FILES_DIFFER = 4;

// Every option ParseDumpOptions accepts, in the order --help lists them.
[[nodiscard]] std::span<const TToolOption<TDumpOptions>> DumpOptionTable();

// Nothing when the command line is not understood: no FILE, several without --check, "-" among several,
// --recursive without --check, --find-forms with --check or --compare. Parsing stops at --help, which needs
// no FILE.
[[nodiscard]] std::optional<TDumpOptions> ParseDumpOptions(const std::vector<std::string>& args);

// The text --help prints.
void WriteDumpHelp(std::ostream& out);
