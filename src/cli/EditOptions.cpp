#include "EditOptions.h"

#include "KsNumbers.h"
#include "KsPath.h"

namespace {

using TEditOption = TToolOption<TEditOptions>;
using TRefusal = std::optional<std::string>;

TRefusal SetAction(TEditOptions& options, TStructureAction action, const std::string* file) {
    if (options.Action != TStructureAction::None)
        return std::string("one change of structure at a time");
    const bool takesFile = action == TStructureAction::Extract || action == TStructureAction::ExtractForm ||
                           action == TStructureAction::ReplaceData ||
                           action == TStructureAction::InsertBefore ||
                           action == TStructureAction::InsertAfter || action == TStructureAction::InsertInto;
    if (takesFile && (!file || file->empty()))
        return std::string(action == TStructureAction::Extract       ? "--extract needs an OUT file"
                           : action == TStructureAction::ExtractForm ? "--extract-form needs an OUT file"
                                                                     : "the change needs an IN file");
    options.Action = action;
    if (file)
        options.ActionFileName = *file;
    return std::nullopt;
}

constexpr TEditOption EDIT_OPTIONS[] = {
    {{"--strict", "", "scan without lenient sizes, as the window with Lenient Sizes unchecked"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.Strict = true;
         return std::nullopt;
     }},
    {{"--big-endian", "",
      "sizes and values most significant byte first (with --mend-sizes: checked against the form)"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.BigEndian = true;
         return std::nullopt;
     }},
    {{"--no-padding", "",
      "no pad byte follows a chunk of odd size (with --mend-sizes: checked against the form)"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.OddPadding = false;
         return std::nullopt;
     }},
    {{"--defs", "DIR", "read RiffDef.ini and KnownChunks.ini from DIR instead of the program's directory"},
     [](TEditOptions& options, const std::string* dir) -> TRefusal {
         if (!dir)
             return std::string("--defs needs a DIR");
         options.DefinitionsDir = AsDirectory(*dir);
         return std::nullopt;
     }},
    {{"--dry-run", "", "print the bytes that would be written and write nothing"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.DryRun = true;
         return std::nullopt;
     }},
    {{"--mend-sizes", "", "write the sizes a file cut short or streamed should hold, instead of one edit"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.MendSizes = true;
         return std::nullopt;
     }},
    {{"--delete", "", "delete the chunk at OFFSET (a container with all it holds)"},
     [](TEditOptions& options, const std::string*) {
         return SetAction(options, TStructureAction::Delete, nullptr);
     }},
    {{"--extract", "OUT", "save the data of the chunk at OFFSET to OUT; FILE is not written"},
     [](TEditOptions& options, const std::string* file) {
         return SetAction(options, TStructureAction::Extract, file);
     }},
    {{"--extract-form", "OUT",
      "save the form that starts at OFFSET (as --find-forms of chunkwell-dump lists it) to OUT with its "
      "sizes "
      "mended as --mend-sizes mends them; FILE is not written"},
     [](TEditOptions& options, const std::string* file) {
         return SetAction(options, TStructureAction::ExtractForm, file);
     }},
    {{"--with-header", "", "with --extract: save the whole chunk, header and pad byte included"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.WithHeader = true;
         return std::nullopt;
     }},
    {{"--replace-data", "IN", "put the bytes of IN in place of the data of the chunk at OFFSET"},
     [](TEditOptions& options, const std::string* file) {
         return SetAction(options, TStructureAction::ReplaceData, file);
     }},
    {{"--insert-before", "IN", "insert the chunk IN holds (saved --with-header) before the chunk at OFFSET"},
     [](TEditOptions& options, const std::string* file) {
         return SetAction(options, TStructureAction::InsertBefore, file);
     }},
    {{"--insert-after", "IN", "insert the chunk IN holds after the chunk at OFFSET"},
     [](TEditOptions& options, const std::string* file) {
         return SetAction(options, TStructureAction::InsertAfter, file);
     }},
    {{"--insert-into", "IN", "insert the chunk IN holds as the last child of the container at OFFSET"},
     [](TEditOptions& options, const std::string* file) {
         return SetAction(options, TStructureAction::InsertInto, file);
     }},
    {{"--add-pad", "", "add the missing pad byte after the odd-sized chunk at OFFSET"},
     [](TEditOptions& options, const std::string*) {
         return SetAction(options, TStructureAction::AddPad, nullptr);
     }},
    {{"--cut-trailing", "", "cut the bytes after the last chunk of FILE (no OFFSET)"},
     [](TEditOptions& options, const std::string*) {
         return SetAction(options, TStructureAction::CutTrailing, nullptr);
     }},
    {{"--rebuild-as", "SETTINGS",
      "write FILE's samples after its destroyed start to NEW under a WAVE header for "
      "RATE,CHANNELS,BITS[,float]"},
     [](TEditOptions& options, const std::string* settings) -> TRefusal {
         if (!settings)
             return std::string("--rebuild-as needs RATE,CHANNELS,BITS[,float]");
         if (options.RebuildAs)
             return std::string("--rebuild-as given twice");
         TWaveSettingsParse parsed = ParseWaveSettings(*settings);
         if (!parsed.Settings)
             return parsed.Error;
         options.RebuildAs = parsed.Settings;
         return std::nullopt;
     }},
    {{"--rebuild-from", "GOOD",
      "write FILE's samples (an AIFF's, an AVI's frames) after its destroyed start to NEW with the chunks "
      "GOOD, a WAVE, RF64, AIFF or AVI of the same settings, holds before them"},
     [](TEditOptions& options, const std::string* good) -> TRefusal {
         if (!good || good->empty())
             return std::string("--rebuild-from needs a GOOD file");
         if (!options.RebuildFrom.empty())
             return std::string("--rebuild-from given twice");
         options.RebuildFrom = *good;
         return std::nullopt;
     }},
    {{"--to-rf64", "",
      "turn FILE, a RIFF/WAVE whose sizes wrapped past 4 GiB, into RF64: in the room of a JUNK chunk after "
      "WAVE, else by a copy with ds64 inserted (FILE alone)"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.ToRf64 = true;
         return std::nullopt;
     }},
    {{"--to-riff", "",
      "turn FILE, an RF64 or BW64 WAVE whose sizes all fit in 32 bits, into RIFF: ds64 becomes JUNK (FILE "
      "alone)"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.ToRiff = true;
         return std::nullopt;
     }},
    {{"--rebuild-index", "",
      "make the idx1 of FILE, an AVI, anew from the frames of its movi list, and its frame counts right "
      "(FILE alone)"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.RebuildIndex = true;
         return std::nullopt;
     }},
    {{"--output", "NEW",
      "with --mend-sizes, a change of structure, a rebuild, --rebuild-index, --to-rf64 or --to-riff: write "
      "the changed file to NEW and leave FILE as it is"},
     [](TEditOptions& options, const std::string* file) -> TRefusal {
         if (!file || file->empty())
             return std::string("--output needs a NEW file");
         if (!options.OutputFileName.empty())
             return std::string("--output given twice");
         options.OutputFileName = *file;
         return std::nullopt;
     }},
    {{"--help", "", "print this help and exit", "-h"},
     [](TEditOptions& options, const std::string*) -> TRefusal {
         options.Help = true;
         return std::nullopt;
     }},
};

constexpr TToolHelp EDIT_HELP = {
    EDIT_USAGE,
    "Changes one chunk header or one decoded field of FILE in place, by the rules of the window's Chunk\n"
    "Editor, prints the old and the new bytes and reads the write back. With --mend-sizes, writes the\n"
    "sizes that make a file cut short or written to a pipe read as its chunks lie, in the byte order its\n"
    "form calls for. Those writes never change the file's length. A change of structure (--delete,\n"
    "--replace-data, --insert-*, --add-pad, --cut-trailing) updates every size around it and writes a new\n"
    "version beside FILE that is read back before it is renamed over FILE, so FILE is never half-written.\n"
    "--rebuild-as writes the samples of a WAVE whose first bytes are gone (zeroed or overwritten) to NEW\n"
    "under a new header of the settings given, or with --rebuild-from under the chunks of a good file of\n"
    "the same recorder (a WAVE, RF64, AIFF or AVI; an AVI's frames go into a new movi list, its index left\n"
    "out), FILE left as it is. The samples start after a chunk header that survived and leads to them, or\n"
    "at the first whole frame after bytes of one value; after varying bytes with no such header the rebuild\n"
    "is refused, as where the samples start is not known.\n"
    "--to-rf64 writes RF64, 0xFFFFFFFF sizes and a ds64 chunk with the true sizes into the headers of a\n"
    "RIFF/WAVE over 4 GiB whose sizes wrapped, in the room of a JUNK chunk of 28 bytes or more after WAVE;\n"
    "without one, a new version with ds64 inserted is written beside FILE, read back and renamed over it.\n"
    "--to-riff turns an RF64 whose sizes all fit in 32 bits back into RIFF, its ds64 chunk a JUNK chunk.\n"
    "--rebuild-index writes a new idx1 at the end of an AVI's RIFF form, one entry per frame of its movi\n"
    "list with keyframes told from the frames, and sets the frame counts of avih, strh and dmlh to the\n"
    "frames found; mend the sizes of a stopped recording first. OpenDML indexes are not rebuilt.",
    "  FILE     the file to change\n"
    "  OFFSET   where the chunk or field starts, as chunkwell-dump prints it (0x0000000C or 12)\n"
    "  SETTING  of a chunk: id=TEXT, size=NUMBER and, for a container, subid=TEXT; of a field:\n"
    "           value=NUMBER; of a text field: text=TEXT. A NUMBER is decimal, or hexadecimal after $\n"
    "           or 0x. A TEXT of a fixed width is written over the field, zeros after it, and may be\n"
    "           no longer; a TEXT to the end of its chunk changes the chunk's size and every size\n"
    "           around it, written as a change of structure is. A text field holds Latin-1 (a\n"
    "           character beyond it is refused) unless it holds UTF-8 (iXML, axml).\n"
    "  After --, operands may start with -.",
    "  0  written, nothing to mend, or a dry run\n"
    "  1  nothing written, or a write failed or did not read back; a message on standard error says why\n"
    "  2  a bad command line",
    "  chunkwell-edit --dry-run song.wav 0 size=36\n"
    "  chunkwell-edit --mend-sizes --output mended.wav song.wav\n"
    "  chunkwell-edit song.wav 0x24 --delete\n"
    "  chunkwell-edit song.wav 0x38 'text=A longer title'\n"
    "  chunkwell-edit --rebuild-as 48000,2,24 --output rebuilt.wav recovered.wav\n"
    "  chunkwell-edit --rebuild-from good.aiff --output rebuilt.aiff recovered.aiff\n"
    "  chunkwell-edit card.img 0x0001305A --extract-form take2.wav\n"
    "  chunkwell-edit --to-rf64 --output long.rf64.wav long.wav\n"
    "  chunkwell-edit --rebuild-index --output seekable.avi mended.avi"};

// The setting that Key names, or null for an unknown key.
std::optional<std::string>* SettingOf(TEditSettings& settings, const std::string& key) {
    if (key == "id")
        return &settings.Id;
    if (key == "size")
        return &settings.Size;
    if (key == "subid")
        return &settings.SubId;
    if (key == "value")
        return &settings.Value;
    if (key == "text")
        return &settings.Text;
    return nullptr;
}

std::optional<std::string> ParseOffset(const std::string& text, std::uint64_t& offset) {
    const std::optional<std::int64_t> value = ParseInt64(text);
    if (!value || *value < 0)
        return "OFFSET '" + text + "' is not a number of 0 or more";
    offset = static_cast<std::uint64_t>(*value);
    return std::nullopt;
}

std::optional<std::string> ParseSetting(const std::string& text, TEditSettings& settings) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos)
        return "'" + text + "' is no SETTING (KEY=TEXT)";
    const std::string key = text.substr(0, equals);
    std::optional<std::string>* setting = SettingOf(settings, key);
    if (!setting)
        return "unknown setting '" + key + "'";
    if (*setting)
        return "setting '" + key + "' given twice";
    *setting = text.substr(equals + 1);
    return std::nullopt;
}

