#include "RebuildTool.h"

#include "EditScan.h"
#include "GoodFileRebuild.h"
#include "KsFormat.h"
#include "RebuildPlanText.h"
#include "RebuildWrite.h"
#include "ToolSupport.h"
#include "WaveRebuild.h"

#include <string>

int RunRebuild(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    TRiffChunkReader definitions(options.FileName);
    definitions.RefreshDefinitions();
    const TNamedId named = NamedBy(definitions);
    std::optional<TWaveRebuild> rebuild;
    std::string plan;
    if (options.RebuildAs) {
        const TWaveSettings& settings = *options.RebuildAs;
        const std::uint64_t frameOrigin = CanonicalWaveHeader(settings, 0).size();
        const TSampleStartResult found =
            FindSampleStart(options.FileName, settings.BlockAlign(), frameOrigin, named);
        if (!found.Found) {
            err << EDIT_MESSAGE_PREFIX << OneLine(found.Error) << ": nothing written\n";
            return 1;
        }
        rebuild = PlanWaveRebuild(settings, *found.Found);
        plan = SettingsRebuildPlanText(settings, *found.Found, *rebuild, shownName);
    } else {
        const TGoodFileRebuildResult planned =
            PlanGoodFileRebuild(options.RebuildFrom, options.FileName, named);
        if (!planned.Planned) {
            err << EDIT_MESSAGE_PREFIX << OneLine(planned.Error) << ": nothing written\n";
            return 1;
        }
        rebuild = planned.Planned->Rebuild;
        plan = GoodFileRebuildPlanText(*planned.Planned, shownName,
                                       Format("'%s'", {OneLine(options.RebuildFrom)}));
    }
    if (options.DryRun) {
        out << plan << "(dry run: nothing written)\n";
        return 0;
    }
    out << plan << std::flush;
    TSpliceOptions splice = CopyProgress(err);
    const TSpliceResult result = WriteRebuiltCopy(options.FileName, *rebuild, options.OutputFileName, splice);
    const std::string shownCopy = Format("'%s'", {OneLine(options.OutputFileName)});
    if (result.Outcome != TSpliceOutcome::Written) {
        err << EDIT_MESSAGE_PREFIX << shownCopy << " was not written: " << SpliceFailureText(result) << '\n';
        return 1;
    }
    out << shownCopy << " written and read back\n";
    return 0;
}
