/*
 * Converts the open file between RIFF and RF64. Convert asks for a plan, shows it, and on OK hands
 * it to Write, which either changes headers in place or writes a whole copy. Write's answer says
 * whether the file on disk may now differ from the tree, and only then is it rescanned.
 */
#include "ConversionCommands.h"

#include "ErrorReport.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "KsText.h"
#include "ProgressRun.h"

#include <string>

namespace {

constexpr char TO_RF64_CAPTION[] = "Convert to RF64";
constexpr char TO_RIFF_CAPTION[] = "Convert to RIFF";

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The plan's lines, one a paragraph line as the message boxes break them.
std::string PlanLines(const TRf64Conversion& conversion) {
    std::string text = Rf64ConversionText(conversion);
    std::string lines;
    // The plan's text breaks lines with a bare line feed, so "a\nb" becomes "a\r\nb"; other
    // characters pass unchanged.
    for (const char c : text)
        lines += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return lines;
}

std::string HowWritten(const TRf64Conversion& conversion) {
    return conversion.InPlace()
               ? "Only headers are written, in place; the file is read back, and the old headers are put "
                 "back "
                 "when it does not read as planned."
               : "A new version is written beside the file, read back (its samples compared with the file's) "
                 "and only then renamed over it.";
}

} // namespace

void TConversionCommands::Convert(TRf64Way way) {
    if (Form.CurrentFileName.empty())
        return;
    const char* caption = way == TRf64Way::ToRf64 ? TO_RF64_CAPTION : TO_RIFF_CAPTION;
    const TRf64Planning plan =
        way == TRf64Way::ToRf64 ? PlanToRf64(*Form.ChunkReader) : PlanToRiff(*Form.ChunkReader);
    // A refused plan ends here, before the user is asked to confirm anything.
    if (!plan.Conversion) {
        MsgBox(Sentence(plan.Refusal) + " Nothing was written.", caption, MB_ICONWARNING);
        return;
    }
    const std::string text = PlanLines(*plan.Conversion) + "\r\nin the file:\r\n" +
                             Quoted(Form.CurrentFileName) + "\r\n\r\n" + HowWritten(*plan.Conversion);
    if (MsgBox(text, caption, MB_ICONINFORMATION | MB_OKCANCEL) != IDOK)
        return;
    // Offsets in the tree may no longer fit the converted file, so the rescan selects offset 0 and
    // not the old selection.
    if (Write(*plan.Conversion, caption))
        FRescanAt(0);
}

bool TConversionCommands::Write(const TRf64Conversion& conversion, const char* caption) {
    const std::string file = Quoted(Form.CurrentFileName);
    if (conversion.InPlace()) {
        const TRf64WriteResult result = WriteConversionInPlace(*Form.ChunkReader, conversion);
        // A refusal before the first write leaves the times another program's write may have left.
        if (result.Written > 0)
            Form.Document().NoteOwnWrite();
        if (result.Outcome == TRf64WriteOutcome::Written)
            return true;
        // Only a failed write has an offset and a reason to report; any other outcome here is told
        // as a failed read back.
        const std::string why = result.Outcome == TRf64WriteOutcome::WriteFailed
                                    ? Format("It could not be written at 0x%.8x: %s.",
                                             {result.Offset, TRiffChunkReader::RefusalReason(result.Result)})
                                    : std::string("It did not read back as planned.");
        MsgBox("The conversion was not made:\r\n" + file + "\r\n\r\n" + why +
                   (result.Restored ? " The old headers are put back."
                                    : " The old headers could not all be put back: reanalyse the file."),
               caption, MB_ICONWARNING);
        // With the old headers restored the tree still fits the file, so no rescan is asked for.
        // Otherwise true makes Convert rescan, although the conversion failed.
        return !result.Restored;
    }
    IProgress* progress = Form.Progress();
    TSpliceOptions options;
    // Without a progress the callback stays unset. With one, the answer of Step goes back to the
    // writer.
    if (progress)
        options.Progress = [progress](std::uint64_t done, std::uint64_t) { return progress->Step(done); };
    TSpliceResult result;
    {
        // The total is the size of the result: 1000 source bytes with 36 inserted count to 1036.
        // The block ends the run before a message box opens.
        const TProgressRun run(progress, "Writing", conversion.SourceSize + conversion.Inserted());
        result = WriteConversionCopy(*Form.ChunkReader, conversion, "", options);
    }
    if (result.Outcome == TSpliceOutcome::Written)
        return true;
    if (result.Outcome == TSpliceOutcome::Cancelled)
        MsgBox("The conversion was cancelled. The file is as it was:\r\n" + file, caption,
               MB_ICONINFORMATION);
    else
        MsgBox("The conversion was not written:\r\n" + file + "\r\n\r\n" +
                   Sentence(SpliceFailureText(result)) + " The file is as it was.",
               caption, MB_ICONWARNING);
    // Cancelled and failed copies both leave the file as it was, so there is nothing to rescan.
    return false;
}
