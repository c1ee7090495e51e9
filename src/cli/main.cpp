// chunkwell-dump: the chunk tree of a file as the main window shows it, or what is wrong with the file,
// as text or JSON; what is wrong with each of many files; or how a file differs from a good one.
#include "BatchCheck.h"
#include "CompareTool.h"
#include "DefinitionsNotice.h"
#include "DumpInput.h"
#include "DumpOptions.h"
#include "DumpWriter.h"
#include "ErrorReport.h"
#include "FindFormsTool.h"
#include "ProblemsWriter.h"
#include "ToolScan.h"
#include "ToolSupport.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <optional>

int main(int argc, char** argv) {
    const auto options = ParseDumpOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::cerr << DUMP_USAGE << '\n';
        return 2;
    }
    if (options->Help) {
        WriteDumpHelp(std::cout);
        return std::cout.flush() ? 0 : 1;
    }
    if (!options->CompareWith.empty())
        return RunCompare(*options, stdout, std::cerr);
    if (options->FindForms)
        return RunFindForms(*options, stdout, std::cerr);
    if (IsBatchCheck(*options))
        return RunBatchCheck(*options);
    TDumpInput input;
    if (!input.Open(options->FileName)) {
        std::cerr << "chunkwell-dump: " << input.Error() << '\n';
        return 1;
    }

    std::vector<TMessage> notices;
    SetMsgBoxHandler([&](const TMessage& message) {
        notices.push_back(message);
        if (!HoldsNotices(options->Format))
            std::cerr << message.Caption << ": " << WithPlainLineBreaks(message.Text) << '\n';
        return IDOK;
    });

    TChunkDocument document(options->DefinitionsDir);
    document.SetFileBytes(options->Bytes);
    document.SetReadableFields(options->ReadableFields);
    if (!IsReadable(document.DefinitionsDir() + "RiffDef.ini")) {
        // The window's warning before any file. A dump without chunk names still looks plausible, so
        // it reaches standard error also where the output holds the notices.
        MsgBox(DEFINITIONS_MISSING_TEXT, DEFINITIONS_MISSING_CAPTION, MB_ICONERROR);
        if (HoldsNotices(options->Format))
            std::cerr << DEFINITIONS_MISSING_CAPTION << ": " << WithPlainLineBreaks(DEFINITIONS_MISSING_TEXT)
                      << '\n';
    }
    const TDigitGrouping grouping = TDigitGrouping::User();
    try {
        ScanAsTheWindowDoes(document,
                            {{options->BigEndian, options->OddPadding, options->LenientSizes},
                             options->DetectByteOrder,
                             options->Fields},
                            input.ScanPath(), grouping);
    } catch (const std::exception& error) {
        std::cerr << "chunkwell-dump: scan failed: "
                  << OneLine(ScanFailureText(error, document.Chunks().size())) << '\n';
        return 1;
    }

    std::optional<TCheckReport> check;
    if (options->Check)
        check = CheckFile(*document.ChunkReader);

    TOutputSink out(stdout);
    switch (options->Format) {
    case TOutputFormat::Text:
        if (check)
            WriteProblemsText(out, *check);
        else
            WriteTreeText(out, document, grouping, input.ShownName());
        break;
    case TOutputFormat::Json:
        WriteJson(out, document, notices, check ? &*check : nullptr);
        break;
    }
    out.Flush();
    if (std::fflush(stdout) != 0)
        return 1;
    return check && !check->Problems.empty() ? PROBLEMS_FOUND : 0;
}