// --big-endian and --no-padding are checked against the file's form once it is read (MendTool).
std::optional<std::string> ParseMendOperands(const std::vector<std::string>& operands,
                                             TEditOptions& options) {
    if (options.Strict)
        return std::string("--mend-sizes needs the lenient scan: no --strict");
    if (operands.size() != 1)
        return std::string(operands.empty() ? "FILE is missing" : "--mend-sizes takes FILE alone");
    options.FileName = operands[0];
    return std::nullopt;
}

std::optional<std::string> ParseConversionOperands(const std::vector<std::string>& operands,
                                                   TEditOptions& options) {
    const std::string option = options.ToRf64 ? "--to-rf64" : "--to-riff";
    if (options.ToRf64 && options.ToRiff)
        return std::string("--to-rf64 and --to-riff cannot go together");
    if (options.MendSizes || options.Action != TStructureAction::None)
        return option + " is a change of its own: no --mend-sizes or change of structure";
    if (options.Strict)
        return option + " needs the lenient scan: no --strict";
    if (operands.size() != 1)
        return operands.empty() ? std::string("FILE is missing") : option + " takes FILE alone";
    options.FileName = operands[0];
    return std::nullopt;
}

std::optional<std::string> ParseRebuildIndexOperands(const std::vector<std::string>& operands,
                                                     TEditOptions& options) {
    if (options.MendSizes || options.Action != TStructureAction::None || options.ToRf64 || options.ToRiff ||
        options.WithHeader)
        return std::string(
            "--rebuild-index is a change of its own: no --mend-sizes, --to-rf64, --to-riff or change of "
            "structure");
    if (options.Strict || options.BigEndian || !options.OddPadding)
        return std::string(
            "--rebuild-index reads an AVI leniently: no --strict, --big-endian or --no-padding");
    if (operands.size() != 1)
        return std::string(operands.empty() ? "FILE is missing" : "--rebuild-index takes FILE alone");
    options.FileName = operands[0];
    return std::nullopt;
}

