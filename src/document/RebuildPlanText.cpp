#include "RebuildPlanText.h"

#include "KsFormat.h"

namespace {

// The lines on the destroyed region, the samples kept and the new file, which both rebuilds print.
std::string SampleLines(const TSampleStart& start, std::uint32_t blockAlign, const TWaveRebuild& rebuild,
                        const char* counted) {
    std::string text = Format("  destroyed: %u bytes of 0x%.2x from the start, up to 0x%.8x\n",
                              {start.DestroyedEnd, std::uint32_t{start.DestroyedValue}, start.DestroyedEnd});
    if (start.DataHeader)
        text += Format("  samples start at 0x%.8x, after the data header that survived at 0x%.8x\n",
                       {start.Start, *start.DataHeader});
    else
        text += Format("  samples start at 0x%.8x, %s\n", {start.Start, counted});
    text += Format("  kept: %u frames of %u bytes (%u bytes), 0x%.8x..0x%.8x\n",
                   {start.Length / blockAlign, std::uint64_t{blockAlign}, start.Length, start.Start,
                    start.Start + start.Length - 1});
    const std::uint64_t after = start.FileSize - start.Start - start.Length;
    text += Format("  left out: the %u bytes before the samples, %u after the last whole frame\n",
                   {start.Start, after});
    text += Format("  new file: a header of %u bytes, %u bytes in all\n",
                   {std::uint64_t{rebuild.Header.size()}, rebuild.Plan.NewSize()});
    return text;
}

std::string RebuildChunkText(const TRebuildChunk& chunk) {
    return Format("[%s] at 0x%.8x (%u bytes)", {chunk.Id, chunk.Offset, std::uint64_t{chunk.Size}});
}

} // namespace

std::string GoodFileRebuildPlanText(const TGoodFileRebuild& plan, const std::string& shownName,
                                    const std::string& shownGood) {
    std::string text = "rebuild " + shownName + " from " + shownGood + "\n";
    for (const TRebuildChunk& chunk : plan.Chunks)
        text += (chunk.FromGood ? "  from GOOD: " : "  kept of FILE: ") + RebuildChunkText(chunk) + '\n';
    for (const TRebuildChunk& chunk : plan.PartlyDestroyed)
        text += "  partly destroyed, left out: " + RebuildChunkText(chunk) + '\n';
    return text + SampleLines(plan.Samples, plan.BlockAlign, plan.Rebuild,
                              plan.SamplesWhereGoodsAre ? "where GOOD's do"
                                                        : "the first whole frame after the destroyed region");
}

std::string SettingsRebuildPlanText(const TWaveSettings& settings, const TSampleStart& start,
                                    const TWaveRebuild& rebuild, const std::string& shownName) {
    return "rebuild " + shownName + " as WAVE, " + WaveSettingsText(settings) +
           Format(" (fmt of %u bytes", {std::uint64_t{rebuild.Fmt.size()}}) +
           (settings.Extensible() ? ", WAVE_FORMAT_EXTENSIBLE" : "") +
           (settings.Float ? ", a fact chunk" : "") + ")\n" +
           SampleLines(start, settings.BlockAlign(), rebuild,
                       "the first whole frame after the destroyed region");
}
