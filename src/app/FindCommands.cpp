/*
 * Moves the tree's selection to a text match or to the node at a typed offset. Each search ends in
 * Step, which takes the ascending match list and finds the selected node's neighbour in it by
 * binary search. The list is tied to the tree's generation, so after a change of the tree it is
 * built again before its indices are used. GoToOffset uses none of this search state and shares
 * only the selection with it.
 */
#include "FindCommands.h"

#include "ChunkSearch.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "KsNumbers.h"
#include "OffsetLookup.h"

#include <algorithm>

TFindCommands::TFindCommands(TFormChunkwell& form, TTreeStore& tree, IOffsetDialog& offsetDialog)
    : Form(form), Chunk_Tree(tree), OffsetDialog(offsetDialog) {}

TFindStatus TFindCommands::FindTextChanged(const std::string& text) {
    FText = text;
    FMatches = FindMatchingNodes(Form, Chunk_Tree, FText);
    FMatchedGeneration = Chunk_Tree.Generation();
    return Step(TStep::AtOrAfter);
}

TFindStatus TFindCommands::FindNext() {
    return Step(TStep::After);
}

TFindStatus TFindCommands::FindPrevious() {
    return Step(TStep::Before);
}

const std::vector<std::uint32_t>& TFindCommands::Matches() {
    if (FMatchedGeneration != Chunk_Tree.Generation()) {
        FMatches = FindMatchingNodes(Form, Chunk_Tree, FText);
        FMatchedGeneration = Chunk_Tree.Generation();
    }
    return FMatches;
}

TFindStatus TFindCommands::Step(TStep step) {
    if (FText.empty())
        return {};
    const std::vector<std::uint32_t>& matches = Matches();
    if (matches.empty())
        return {NO_MATCH_TEXT, true};
    const TNodeId selected = Chunk_Tree.Selected();
    const bool fromSelected = selected != NO_NODE;
    const std::uint32_t from = fromSelected ? Chunk_Tree.AbsoluteIndex(selected) : 0;
    // With matches 2, 5 and 9 and node 5 selected, AtOrAfter stays on 5, After picks 9 and Before
    // picks 2. With nothing selected, After keeps the first match.
    auto match = matches.begin();
    if (step == TStep::AtOrAfter)
        match = std::lower_bound(matches.begin(), matches.end(), from);
    else if (step == TStep::After && fromSelected)
        match = std::upper_bound(matches.begin(), matches.end(), from);
    else if (step == TStep::Before) {
        match = fromSelected ? std::lower_bound(matches.begin(), matches.end(), from) : matches.end();
        // The bound is the first match not before the selection, so the wanted one stands just
        // ahead of it; from the front the step wraps to the last match.
        match = match == matches.begin() ? matches.end() - 1 : match - 1;
    }
    // A forward step past the last match wraps to the first.
    if (match == matches.end())
        match = matches.begin();
    Chunk_Tree.SelectShowing(Chunk_Tree.GetNodeFromIndex(*match));
    return {std::to_string(match - matches.begin() + 1) + " of " + std::to_string(matches.size()), false};
}

std::optional<std::uint64_t> TFindCommands::GoToOffset() {
    if (Chunk_Tree.ItemsCount() == 0)
        return std::nullopt;
    // The text of a refused try comes back to be mended; otherwise the offset of the node on show.
    const std::optional<std::string> text =
        OffsetDialog.AskOffset(FRefusedText ? *FRefusedText : SelectedOffsetText());
    // Cleared before the answer is checked, so cancelling forgets the refused text, while a
    // refusal below stores the new one.
    FRefusedText.reset();
    if (!text)
        return std::nullopt;
    const std::optional<std::uint64_t> offset = ParseOffset(*text);
    if (!offset) {
        FRefusedText = *text;
        MsgBox("\"" + *text +
                   "\" is not an offset.\r\n\r\n"
                   "Type a decimal number, or a hexadecimal one after $, x or 0x.",
               GO_TO_OFFSET_CAPTION, MB_ICONERROR);
        return std::nullopt;
    }
    const std::optional<std::uint32_t> index = Form.Offsets().DeepestNodeAt(*offset);
    if (!index) {
        FRefusedText = *text;
        MsgBox(Format("Offset %u (0x%.8x) lies past the end of the file, which holds %u bytes.",
                      {*offset, *offset, Form.ChunkReader->ScannedSize()}),
               GO_TO_OFFSET_CAPTION, MB_ICONWARNING);
        return std::nullopt;
    }
    Chunk_Tree.SelectShowing(Chunk_Tree.GetNodeFromIndex(*index));
    return offset;
}

std::string TFindCommands::SelectedOffsetText() const {
    // The root, or no selection, gives an empty proposal; offset 4096 is proposed as 0x00001000.
    const std::optional<std::uint64_t> offset = Form.SelectedOffset();
    return offset ? Format("%s%.8x", {"0x", *offset}) : std::string();
}
