// How the readable field kinds turn a field's bytes into text: numbers of any width, floats, dates,
// GUIDs, hundredths with their unit and named bits. The text is UTF-8, the label's value column.
#pragma once

#include "ChunkInfo.h"

#include <cstdint>
#include <string>
#include <string_view>

// Whether Kind is one of the readable kinds, which --strict shows as numbers.
[[nodiscard]] bool IsReadableKind(std::uint8_t kind);
// Whether a line of Kind says where fields repeat rather than being a field itself.
[[nodiscard]] bool IsRepeatKind(std::uint8_t kind);
// Whether a field of Kind is a text, whose value is its characters.
[[nodiscard]] bool IsTextKind(std::uint8_t kind);
// Whether a readable field of Kind and Width shows bytes read from the file when it is shown (texts,
// GUIDs, extended floats, numbers wider than four bytes) rather than the value in its record.
[[nodiscard]] bool ShowsFileBytes(std::uint8_t kind, std::uint8_t width);
// Whether a field of Kind takes its width from the file rather than from its layout line.
[[nodiscard]] bool HasFileWidth(std::uint8_t kind);

// The value of a numeric readable field as text: Raw is its Width bytes as an unsigned number, read in
// the file's byte order. Parameter is the unit of hundredths and the bit names of a bit set (blank
// separated from bit 0 up, "-" for a bit without a name).
void AppendNumberValue(std::string& out, std::uint8_t kind, std::uint64_t raw, unsigned width,
                       std::string_view parameter);
// The 80-bit extended float in the ten Bytes in file order (most significant first when BigEndian).
void AppendExtendedValue(std::string& out, const std::uint8_t* bytes, bool bigEndian);
// The GUID in the sixteen Bytes, its first three groups in the file's byte order, as
// 00000001-0000-0010-8000-00AA00389B71.
void AppendGuidValue(std::string& out, const std::uint8_t* bytes, bool bigEndian);
