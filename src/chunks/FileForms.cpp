#include "FileForms.h"

#include <sstream>

namespace {

constexpr char SECTION_FORMS[] = "Forms";

const char* ByteOrderWord(bool bigEndian) {
    return bigEndian ? "big-endian" : "little-endian";
}

const char* PaddingWord(bool oddPadding) {
    return oddPadding ? "padded" : "unpadded";
}

} // namespace

std::optional<TFileForm> FindFileForm(const TProfileSnapshot& definitions, std::string_view id) {
    if (id.size() != 4)
        return std::nullopt;
    std::istringstream words{std::string(definitions.Value(SECTION_FORMS, id))};
    std::string order, padding, extra;
    if (!(words >> order >> padding) || (words >> extra))
        return std::nullopt;
    TFileForm form{std::string(id)};
    if (order == ByteOrderWord(true))
        form.BigEndian = true;
    else if (order != ByteOrderWord(false))
        return std::nullopt;
    if (padding == PaddingWord(false))
        form.OddPadding = false;
    else if (padding != PaddingWord(true))
        return std::nullopt;
    return form;
}

std::string FileFormText(const TFileForm& form) {
    return form.ID + ": " + ByteOrderWord(form.BigEndian) + ", " + PaddingWord(form.OddPadding);
}
