// The application's report of an error that no command caught: the command ends, a message box shows
// the error, and the program goes on.
#pragma once

#include <exception>
#include <string>

// The message with a full stop added when its last character sorts after the full stop.
[[nodiscard]] std::string ErrorReportText(std::string message);
// Shows the report with the application's title as caption and the error icon.
void ReportUncaughtError(const std::exception& error, const std::string& applicationTitle);
