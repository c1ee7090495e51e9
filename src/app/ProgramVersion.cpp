#include "ProgramVersion.h"

#include "KsFormat.h"

std::string ProgramVersionText() {
    const auto part = [](int shift) { return static_cast<std::int32_t>((PROGRAM_VERSION >> shift) & 0xFF); };
    return Format("%.2d.%.2d.%.2d", {part(16), part(8), part(0)});
}

std::string ProgramCaption() {
    return "Kestrune Chunkwell " + ProgramVersionText();
}
