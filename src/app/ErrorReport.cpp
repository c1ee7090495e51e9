#include "ErrorReport.h"

#include "KsMsgBox.h"

std::string ErrorReportText(std::string message) {
    // Bytes compare unsigned, so letters of any code page get the full stop too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

void ReportUncaughtError(const std::exception& error, const std::string& applicationTitle) {
    MsgBox(ErrorReportText(error.what()), applicationTitle, MB_ICONERROR);
}
