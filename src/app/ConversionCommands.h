// Main / Convert to RF64... and Convert to RIFF... (Rf64Conversion.h) on the open file: the plan shown for
// the user to confirm, written in place when no byte moves, else by a copy through the safe save with the
// window's progress and Cancel, and the file rescanned after. The Problems panel offers the first for a
// size wrapped past 4 GiB.
#pragma once

#include "FormChunkwell.h"
#include "Rf64Conversion.h"

#include <cstdint>
#include <functional>

class TConversionCommands {
public:
    // RescanAt rescans the file on show and selects the node at an offset.
    TConversionCommands(TFormChunkwell& form, std::function<void(std::uint64_t)> rescanAt)
        : Form(form), FRescanAt(std::move(rescanAt)) {}

    void ConvertToRf64_Click() { Convert(TRf64Way::ToRf64); }
    void ConvertToRiff_Click() { Convert(TRf64Way::ToRiff); }

private:
    void Convert(TRf64Way way);
    // Writes the confirmed conversion; true when the file changed (it holds the conversion, or some of
    // its headers that could not be put back), so that it is read anew.
    bool Write(const TRf64Conversion& conversion, const char* caption);

    TFormChunkwell& Form;
    std::function<void(std::uint64_t)> FRescanAt;
};
