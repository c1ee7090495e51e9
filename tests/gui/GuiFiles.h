// Files for the widget tests: definitions in a temporary directory and small chunk files.
#pragma once

#include "TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes RiffDef.ini (RIFF and LIST as containers) into Dir and returns Dir's path with a separator.
std::string WriteDefinitions(const TTempDir& dir);

// 144 bytes: RIFF (WAVE) holding "fmt " at offset 12 and "data" at offset 36.
std::vector<std::uint8_t> SmallWave();
