// Small pieces that both command-line tools use for their messages, which are read one line each.
#pragma once

#include <string>

// Text with every line break turned into a blank: a file name cannot break a message line.
[[nodiscard]] std::string OneLine(std::string text);
// Text with its "\r\n" line breaks (the message boxes' kind) as plain "\n".
[[nodiscard]] std::string WithPlainLineBreaks(const std::string& text);
// True when Path names an existing regular file that can be opened for reading.
[[nodiscard]] bool IsReadable(const std::string& path);
