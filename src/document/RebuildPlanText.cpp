/*
 * Puts a planned rebuild into lines of text and writes no file itself. A rebuild from a good file
 * first lists its chunks by where they come from, then those partly destroyed; one from settings
 * opens with the format instead. Both go on to the destroyed region, the start of the samples,
 * what is kept or left out and the new file's size, with lines of their own for a plan that keeps
 * frame chunks.
 */
#include "RebuildPlanText.h"

#include "KsFormat.h"

namespace {

std::string DestroyedLine(const TSampleStart& start) {
    if (start.Varying)
        return Format(
            "  destroyed: bytes of no one value from the start, up to the chunk header that survived "
            "at 0x%.8x\n",
            {start.DestroyedEnd});
    // The region begins at offset 0, so its end is its byte count too: an end of 4096 prints as
    // 4096 bytes, up to 0x00001000.
    return Format("  destroyed: %u bytes of 0x%.2x from the start, up to 0x%.8x\n",
                  {start.DestroyedEnd, std::uint32_t{start.DestroyedValue}, start.DestroyedEnd});
}

std::string NewFileLine(const TWaveRebuild& rebuild) {
    return Format("  new file: a header of %u bytes, %u bytes in all\n",
                  {std::uint64_t{rebuild.Header.size()}, rebuild.Plan.NewSize()});
}

// The lines on the destroyed region, the samples kept and the new file, which both rebuilds print.
std::string SampleLines(const TSampleStart& start, std::uint32_t blockAlign, const TWaveRebuild& rebuild,
                        const char* counted) {
    std::string text = DestroyedLine(start);
    if (start.DataHeader)
        text += Format("  samples start at 0x%.8x, after the %s header that survived at 0x%.8x\n",
                       {start.Start, rebuild.SamplesId, *start.DataHeader});
    else
        text += Format("  samples start at 0x%.8x, %s\n", {start.Start, counted});
    // The range names the last byte kept, hence the - 1: a start of 44, a length of 400 and a
    // block align of 4 give 100 frames at 0x0000002c..0x000001bb. The block align divides here, so
    // it must not be 0.
    text += Format("  kept: %u frames of %u bytes (%u bytes), 0x%.8x..0x%.8x\n",
                   {start.Length / blockAlign, std::uint64_t{blockAlign}, start.Length, start.Start,
                    start.Start + start.Length - 1});
    // Unsigned, so the samples must end within the file: with a start of 44 and a length of 400, a
    // file of 446 bytes leaves 2.
    const std::uint64_t after = start.FileSize - start.Start - start.Length;
    text += Format("  left out: the %u bytes before the samples, %u after the last whole frame\n",
                   {start.Start, after});
    return text + NewFileLine(rebuild);
}

// An AVI's: its frame chunks in place of sample frames, and its index left out.
std::string FrameChunkLines(const TGoodFileRebuild& plan) {
    const TSampleStart& start = plan.Samples;
    std::string text = DestroyedLine(start);
    if (start.DataHeader)
        text += Format("  frames start at 0x%.8x, after the movi list header that survived at 0x%.8x\n",
                       {start.Start, *start.DataHeader});
    else
        text +=
            Format("  frames start at 0x%.8x, the first frame chunk after the destroyed region whose chain "
                   "of frames walks on\n",
                   {start.Start});
    text += Format("  kept: %u frame chunks (%u bytes), 0x%.8x..0x%.8x, in a new movi list\n",
                   {plan.FrameChunks, start.Length, start.Start, start.Start + start.Length - 1});
    const std::uint64_t after = start.FileSize - start.Start - start.Length;
    text += Format("  left out: the %u bytes before the frames, the %u after them (the index among them: "
                   "a rebuild of the index can add one)\n",
                   {start.Start, after});
    return text + NewFileLine(plan.Rebuild);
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
    // A plan with frame chunks is counted in those, so its BlockAlign is never divided by on this
    // path.
    if (plan.FrameChunks > 0)
        return text + FrameChunkLines(plan);
    return text + SampleLines(plan.Samples, plan.BlockAlign, plan.Rebuild,
                              plan.SamplesWhereGoodsAre ? "where GOOD's do"
                                                        : "the first whole frame after the destroyed region");
}

std::string SettingsRebuildPlanText(const TWaveSettings& settings, const TSampleStart& start,
                                    const TWaveRebuild& rebuild, const std::string& shownName) {
    // The parts in brackets add up: a float format with an extensible fmt of 40 bytes reads "(fmt
    // of 40 bytes, WAVE_FORMAT_EXTENSIBLE, a fact chunk)".
    return "rebuild " + shownName + " as WAVE, " + WaveSettingsText(settings) +
           Format(" (fmt of %u bytes", {std::uint64_t{rebuild.Fmt.size()}}) +
           (settings.Extensible() ? ", WAVE_FORMAT_EXTENSIBLE" : "") +
           (settings.Float ? ", a fact chunk" : "") + ")\n" +
           SampleLines(start, settings.BlockAlign(), rebuild,
                       "the first whole frame after the destroyed region");
}

TNamedId NamedBy(const TRiffChunkReader& reader) {
    // The definitions are asked anew at each call, through the reference the lambda holds; a name
    // other than the unknown one counts as defined.
    return [&reader](const std::string& id) { return reader.ChunkName(id) != UNKNOWN_CHUNK_NAME; };
}
