#include "EditScan.h"

#include "ErrorReport.h"
#include "KsFile.h"
#include "KsFormat.h"
#include "ToolSupport.h"

#include <exception>

bool ScanForChange(TChunkDocument& document, const std::string& fileName, const TToolScan& scan,
                   std::ostream& err) {
    if (!IsReadable(fileName)) {
        err << EDIT_MESSAGE_PREFIX << "cannot open " << Format("'%s'", {OneLine(fileName)})
            << " for reading\n";
        return false;
    }
    try {
        ScanAsTheWindowDoes(document, scan, fileName, TDigitGrouping::User());
    } catch (const std::exception& error) {
        err << EDIT_MESSAGE_PREFIX
            << "scan failed: " << OneLine(ScanFailureText(error, document.Chunks().size())) << '\n';
        return false;
    }
    return true;
}
