/*
 * Words errors for the user and shows the ones nothing else caught. The text functions take their
 * strings by value and return the altered copy; only ReportUncaughtError opens a message box.
 */
#include "ErrorReport.h"

#include "KsFormat.h"
#include "KsMsgBox.h"

#include <new>

std::string ErrorReportText(std::string message) {
    // Bytes compare unsigned, so letters of any code page get the full stop too.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message += '.';
    return message;
}

std::string Sentence(std::string reason) {
    if (reason.empty())
        return reason;
    // Only ASCII letters are raised; any other first character stays.
    if (reason[0] >= 'a' && reason[0] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'a' + 'A');
    if (reason.back() != '.')
        reason += '.';
    return reason;
}

std::string ScanFailureText(const std::exception& error, std::size_t chunksListed) {
    // The pointer form of the cast yields null for other errors instead of throwing.
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return Format("not enough memory to list more than %u chunks", {std::uint64_t{chunksListed}});
    return error.what();
}

void ReportUncaughtError(const std::exception& error, const std::string& applicationTitle) {
    MsgBox(ErrorReportText(error.what()), applicationTitle, MB_ICONERROR);
}
