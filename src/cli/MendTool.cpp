#include "MendTool.h"

#include "FormChunkwell.h"
#include "KsFile.h"
#include "KsFormat.h"
#include "KsText.h"
#include "MendWrites.h"
#include "NoticesTo.h"
#include "PlainWindowParts.h"
#include "SizeMending.h"
#include "ToolSupport.h"

#include <exception>
#include <string>
#include <vector>

namespace {

constexpr char TOOL[] = "chunkwell-edit: ";

std::string MendLine(const TSizeMend& mend) {
    const char* field = mend.FieldWidth == DS64_SIZE_WIDTH ? "ds64" : "header";
    return Format("0x%.8x  %-4s  %13u  %13u  0x%.8x %s\n",
                  {mend.ChunkOffset, IdText(mend.ID), mend.OldSize, mend.NewSize, mend.FieldOffset, field});
}

std::string MendList(const std::vector<TSizeMend>& mends) {
    std::string list =
        Format("%-10s  %-4s  %13s  %13s  %s\n", {"offset", "id", "old size", "new size", "size field"});
    for (const TSizeMend& mend : mends)
        list += MendLine(mend);
    return list;
}

std::string SizesText(std::size_t count) {
    return Format("%u size%s", {std::uint64_t{count}, count == 1 ? "" : "s"});
}

// Why a write was refused, for a message that goes on after "the size at ... was not written: ".
const char* RefusalText(TReplaceResult result) {
    return result == TReplaceResult::Differs ? "the file has changed there since it was scanned"
                                             : "the file could not be read or written there";
}

} // namespace

int RunMendSizes(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    if (!IsReadable(options.FileName)) {
        err << TOOL << "cannot open " << shownName << " for reading\n";
        return 1;
    }

    TNoticesTo notices(err);
    TMenuState menu;
    menu.SetChecked(TMenuItem::LenientSizes1, true);
    menu.SetChecked(TMenuItem::DetectByteOrder1, true);
    TTreeStore tree;
    TStatusTexts status;
    TFormChunkwell form(tree, status, menu, options.DefinitionsDir);
    // Sizes written in the wrong byte order would break a file that was only cut short: without a form
    // that names its order, nothing is mended.
    if (!form.DetectByteOrder(options.FileName)) {
        err << TOOL << shownName << " starts with no form listed in [Forms] of RiffDef.ini: its sizes are "
            << "not mended\n";
        return 1;
    }
    try {
        form.ScanAndBuild(options.FileName);
    } catch (const std::exception& error) {
        err << TOOL << "scan failed: " << OneLine(error.what()) << '\n';
        return 1;
    }

    const std::vector<TSizeMend> mends = ProposeSizeMends(*form.ChunkReader);
    if (mends.empty()) {
        out << "nothing to mend\n";
        return 0;
    }
    out << MendList(mends);
    if (options.DryRun) {
        out << "(dry run: nothing written)\n";
        return 0;
    }
    const std::vector<TMendWrite> writes =
        WriteSizeMends(options.FileName, mends, form.ChunkReader->FBigEndian);
    const TMendWrite& last = writes.back();
    if (last.Result != TReplaceResult::Replaced) {
        err << TOOL << Format("the size at 0x%.8x was not written: ", {last.Record.Place.Offset})
            << RefusalText(last.Result)
            << Format("; %u of %u sizes were written before it\n",
                      {std::uint64_t{writes.size() - 1}, std::uint64_t{mends.size()}});
        return 1;
    }
    // A write can report success and still not land (another program, a file system that drops it).
    for (const TMendWrite& write : writes) {
        const auto held = ReadBytesAt(options.FileName, write.Record.Place.Offset,
                                      static_cast<std::uint32_t>(write.Record.After.size()));
        if (held != write.Record.After) {
            err << TOOL << shownName << " does not hold the new size at "
                << Format("0x%.8x", {write.Record.Place.Offset}) << " after the write\n";
            return 1;
        }
    }
    out << SizesText(writes.size()) << " written\n";
    return 0;
}
