// chunkwell-edit: one chunk header or field value of a file changed in place, by the editor's rules, or
// the sizes of a file cut short or streamed mended.
#include "EditOptions.h"
#include "EditTool.h"
#include "FormExtractTool.h"
#include "IndexTool.h"
#include "KsInterruptedWrites.h"
#include "MendTool.h"
#include "RebuildTool.h"
#include "Rf64Tool.h"
#include "StructureTool.h"
#include "TextTool.h"
#include "ToolSupport.h"

#include <csignal>
#include <iostream>

int main(int argc, char** argv) {
    TEditOptions options;
    if (const auto error = ParseEditOptions(std::vector<std::string>(argv + 1, argv + argc), options)) {
        std::cerr << "chunkwell-edit: " << OneLine(*error) << '\n' << EDIT_USAGE << '\n';
        return 2;
    }
    if (options.Help) {
        WriteEditHelp(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    // A file-size limit then fails the write with EFBIG, which is reported and cleaned up, instead of
    // killing the tool with a temporary file left beside FILE.
    std::signal(SIGXFSZ, SIG_IGN);
    // A new version written under a temporary name (where the folder offers no unnamed files) is removed
    // when the tool is interrupted or terminated.
    RemoveTemporaryOnSignals();
    const int status =
        options.RebuildIndex                                ? RunRebuildIndex(options, std::cout, std::cerr)
        : options.ToRf64 || options.ToRiff                  ? RunRf64Conversion(options, std::cout, std::cerr)
        : options.RebuildAs || !options.RebuildFrom.empty() ? RunRebuild(options, std::cout, std::cerr)
        : options.MendSizes                                 ? RunMendSizes(options, std::cout, std::cerr)
        : options.Action == TStructureAction::ExtractForm   ? RunExtractForm(options, std::cout, std::cerr)
        : options.Action != TStructureAction::None          ? RunStructureEdit(options, std::cout, std::cerr)
        : options.Settings.Text                             ? RunTextEdit(options, std::cout, std::cerr)
                                                            : RunEdit(options, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : 1;
}
