// Find (the bar above the tree), Find Next, Find Previous and Go to Offset: moving the selection to a
// node by what its label names or by a file offset, the node's branch expanded so that it shows.
#pragma once

#include "FormChunkwell.h"
#include "TreeStore.h"
#include "WindowServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

inline constexpr char GO_TO_OFFSET_CAPTION[] = "Go to Offset";
inline constexpr char NO_MATCH_TEXT[] = "No match";

// What the Find bar shows after a search: "n of m" for the selected match, "No match", or nothing for
// an empty text.
struct TFindStatus {
    std::string Text;
    bool NoMatch = false;
    bool operator==(const TFindStatus&) const = default;
};

class TFindCommands {
public:
    TFindCommands(TFormChunkwell& form, TTreeStore& tree, IOffsetDialog& offsetDialog);

    // The Find text changed: its matches are counted anew and the first at or after the selected node is
    // selected, so the selection stays on a node that still matches as the text grows. An empty text
    // searches nothing; no match leaves the selection where it is.
    TFindStatus FindTextChanged(const std::string& text);
    // The next or the previous match in tree order from the selected node, wrapping at the tree's ends.
    TFindStatus FindNext();
    TFindStatus FindPrevious();
    [[nodiscard]] const std::string& FindText() const { return FText; }

    // Asks for an offset and selects the deepest chunk or field that contains it (the root in a gap
    // between top-level chunks). A text that is no offset, or one past the end of the file, is refused
    // with a message and the selection stays. The offset gone to, if any.
    std::optional<std::uint64_t> GoToOffset();

private:
    enum class TStep { AtOrAfter, After, Before };
    TFindStatus Step(TStep step);
    // The matches of the text, found again when the tree has changed since.
    const std::vector<std::uint32_t>& Matches();

    TFormChunkwell& Form;
    TTreeStore& Chunk_Tree;
    IOffsetDialog& OffsetDialog;
    std::string FText;
    std::vector<std::uint32_t> FMatches; // absolute indices, ascending
    std::uint64_t FMatchedGeneration = 0;
    // The offset of the selected chunk or field as Go to Offset offers it; empty for the root.
    [[nodiscard]] std::string SelectedOffsetText() const;
    // The text of a try that was refused, offered again the next time.
    std::optional<std::string> FRefusedText;
};
