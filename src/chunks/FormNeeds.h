// What a form needs for the programs made for it to read it, from the [Needs] section of the definitions
// file, keyed by form type: "WAVE=fmt  min 16 before data, data", "WEBP=VP8 |VP8L|VP8X",
// "AVI =hdrl/avih, movi".
//
// A value lists needs, separated by ','. A need names what meets it: an ID (a child of the form with
// that ID, or a list of that type), a path of IDs separated by '/' (each a child of the one before), or
// choices of those separated by '|', any one of which meets it. After that, "min N": the chunk that
// meets it holds at least N data bytes; "before ID": it comes before the first child of the form that ID
// names. An ID is four characters; one that ends its need or stands before a '|' or '/' may leave out
// its trailing blanks ("VP8|VP8L" names "VP8 ").
#pragma once

#include "KsProfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TFormNeed {
    std::vector<std::vector<std::string>> Choices; // each a path of IDs, from a child of the form down
    std::uint64_t MinimumSize = 0;
    std::string Before; // an ID; empty for none
};

// The needs a value of [Needs] lists, in its order; a need that does not follow the rules above is left
// out, so that a slip in one line costs that need alone.
[[nodiscard]] std::vector<TFormNeed> ParseFormNeeds(std::string_view value);
// The needs of a form of type FormType, as the definitions' [Needs] section lists them; none when it
// lists none.
[[nodiscard]] std::vector<TFormNeed> FindFormNeeds(const TProfileSnapshot& definitions,
                                                   std::string_view formType);
// What meets the need, as a problem's text names it: "[fmt ]", "[hdrl]/[avih]", "[VP8 ], [VP8L] or
// [VP8X]".
[[nodiscard]] std::string NeedText(const TFormNeed& need);
// An ID as those texts show it: "[data]".
[[nodiscard]] std::string BracketedId(std::string_view id);
