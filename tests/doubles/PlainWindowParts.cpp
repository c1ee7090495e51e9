#include "PlainWindowParts.h"

TMenuState::TMenuState() {
    FEnabled.fill(true);
    SetChecked(TMenuItem::AnalyseChunkData1, true);
    SetChecked(TMenuItem::OddChunkPadding1, true);
}
