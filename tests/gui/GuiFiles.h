// Files for the widget tests: definitions in a temporary directory and small chunk files.
#pragma once

#include "KsMsgBox.h"
#include "TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes RiffDef.ini (RIFF and LIST as containers) into Dir and returns Dir's path with a separator.
std::string WriteDefinitions(const TTempDir& dir);

// 144 bytes: RIFF (WAVE) holding "fmt " at offset 12 and "data" at offset 36.
std::vector<std::uint8_t> SmallWave();
// SmallWave and two bytes more, which no chunk covers: opening it shows a "Chunk Size Notice" and a
// "Temp Error".
std::vector<std::uint8_t> WaveWithTail();
// A file name that is not valid UTF-8: "n\xE9ant.wav", "néant.wav" in Latin-1.
inline constexpr char NOT_UTF8_NAME[] = "n\xE9"
                                        "ant.wav";

// Empties Messages, and from now on every message box adds its message there instead of showing, and
// answers OK.
void RecordMessages(std::vector<TMessage>& messages);
