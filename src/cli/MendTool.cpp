#include "MendTool.h"

#include "ChunkDocument.h"
#include "EditScan.h"
#include "ErrorReport.h"
#include "KsFile.h"
#include "KsFileCopy.h"
#include "KsFormat.h"
#include "KsText.h"
#include "MendWrites.h"
#include "NoticesTo.h"
#include "SizeMending.h"
#include "ToolScan.h"
#include "ToolSupport.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

std::string MendLine(const TSizeMend& mend) {
    const char* field = mend.Target == TMendTarget::SampleCount ? "sample count"
                        : mend.FieldWidth == DS64_SIZE_WIDTH    ? "ds64"
                                                                : "header";
    return Format("0x%.8x  %-4s  %13u  %13u  0x%.8x %s\n",
                  {mend.ChunkOffset, IdUtf8(mend.ID), mend.OldSize, mend.NewSize, mend.FieldOffset, field});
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

// What Mends write: "2 sizes", or with the sample counts that follow them "2 sizes and 1 sample count".
std::string MendsText(const std::vector<TSizeMend>& mends) {
    const auto counts =
        static_cast<std::size_t>(std::count_if(mends.begin(), mends.end(), [](const TSizeMend& mend) {
            return mend.Target == TMendTarget::SampleCount;
        }));
    if (counts == 0)
        return SizesText(mends.size());
    return SizesText(mends.size() - counts) +
           Format(" and %u sample count%s", {std::uint64_t{counts}, counts == 1 ? "" : "s"});
}

// The options given that the detected form contradicts, as "--big-endian disagrees", or empty.
std::string Disagreement(const TEditOptions& options, const TFileForm& form) {
    std::vector<std::string> given;
    if (options.BigEndian && !form.BigEndian)
        given.push_back("--big-endian");
    if (!options.OddPadding && form.OddPadding)
        given.push_back("--no-padding");
    if (given.empty())
        return "";
    return given.size() == 1 ? given[0] + " disagrees" : given[0] + " and " + given[1] + " disagree";
}

// The sizes the reading calls for that are not written, each with the reason, for the user to judge.
std::string LeftOutList(const std::vector<TLeftOutMend>& leftOut) {
    std::string list;
    for (const TLeftOutMend& entry : leftOut)
        list += Format("not mended: 0x%.8x  %-4s  %s %u, should be %u: %s\n",
                       {entry.Mend.ChunkOffset, IdUtf8(entry.Mend.ID), MendedFieldName(entry.Mend),
                        entry.Mend.OldSize, entry.Mend.NewSize, OneLine(entry.Reason)});
    return list;
}

// Writes FileName with the mends to OutputFileName, FileName left as it is; the exit status.
int WriteMendedCopy(const TEditOptions& options, const std::vector<TSizeMend>& mends, bool bigEndian,
                    std::ostream& out, std::ostream& err) {
    const std::string shownCopy = Format("'%s'", {OneLine(options.OutputFileName)});
    const TMendedCopy mended = WriteMendedCopyOf(options.FileName, mends, bigEndian, options.OutputFileName);
    if (mended.Copy.Outcome != TCopyOutcome::Written) {
        err << EDIT_MESSAGE_PREFIX << shownCopy
            << " was not written: " << OneLine(CopyFailureText(mended.Copy)) << '\n';
        return 1;
    }
    if (!mended.HoldsMends) {
        err << EDIT_MESSAGE_PREFIX << shownCopy << " does not hold the new sizes after the write\n";
        return 1;
    }
    if (mends.empty())
        out << "copied to " << shownCopy << " as it is\n";
    else
        out << MendsText(mends) << " written to " << shownCopy << '\n';
    return 0;
}

} // namespace

int RunMendSizes(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    if (!IsReadable(options.FileName)) {
        err << EDIT_MESSAGE_PREFIX << "cannot open " << shownName << " for reading\n";
        return 1;
    }

    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    // Sizes written in the wrong byte order would break a file that was only cut short: without a form
    // that names its order, nothing is mended.
    const std::optional<TFileForm> detected = document.DetectForm(options.FileName);
    if (!detected) {
        err << EDIT_MESSAGE_PREFIX << shownName
            << " starts with no form listed in [Forms] of RiffDef.ini: its sizes are "
            << "not mended\n";
        return 1;
    }
    // The options only confirm the form: one that disagrees shows that the file is not what the caller
    // takes it for.
    if (const std::string disagreement = Disagreement(options, *detected); !disagreement.empty()) {
        err << EDIT_MESSAGE_PREFIX << disagreement << " with the form of " << shownName << " ("
            << FileFormText(*detected) << "): its sizes are not mended\n";
        return 1;
    }
    try {
        // The mends need no fields: a faulty layout template does not stand in the way of mending sizes.
        ScanAsTheWindowDoes(document, {{detected->BigEndian, detected->OddPadding, true}, false, false},
                            options.FileName, TDigitGrouping::User());
    } catch (const std::exception& error) {
        err << EDIT_MESSAGE_PREFIX
            << "scan failed: " << OneLine(ScanFailureText(error, document.Chunks().size())) << '\n';
        return 1;
    }

    const TMendPlan plan = PlanSizeMends(*document.ChunkReader);
    const std::vector<TSizeMend>& mends = plan.Mends;
    if (mends.empty())
        out << "nothing to mend\n";
    else
        out << MendList(mends);
    out << LeftOutList(plan.LeftOut);
    if (options.DryRun) {
        if (!mends.empty())
            out << "(dry run: nothing written)\n";
        return 0;
    }
    if (!options.OutputFileName.empty())
        return WriteMendedCopy(options, mends, document.ChunkReader->FBigEndian, out, err);
    if (mends.empty())
        return 0;
    const std::vector<TMendWrite> writes = WriteSizeMends(*document.ChunkReader, mends);
    const TMendWrite& last = writes.back();
    if (last.Result == TReplaceResult::Unconfirmed) {
        err << EDIT_MESSAGE_PREFIX
            << Format("the size at 0x%.8x was written, but the system could not confirm that it reached the "
                      "disk; %u of %u sizes were written, the sizes after it were not\n",
                      {last.Record.Place.Offset, std::uint64_t{writes.size()}, std::uint64_t{mends.size()}});
        return 1;
    }
    if (last.Result != TReplaceResult::Replaced) {
        err << EDIT_MESSAGE_PREFIX
            << Format("the size at 0x%.8x was not written: ", {last.Record.Place.Offset})
            << TRiffChunkReader::RefusalReason(last.Result)
            << Format("; %u of %u sizes were written before it\n",
                      {std::uint64_t{writes.size() - 1}, std::uint64_t{mends.size()}});
        return 1;
    }
    // A write can report success and still not land (another program, a file system that drops it).
    for (const TMendWrite& write : writes) {
        const auto held = ReadBytesAt(options.FileName, write.Record.Place.Offset,
                                      static_cast<std::uint32_t>(write.Record.After.size()));
        if (held != write.Record.After) {
            err << EDIT_MESSAGE_PREFIX << shownName << " does not hold the new size at "
                << Format("0x%.8x", {write.Record.Place.Offset}) << " after the write\n";
            return 1;
        }
    }
    out << MendsText(mends) << " written\n";
    return 0;
}
