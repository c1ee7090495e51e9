// A strict JSON reader that only says whether a text is one valid JSON value in valid UTF-8: the dump
// promises that whatever bytes a file holds, its JSON output parses.
#pragma once

#include <string>
#include <string_view>

// Empty when Text is valid; else what is wrong and where.
[[nodiscard]] std::string JsonError(std::string_view text);
