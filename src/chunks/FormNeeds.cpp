/*
 * Splits a profile value into needs and puts parsed needs back into words for messages.
 * ParseFormNeeds cuts the value at its commas and hands each piece to a new TNeedParser, which
 * eats its text from the front: first the choices with their paths, then the words after them. A
 * piece that breaks the grammar comes back as nullopt and is dropped, while the pieces around it
 * are still read.
 */
#include "FormNeeds.h"

#include <charconv>
#include <optional>

namespace {

constexpr char SECTION_NEEDS[] = "Needs";
constexpr std::size_t NEED_ID_LENGTH = 4;

bool IsNeedBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads one need, moving along its text.
class TNeedParser {
public:
    explicit TNeedParser(std::string_view text) : FText(text) {}

    std::optional<TFormNeed> Parse() {
        TFormNeed need;
        SkipBlanks();
        // The inner loop gathers one path and the outer one the choices, so '/' binds tighter than
        // '|': "hdrl/avih|movi" gives the path hdrl, avih and the path movi.
        do {
            std::vector<std::string> path;
            do {
                std::string id = ReadId();
                // Met by a blank need, or by a separator with no ID on one side, as in "avih|".
                if (id.empty())
                    return std::nullopt;
                path.push_back(std::move(id));
            } while (Take('/'));
            need.Choices.push_back(std::move(path));
        } while (Take('|'));
        for (SkipBlanks(); !FText.empty(); SkipBlanks()) {
            const std::string_view word = ReadWord();
            SkipBlanks();
            if (word == "min" && ReadNumber(need.MinimumSize))
                continue;
            // A second "before" fails the whole need, while a second "min" replaces the first.
            if (word == "before" && need.Before.empty()) {
                need.Before = ReadId();
                if (!need.Before.empty())
                    continue;
            }
            return std::nullopt;
        }
        return need;
    }

private:
    void SkipBlanks() {
        while (!FText.empty() && IsNeedBlank(FText.front()))
            FText.remove_prefix(1);
    }

    bool Take(char c) {
        if (FText.empty() || FText.front() != c)
            return false;
        FText.remove_prefix(1);
        return true;
    }

    // Up to four characters, ended early by a '|', a '/' or the end of the need, then blanks to four.
    std::string ReadId() {
        std::size_t length = 0;
        // Blanks do not end an ID, since they may be part of it: "fmt  min 16" gives "fmt " and
        // leaves " min 16".
        while (length < NEED_ID_LENGTH && length < FText.size() && FText[length] != '|' &&
               FText[length] != '/')
            ++length;
        std::string id(FText.substr(0, length));
        FText.remove_prefix(length);
        if (!id.empty())
            id.resize(NEED_ID_LENGTH, ' ');
        return id;
    }

    std::string_view ReadWord() {
        std::size_t length = 0;
        while (length < FText.size() && !IsNeedBlank(FText[length]))
            ++length;
        const std::string_view word = FText.substr(0, length);
        FText.remove_prefix(length);
        return word;
    }

    bool ReadNumber(std::uint64_t& number) {
        const std::string_view word = ReadWord();
        // The whole word must be a number that fits 64 bits: "16k" stops short of the end and
        // fails.
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        return !word.empty() && error == std::errc() && end == word.data() + word.size();
    }

    std::string_view FText;
};

} // namespace

std::vector<TFormNeed> ParseFormNeeds(std::string_view value) {
    std::vector<TFormNeed> needs;
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        if (std::optional<TFormNeed> need = TNeedParser(value.substr(0, comma)).Parse())
            needs.push_back(std::move(*need));
        // With no comma left the rest goes by its size, as npos + 1 wraps to 0 and the loop would
        // never end.
        value.remove_prefix(comma == std::string_view::npos ? value.size() : comma + 1);
    }
    return needs;
}

std::vector<TFormNeed> FindFormNeeds(const TProfileSnapshot& definitions, std::string_view formType) {
    return ParseFormNeeds(definitions.Value(SECTION_NEEDS, formType));
}

std::string BracketedId(std::string_view id) {
    std::string text = "[";
    text.append(id).append("]");
    return text;
}

std::string NeedText(const TFormNeed& need) {
    std::string text;
    for (std::size_t choice = 0; choice < need.Choices.size(); ++choice) {
        if (choice > 0)
            text.append(choice + 1 == need.Choices.size() ? " or " : ", ");
        const std::vector<std::string>& path = need.Choices[choice];
        for (std::size_t step = 0; step < path.size(); ++step) {
            if (step > 0)
                text.push_back('/');
            text.append(BracketedId(path[step]));
        }
    }
    return text;
}
