// JSON string literals from arbitrary bytes.
#pragma once

#include <string>
#include <string_view>

// Appends Text as a quoted JSON string. Valid UTF-8 passes through; any other byte (of a file name, or a
// file's byte that --strict passes as it is) is taken as its Latin-1 character, so the result is always
// valid JSON.
void AppendJsonString(std::string& out, std::string_view text);
