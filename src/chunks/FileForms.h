// The byte order and padding a file's first four bytes call for, from the [Forms] section of the
// definitions file: "RIFF=little-endian padded", "FORM=big-endian padded", "MThd=big-endian unpadded".
#pragma once

#include "KsProfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TFileForm {
    std::string ID; // the four bytes that chose it, as text
    bool BigEndian = false;
    bool OddPadding = true;
};

// Nothing when the ID is not listed, or its entry is not two of the words above. Definitions without a
// [Forms] section (kept from an installation older than the section) list the forms data/RiffDef.ini
// ships with; a [Forms] section, even an empty one, lists only its own.
[[nodiscard]] std::optional<TFileForm> FindFileForm(const TProfileSnapshot& definitions, std::string_view id);
// The IDs of the forms FindFileForm finds, four characters each (an ID the file writes with its blanks
// dropped, "CAT", gets them back), in the order of the definitions.
[[nodiscard]] std::vector<std::string> FileFormIds(const TProfileSnapshot& definitions);
// "RIFF: little-endian, padded"
[[nodiscard]] std::string FileFormText(const TFileForm& form);
