#include "FileForms.h"

#include <sstream>

namespace {

constexpr char SECTION_FORMS[] = "Forms";

// The [Forms] section of data/RiffDef.ini, for definitions that have none: without it an older
// installation's file would detect nothing, and the mend tool would refuse every file.
constexpr char BUILT_IN_FORMS[] = "[Forms]\n"
                                  "RIFF=little-endian padded\n"
                                  "RF64=little-endian padded\n"
                                  "BW64=little-endian padded\n"
                                  "RIFX=big-endian padded\n"
                                  "FORM=big-endian padded\n"
                                  "CAT =big-endian padded\n"
                                  "LIST=big-endian padded\n"
                                  "MThd=big-endian unpadded\n";

const TProfileSnapshot& FormsOf(const TProfileSnapshot& definitions) {
    static const TProfileSnapshot builtIn = TProfileSnapshot::Parse(BUILT_IN_FORMS);
    return definitions.HasSection(SECTION_FORMS) ? definitions : builtIn;
}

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
    std::istringstream words{std::string(FormsOf(definitions).Value(SECTION_FORMS, id))};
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

std::vector<std::string> FileFormIds(const TProfileSnapshot& definitions) {
    std::vector<std::string> ids;
    for (std::string id : FormsOf(definitions).Keys(SECTION_FORMS)) {
        if (id.size() < 4)
            id.resize(4, ' ');
        if (FindFileForm(definitions, id))
            ids.push_back(std::move(id));
    }
    return ids;
}

std::string FileFormText(const TFileForm& form) {
    return form.ID + ": " + ByteOrderWord(form.BigEndian) + ", " + PaddingWord(form.OddPadding);
}
