// The question Insert Chunk... asks before it plans: where the new chunk goes beside the one selected,
// and what it is. The Qt window asks it in a dialog; tests answer it themselves.
#pragma once

#include "StructureEdits.h"

#include <cstdint>
#include <optional>
#include <string>

struct TInsertChoice {
    TInsertPlace Place = TInsertPlace::After;
    // True: the chunk comes from a file that holds it with its header (the Open dialog asks which);
    // false: a new chunk of ID and Size, its data zero bytes.
    bool FromFile = false;
    std::string ID;         // 1 to 4 printable ASCII characters; short ones are filled with blanks
    std::uint32_t Size = 0; // bytes of data
};

class IInsertChunkDialog {
public:
    virtual ~IInsertChunkDialog() = default;
    // Asks where and what to insert beside Chunk (as "[LIST] at 0x0000000C"); Into is offered only where
    // IntoAllowed (a container). Nothing when cancelled.
    virtual std::optional<TInsertChoice> Ask(const std::string& chunk, bool intoAllowed) = 0;
};
