// The [Needs] entries of the definitions: what a line of needs says, and what a slip in one need costs.
#include "FormNeeds.h"

#include <gtest/gtest.h>

namespace {

// The needs in short: "[fmt ] min 16 before [data] | [data]".
std::string NeedsInShort(const std::vector<TFormNeed>& needs) {
    std::string text;
    for (const TFormNeed& need : needs) {
        if (!text.empty())
            text.append(" | ");
        text.append(NeedText(need));
        // A minimum of 0 and an empty Before mean that the need sets no such condition, so neither
        // is printed.
        if (need.MinimumSize > 0)
            text.append(" min ").append(std::to_string(need.MinimumSize));
        if (!need.Before.empty())
            text.append(" before ").append(BracketedId(need.Before));
    }
    return text;
}

struct TFormNeedsParseCase {
    const char* Value;
    const char* Expected;
};

TEST(FormNeeds, ParsesWhatALineOfNeedsSays) {
    // A comma separates needs, a bar the alternatives within one, and a slash a chunk from the one
    // inside it. IDs shorter than four characters are padded with spaces, so "fmt" and "fmt " read
    // alike. In "a/b|abc min 2" each part of the path is padded by itself, and the minimum follows
    // the whole need, not one alternative.
    const TFormNeedsParseCase cases[] = {
        {"fmt  min 16 before data, data", "[fmt ] min 16 before [data] | [data]"},
        {"fmt min 16 before data,data", "[fmt ] min 16 before [data] | [data]"},
        {"VP8 |VP8L|VP8X", "[VP8 ], [VP8L] or [VP8X]"},
        {"VP8|VP8L", "[VP8 ] or [VP8L]"},
        {"hdrl/avih, movi", "[hdrl]/[avih] | [movi]"},
        {"  INFO ,\tsdta, pdta", "[INFO] | [sdta] | [pdta]"},
        {"head before fmt , body min 4", "[head] before [fmt ] | [body] min 4"},
        {"a/b|abc min 2", "[a   ]/[b   ] or [abc ] min 2"},
        // A slip costs its own need alone.
        {"COMM min, SSND", "[SSND]"},
        {"COMM min 16x, SSND", "[SSND]"},
        {"COMM size 16, SSND", "[SSND]"},
        {"COMM before data before fmt, SSND", "[SSND]"},
        {"COMM|, SSND", "[SSND]"},
        {"/COMM, , SSND,", "[SSND]"},
        {"", ""},
    };
    for (const TFormNeedsParseCase& c : cases)
        EXPECT_EQ(NeedsInShort(ParseFormNeeds(c.Value)), c.Expected) << c.Value;
}

TEST(FormNeeds, AreFoundByFormTypeInTheNeedsSection) {
    // The key "AVI " keeps its trailing space, as the form type has four characters. WEBP stands
    // under [Chunks] to show that entries of other sections are not taken for needs.
    const TProfileSnapshot definitions =
        TProfileSnapshot::Parse("[Needs]\nWAVE=fmt , data\nAVI =hdrl/avih\n[Chunks]\nWEBP=VP8X\n");
    EXPECT_EQ(NeedsInShort(FindFormNeeds(definitions, "WAVE")), "[fmt ] | [data]");
    EXPECT_EQ(NeedsInShort(FindFormNeeds(definitions, "AVI ")), "[hdrl]/[avih]");
    EXPECT_TRUE(FindFormNeeds(definitions, "WEBP").empty());
    // Definitions without a [Needs] section yield no needs; there is no built-in list to fall back
    // on.
    EXPECT_TRUE(FindFormNeeds(TProfileSnapshot(), "WAVE").empty());
}

} // namespace
