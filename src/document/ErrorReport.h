// The application's report of an error that no command caught: the command ends, a message box shows
// the error, and the program goes on; and the wording of reasons in messages.
#pragma once

#include <cstddef>
#include <exception>
#include <string>

// The message with a full stop added when its last character sorts after the full stop.
[[nodiscard]] std::string ErrorReportText(std::string message);
// A reason as a sentence of its own: a capital first letter and a full stop.
[[nodiscard]] std::string Sentence(std::string reason);
// What a scan that failed with Error says: running out of memory in words, with the chunks listed by then
// ("not enough memory to list more than 1000000 chunks"); any other error as its own text.
[[nodiscard]] std::string ScanFailureText(const std::exception& error, std::size_t chunksListed);
// Shows the report with the application's title as caption and the error icon.
void ReportUncaughtError(const std::exception& error, const std::string& applicationTitle);
