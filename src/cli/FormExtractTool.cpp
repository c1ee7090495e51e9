/*
 * Copies the form at the given offset with CopyFormBeside, then gives that copy to RunMendSizes as
 * its input, which writes the mended result under the requested name.
 */
#include "FormExtractTool.h"

#include "ChunkDocument.h"
#include "EditScan.h"
#include "FormExtraction.h"
#include "KsFormat.h"
#include "MendTool.h"
#include "ToolSupport.h"

#include <string>

int RunExtractForm(const TEditOptions& options, std::ostream& out, std::ostream& err) {
    const std::string shownName = Format("'%s'", {OneLine(options.FileName)});
    TChunkDocument document(options.DefinitionsDir);
    document.ChunkReader->RefreshDefinitions();
    const TFormCopy copy = CopyFormBeside(options.FileName, options.Offset,
                                          *document.ChunkReader->Definitions(), options.ActionFileName);
    if (!copy.Bytes) {
        err << EDIT_MESSAGE_PREFIX
            << FormCopyRefusalText(copy, shownName, Format("'%s'", {OneLine(options.ActionFileName)}))
            << (copy.Refusal == TFormCopyRefusal::Unreadable ? "\n" : ": nothing written\n");
        return 1;
    }
    // Setting OutputFileName makes RunMendSizes write a file even when no size needs mending.
    // Options not overridden here, DryRun among them, pass through as given.
    TEditOptions mend = options;
    mend.MendSizes = true;
    mend.Action = TStructureAction::None;
    mend.FileName = copy.Path();
    mend.OutputFileName = options.ActionFileName;
    return RunMendSizes(mend, out, err);
}