std::optional<std::string> ParseStructureOperands(const std::vector<std::string>& operands,
                                                  TEditOptions& options) {
    if (options.WithHeader && options.Action != TStructureAction::Extract)
        return std::string("--with-header goes with --extract");
    if (options.Action == TStructureAction::Extract && !options.OutputFileName.empty())
        return std::string("--extract writes OUT only: no --output");
    if (options.Action == TStructureAction::Extract && options.DryRun)
        return std::string("--extract writes nothing to FILE: no --dry-run");
    if (options.Action == TStructureAction::ExtractForm &&
        (!options.OutputFileName.empty() || options.DryRun || options.Strict))
        return std::string(
            "--extract-form writes OUT only, from the lenient scan: no --output, --dry-run or --strict");
    const bool cut = options.Action == TStructureAction::CutTrailing;
    const std::size_t wanted = cut ? 1 : 2;
    if (operands.size() < wanted)
        return std::string(operands.empty() ? "FILE is missing" : "OFFSET is missing");
    if (operands.size() > wanted)
        return std::string(cut ? "--cut-trailing takes FILE alone"
                               : "a change of structure takes no SETTING");
    options.FileName = operands[0];
    return cut ? std::nullopt : ParseOffset(operands[1], options.Offset);
}

// A rebuild reads a file whose start is gone: no scan options apply, and FILE is never written.
std::optional<std::string> ParseRebuildOperands(const std::vector<std::string>& operands,
                                                const TEditOptions& options, std::string& fileName) {
    if (options.MendSizes || options.Action != TStructureAction::None || options.WithHeader)
        return std::string("a rebuild goes alone with --output and --dry-run");
    if (options.Strict || options.BigEndian || !options.OddPadding || !options.DefinitionsDir.empty())
        return std::string("a rebuild writes a WAVE of its own: no --strict, --big-endian, --no-padding or "
                           "--defs");
    if (options.OutputFileName.empty())
        return std::string("a rebuild never writes over FILE: it needs --output NEW");
    if (operands.size() != 1)
        return std::string(operands.empty() ? "FILE is missing" : "a rebuild takes FILE alone");
    fileName = operands[0];
    return std::nullopt;
}

} // namespace

