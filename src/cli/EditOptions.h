// The command line of chunkwell-edit.
#pragma once

#include "ToolOptions.h"
#include "WaveRebuild.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

// The settings given, each text as typed after its "="; a setting not given is absent.
struct TEditSettings {
    std::optional<std::string> Id;
    std::optional<std::string> Size;
    std::optional<std::string> SubId;
    std::optional<std::string> Value;
    std::optional<std::string> Text; // of a text field, in UTF-8
};

// A change of the file's structure instead of a header or field edit.
enum class TStructureAction {
    None,
    Delete,      // --delete
    Extract,     // --extract OUT: the chunk's data (or whole chunk) saved to OUT, FILE left as it is
    ReplaceData, // --replace-data IN
    InsertBefore,
    InsertAfter,
    InsertInto,
    AddPad,      // --add-pad
    CutTrailing, // --cut-trailing: FILE alone
    ExtractForm, // --extract-form OUT: the form at OFFSET, its sizes mended, saved to OUT
};

struct TEditOptions {
    // Set by --big-endian and --no-padding only. With --mend-sizes the file's form gives the byte order
    // and padding, and these are claims that the form must agree with.
    bool BigEndian = false;
    bool OddPadding = true;
    bool DryRun = false;
    // The scan without lenient sizes, as the window's with Lenient Sizes unchecked: a chunk whose size
    // runs past its parent or the file is then not listed, so it cannot be edited.
    bool Strict = false;
    // Mend the sizes of a file cut short or streamed instead of one edit: FILE alone, no OFFSET or
    // SETTING, and the byte order is the one the file's form calls for.
    bool MendSizes = false;
    // Turn a RIFF/WAVE whose sizes wrapped past 4 GiB into RF64 instead of one edit: FILE alone.
    bool ToRf64 = false;
    // Turn an RF64 or BW64 WAVE whose sizes all fit in 32 bits into RIFF instead of one edit: FILE alone.
    bool ToRiff = false;
    // Rebuild an AVI's idx1 and frame counts from its frames instead of one edit: FILE alone.
    bool RebuildIndex = false;
    // With --mend-sizes, a structure action, a rebuild, an index rebuild or a conversion: the file to
    // write the changed copy to, FileName left as it is; empty: change FileName.
    std::string OutputFileName;
    TStructureAction Action = TStructureAction::None;
    // --rebuild-as: FILE's samples after its destroyed start written to OutputFileName under a canonical
    // WAVE header of these settings.
    std::optional<TWaveSettings> RebuildAs;
    // --rebuild-from: the same from a good file of the same recorder and settings, whose chunks before
    // its samples stand for those FILE lost.
    std::string RebuildFrom;
    // The file the action reads (IN) or, for --extract and --extract-form, writes (OUT).
    std::string ActionFileName;
    // With --extract: the chunk with its header and pad byte, as --insert-* takes it.
    bool WithHeader = false;
    std::string DefinitionsDir; // with a trailing separator; empty: the executable's directory
    std::string FileName;
    std::uint64_t Offset = 0; // of the chunk or field to edit
    TEditSettings Settings;
    // --help: the help is printed instead of an edit, whatever else the command line holds after it.
    bool Help = false;
};

inline constexpr char EDIT_USAGE[] =
    "usage: chunkwell-edit [--strict] [--big-endian] [--no-padding] [--defs DIR] [--dry-run] FILE OFFSET "
    "SETTING...\n"
    "       chunkwell-edit --mend-sizes [--big-endian] [--no-padding] [--defs DIR] [--dry-run] [--output "
    "NEW] "
    "FILE\n"
    "       chunkwell-edit [OPTION...] [--dry-run] [--output NEW] FILE OFFSET --delete | --replace-data IN | "
    "--insert-before IN | --insert-after IN | --insert-into IN | --add-pad\n"
    "       chunkwell-edit [OPTION...] FILE OFFSET --extract OUT [--with-header]\n"
    "       chunkwell-edit [--defs DIR] FILE OFFSET --extract-form OUT\n"
    "       chunkwell-edit [OPTION...] [--dry-run] [--output NEW] FILE --cut-trailing\n"
    "       chunkwell-edit --rebuild-as RATE,CHANNELS,BITS[,float] | --rebuild-from GOOD [--dry-run] "
    "--output NEW "
    "FILE\n"
    "       chunkwell-edit [--defs DIR] [--dry-run] [--output NEW] --to-rf64 | --to-riff FILE\n"
    "       chunkwell-edit [--defs DIR] [--dry-run] [--output NEW] --rebuild-index FILE\n"
    "settings: id=TEXT size=NUMBER subid=TEXT (a chunk), value=NUMBER (a field), text=TEXT (a text field)";

// Every option ParseEditOptions accepts, in the order --help lists them.
[[nodiscard]] std::span<const TToolOption<TEditOptions>> EditOptionTable();

// Fills Options from the arguments. Returns why the command line is not understood; Options is then
// partly filled. Parsing stops at --help, which needs no operands.
[[nodiscard]] std::optional<std::string> ParseEditOptions(const std::vector<std::string>& args,
                                                          TEditOptions& options);

// The text --help prints.
void WriteEditHelp(std::ostream& out);
