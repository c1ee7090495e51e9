/*
 * Rebuilds an AVI's index and frame counts by scanning, planning and writing. The plan holds
 * either a refusal or a rebuild with its report lines. A refusal, a file that needs no change and
 * a dry run each return before WriteIndexRebuild is called. The report is printed only when the
 * exit status is 0.
 */
#include "IndexTool.h"

#include "AviIndexRebuild.h"
#include "EditScan.h"
#include "KsFormat.h"
#include "KsText.h"
#include "NoticesTo.h"
#include "ToolSupport.h"

#include <string>

int RunRebuildIndex(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    // Byte order and padding are fixed, not taken from the options: AVI is a RIFF format,
    // little-endian with chunks padded to even length.
    if (!ScanForChange(document, options.FileName, {{false, true, true}, false, true}, err))
        return 1;
    const TIndexRebuildPlan plan = PlanIndexRebuild(document);
    if (!plan.Rebuild) {
        err << EDIT_MESSAGE_PREFIX << shownName << ": " << OneLine(plan.Refusal) << "; nothing written\n";
        return 1;
    }
    const TIndexRebuild& rebuild = *plan.Rebuild;
    std::string report;
    for (const std::string& line : rebuild.Lines)
        report += line + '\n';
    if (rebuild.NothingToDo) {
        out << report << "the index and the frame counts are right: nothing to write\n";
        return 0;
    }
    report += rebuild.Edit.Title + '\n';
    for (const std::string& change : rebuild.Edit.Changes)
        report += "  " + change + '\n';
    if (options.DryRun) {
        out << report << "(dry run: nothing written)\n";
        return 0;
    }
    // Without an output name the new version replaces the scanned file, so the failure message
    // then names that file.
    const TSpliceResult result = WriteIndexRebuild(document, rebuild, options.OutputFileName, {});
    const std::string written =
        options.OutputFileName.empty() ? shownName : Format("'%s'", {OneLine(options.OutputFileName)});
    if (result.Outcome != TSpliceOutcome::Written) {
        err << EDIT_MESSAGE_PREFIX << written << " was not written: " << SpliceFailureText(result) << '\n';
        return 1;
    }
    out << report << "written and read back with the new index\n";
    return 0;
}
