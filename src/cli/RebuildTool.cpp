#include "RebuildTool.h"

#include "EditScan.h"
#include "KsFormat.h"
#include "ToolSupport.h"
#include "WaveRebuild.h"

#include <string>
#include <unistd.h>

namespace {

std::string PlanText(const TWaveSettings& settings, const TSampleStart& start, const TWaveRebuild& rebuild,
                     const std::string& shownName) {
    const std::uint64_t frames = start.Length / settings.BlockAlign();
    std::string text = "rebuild " + shownName + " as WAVE, " + WaveSettingsText(settings) +
                       Format(" (fmt of %u bytes", {std::uint64_t{rebuild.Fmt.size()}}) +
                       (settings.Extensible() ? ", WAVE_FORMAT_EXTENSIBLE" : "") +
                       (settings.Float ? ", a fact chunk" : "") + ")\n";
    text += Format("  destroyed: %u bytes of 0x%.2x from the start, up to 0x%.8x\n",
                   {start.DestroyedEnd, std::uint32_t{start.DestroyedValue}, start.DestroyedEnd});
    if (start.DataHeader)
        text += Format("  samples start at 0x%.8x, after the data header that survived at 0x%.8x\n",
                       {start.Start, *start.DataHeader});
    else
        text += Format("  samples start at 0x%.8x, the first whole frame after the destroyed region\n",
                       {start.Start});
    text += Format("  kept: %u frames of %u bytes (%u bytes), 0x%.8x..0x%.8x\n",
                   {frames, std::uint64_t{settings.BlockAlign()}, start.Length, start.Start,
                    start.Start + start.Length - 1});
    const std::uint64_t after = start.FileSize - start.Start - start.Length;
    text += Format("  left out: the %u bytes before the samples, %u after the last whole frame\n",
                   {start.Start, after});
    text += Format("  new file: a header of %u bytes, %u bytes in all\n",
                   {std::uint64_t{rebuild.Header.size()}, rebuild.Plan.NewSize()});
    return text;
}

} // namespace

int RunRebuild(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const TWaveSettings& settings = *options.RebuildAs;
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    const std::uint64_t frameOrigin = CanonicalWaveHeader(settings, 0).size();
    const TSampleStartResult found = FindSampleStart(options.FileName, settings.BlockAlign(), frameOrigin);
    if (!found.Found) {
        err << EDIT_MESSAGE_PREFIX << OneLine(found.Error) << ": nothing written\n";
        return 1;
    }
    const TWaveRebuild rebuild = PlanWaveRebuild(settings, *found.Found);
    const std::string plan = PlanText(settings, *found.Found, rebuild, shownName);
    if (options.DryRun) {
        out << plan << "(dry run: nothing written)\n";
        return 0;
    }
    out << plan << std::flush;
    TSpliceOptions splice;
    if (isatty(STDERR_FILENO))
        splice.Progress = [&err](std::uint64_t done, std::uint64_t total) {
            err << '\r' << EDIT_MESSAGE_PREFIX << (total == 0 ? 100 : done * 100 / total) << "% written"
                << std::flush;
            if (done >= total)
                err << '\n';
            return true;
        };
    splice.Prove = [&](const std::string& path) { return HoldsWaveRebuild(path, options.FileName, rebuild); };
    const TSpliceResult result =
        WriteSplicedCopy({options.FileName}, rebuild.Plan, options.OutputFileName, splice);
    const std::string shownCopy = Format("'%s'", {OneLine(options.OutputFileName)});
    if (result.Outcome != TSpliceOutcome::Written) {
        err << EDIT_MESSAGE_PREFIX << shownCopy << " was not written: " << SpliceFailureText(result) << '\n';
        return 1;
    }
    out << shownCopy << " written and read back\n";
    return 0;
}
