#include "StructureTool.h"

#include "EditScan.h"
#include "KsFormat.h"
#include "NoticesTo.h"
#include "StructureEdits.h"
#include "ToolScan.h"
#include "ToolSupport.h"

#include <string>

namespace {

std::optional<std::size_t> ChunkAt(const TChunkDocument& document, std::uint64_t offset) {
    const TChunkList& chunks = document.Chunks();
    for (std::size_t index = 0; index < chunks.size(); ++index)
        if (chunks[index].Offset == offset)
            return index;
    return std::nullopt;
}

TStructurePlan Plan(const TChunkDocument& document, std::size_t chunk, const TEditOptions& options) {
    const TNewChunk input{options.ActionFileName, {}, 0};
    switch (options.Action) {
    case TStructureAction::Delete:
        return PlanDeleteChunk(document, chunk);
    case TStructureAction::ReplaceData:
        return PlanReplaceChunkData(document, chunk, options.ActionFileName);
    case TStructureAction::InsertBefore:
        return PlanInsertChunk(document, chunk, TInsertPlace::Before, input);
    case TStructureAction::InsertAfter:
        return PlanInsertChunk(document, chunk, TInsertPlace::After, input);
    case TStructureAction::InsertInto:
        return PlanInsertChunk(document, chunk, TInsertPlace::Into, input);
    case TStructureAction::AddPad:
        return PlanAddPadByte(document, chunk);
    case TStructureAction::CutTrailing:
        return PlanCutTrailingBytes(document);
    case TStructureAction::None:
    case TStructureAction::Extract:
    case TStructureAction::ExtractForm:
        break;
    }
    return {std::nullopt, "no change of structure was asked for"};
}

int Report(const TSpliceResult& result, const std::string& shownName, std::ostream& err) {
    if (result.Outcome == TSpliceOutcome::Written)
        return 0;
    err << EDIT_MESSAGE_PREFIX << shownName << " was not written: " << SpliceFailureText(result) << '\n';
    return 1;
}

int Extract(const TChunkDocument& document, std::size_t chunk, const TEditOptions& options, std::ostream& out,
            std::ostream& err) {
    const TSplicePlan plan = ChunkBytesPlan(document, chunk, options.WithHeader);
    TSpliceOptions splice = CopyProgress(err);
    splice.Expected = document.ChunkReader->ScannedFile();
    const TSpliceResult result = WriteSplicedCopy({options.FileName}, plan, options.ActionFileName, splice);
    if (const int status = Report(result, Format("'%s'", {OneLine(options.ActionFileName)}), err))
        return status;
    out << Format("%u bytes of [%s] at 0x%.8x written to %s\n",
                  {plan.NewSize(), IdUtf8(document.Chunks()[chunk].ID), options.Offset,
                   OneLine(options.ActionFileName)});
    return 0;
}

} // namespace

int RunStructureEdit(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    // As the window reads by default: the byte order and padding of a known form, lenient sizes.
    if (!ScanForChange(document, options.FileName,
                       {{options.BigEndian, options.OddPadding, !options.Strict}, !options.Strict, false},
                       err))
        return 1;

    std::size_t chunk = 0;
    if (options.Action != TStructureAction::CutTrailing) {
        const auto found = ChunkAt(document, options.Offset);
        if (!found) {
            err << EDIT_MESSAGE_PREFIX << Format("no chunk starts at 0x%.8x", {options.Offset}) << '\n';
            return 1;
        }
        chunk = *found;
    }
    if (options.Action == TStructureAction::Extract)
        return Extract(document, chunk, options, out, err);

    return WritePlannedStructureEdit(document, Plan(document, chunk, options), options, out, err);
}

int WritePlannedStructureEdit(const TChunkDocument& document, const TStructurePlan& plan,
                              const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    if (!plan.Edit) {
        err << EDIT_MESSAGE_PREFIX << OneLine(plan.Refusal) << ": nothing written\n";
        return 1;
    }
    std::string report = plan.Edit->Title + '\n';
    for (const std::string& change : plan.Edit->Changes)
        report += "  " + change + '\n';
    if (options.DryRun) {
        out << report << "(dry run: nothing written)\n";
        return 0;
    }
    const TSpliceResult result =
        WriteStructureEdit(document, *plan.Edit, options.OutputFileName, CopyProgress(err));
    const std::string written =
        options.OutputFileName.empty() ? shownName : Format("'%s'", {OneLine(options.OutputFileName)});
    if (result.Outcome == TSpliceOutcome::NotAsPlanned)
        if (const auto why = NotAsPlannedReason(document, *plan.Edit, "--cut-trailing")) {
            err << EDIT_MESSAGE_PREFIX << written << " was not written: " << *why << '\n';
            return 1;
        }
    if (const int status = Report(result, written, err))
        return status;
    out << report;
    return 0;
}
