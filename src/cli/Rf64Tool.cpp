#include "Rf64Tool.h"

#include "ChunkDocument.h"
#include "EditScan.h"
#include "KsFormat.h"
#include "KsText.h"
#include "NoticesTo.h"
#include "Rf64Conversion.h"
#include "ToolSupport.h"

#include <string>

namespace {

int WriteInPlace(const TChunkDocument& document, const TRf64Conversion& conversion, const std::string& form,
                 const std::string& shownName, std::ostream& out, std::ostream& err) {
    const TRf64WriteResult written = WriteConversionInPlace(*document.ChunkReader, conversion);
    const std::string putBack =
        written.Restored ? "put back" : "not all put back: the file may hold some of the new headers";
    switch (written.Outcome) {
    case TRf64WriteOutcome::Written:
        out << "written and read back as " << form << '\n';
        return 0;
    case TRf64WriteOutcome::WriteFailed:
        err << EDIT_MESSAGE_PREFIX << "cannot write " << shownName << Format(" at 0x%.8x (", {written.Offset})
            << TRiffChunkReader::RefusalReason(written.Result) << "); the old headers are " << putBack
            << '\n';
        return 1;
    case TRf64WriteOutcome::NotAsConverted:
        break;
    }
    err << EDIT_MESSAGE_PREFIX << shownName << " does not read back as " << form
        << " with its chunks where and as long as planned; the old headers are " << putBack << '\n';
    return 1;
}

int WriteCopy(const TChunkDocument& document, const TRf64Conversion& conversion, const TEditOptions& options,
              const std::string& form, const std::string& shownName, std::ostream& out, std::ostream& err) {
    const TSpliceResult result =
        WriteConversionCopy(*document.ChunkReader, conversion, options.OutputFileName, CopyProgress(err));
    const std::string shownCopy =
        options.OutputFileName.empty() ? shownName : Format("'%s'", {OneLine(options.OutputFileName)});
    if (result.Outcome != TSpliceOutcome::Written) {
        err << EDIT_MESSAGE_PREFIX << shownCopy << " was not written: " << SpliceFailureText(result) << '\n';
        return 1;
    }
    out << shownCopy << " written and read back as " << form << '\n';
    return 0;
}

} // namespace

int RunRf64Conversion(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    TNoticesTo notices(err);
    TChunkDocument document(options.DefinitionsDir);
    if (!ScanForChange(document, options.FileName, {{false, true, true}, false, true}, err))
        return 1;
    const TRf64Planning plan =
        options.ToRf64 ? PlanToRf64(*document.ChunkReader) : PlanToRiff(*document.ChunkReader);
    if (!plan.Conversion) {
        err << EDIT_MESSAGE_PREFIX << shownName << ": " << plan.Refusal << "; nothing written\n";
        return 1;
    }
    const TRf64Conversion& conversion = *plan.Conversion;
    out << Rf64ConversionText(conversion);
    if (options.DryRun) {
        out << "(dry run: nothing written)\n";
        return 0;
    }
    out << std::flush;
    const std::string form = options.ToRf64 ? "RF64" : "RIFF";
    return conversion.InPlace() && options.OutputFileName.empty()
               ? WriteInPlace(document, conversion, form, shownName, out, err)
               : WriteCopy(document, conversion, options, form, shownName, out, err);
}