std::span<const TToolOption<TEditOptions>> EditOptionTable() {
    return EDIT_OPTIONS;
}

std::optional<std::string> ParseEditOptions(const std::vector<std::string>& args, TEditOptions& options) {
    std::vector<std::string> operands;
    bool onlyOperands = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyOperands || arg.empty() || arg[0] != '-' || arg == "-") {
            operands.push_back(arg);
        } else if (arg == "--") {
            onlyOperands = true;
        } else if (const TEditOption* option = FindOption(EditOptionTable(), arg)) {
            if (auto refusal = ApplyOption(*option, args, i, options))
                return refusal;
            if (options.Help)
                return std::nullopt;
        } else {
            return "unknown option '" + arg + "'";
        }
    }
    if (options.RebuildAs && !options.RebuildFrom.empty())
        return std::string("--rebuild-as and --rebuild-from cannot go together");
    if (options.ToRf64 && (options.RebuildAs || !options.RebuildFrom.empty()))
        return std::string("--to-rf64 and a rebuild cannot go together");
    if (options.ToRiff && (options.RebuildAs || !options.RebuildFrom.empty()))
        return std::string("--to-riff and a rebuild cannot go together");
    if (options.RebuildIndex && (options.RebuildAs || !options.RebuildFrom.empty()))
        return std::string("--rebuild-index and a rebuild of a WAVE cannot go together");
    if (options.RebuildIndex)
        return ParseRebuildIndexOperands(operands, options);
    if (options.RebuildAs || !options.RebuildFrom.empty())
        return ParseRebuildOperands(operands, options, options.FileName);
    if (options.ToRf64 || options.ToRiff)
        return ParseConversionOperands(operands, options);
    if (options.MendSizes && options.Action != TStructureAction::None)
        return std::string("--mend-sizes and a change of structure cannot go together");
    if (options.MendSizes)
        return ParseMendOperands(operands, options);
    if (options.Action != TStructureAction::None)
        return ParseStructureOperands(operands, options);
    if (options.WithHeader)
        return std::string("--with-header goes with --extract");
    if (!options.OutputFileName.empty())
        return std::string("--output writes a changed copy: it needs --mend-sizes or a change of structure");
    if (operands.size() < 3)
        return std::string(operands.empty()       ? "FILE, OFFSET and a SETTING are missing"
                           : operands.size() == 1 ? "OFFSET and a SETTING are missing"
                                                  : "a SETTING is missing");
    options.FileName = operands[0];
    if (auto error = ParseOffset(operands[1], options.Offset))
        return error;
    for (std::size_t i = 2; i < operands.size(); ++i)
        if (auto error = ParseSetting(operands[i], options.Settings))
            return error;
    return std::nullopt;
}

void WriteEditHelp(std::ostream& out) {
    WriteToolHelp(out, EDIT_HELP, HelpLines(EditOptionTable()));
}
