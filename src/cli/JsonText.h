// JSON string literals from arbitrary bytes.
#pragma once

#include <string>
#include <string_view>

// Appends Text as a quoted JSON string. Valid UTF-8 passes through; any other byte is taken as a
// Latin-1 character, so every byte a file holds comes out as valid JSON.
void AppendJsonString(std::string& out, std::string_view text);
