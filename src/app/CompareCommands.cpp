/*
 * Compares the open file with a good one and keeps their two trees in step. CompareWith loads the
 * good file into FGood and Refresh makes the rows of FComparison; from then on a node finds its
 * counterpart through its chunk, that chunk's row and the other side's chunk. Expanding or
 * selecting in one tree is repeated in the other, with FFollowing set meanwhile so that the change
 * is not mirrored back. FRow remembers where the next step to a difference starts. Once either
 * tree's generation changes, the rows count for nothing until Compare runs again.
 */
#include "CompareCommands.h"

#include "CommandTable.h"
#include "HexSource.h"
#include "KsFlagGuard.h"
#include "KsFormat.h"
#include "KsMsgBox.h"
#include "NodeRef.h"

#include <filesystem>

namespace {

TCompareSide OtherSide(TCompareSide side) {
    return side == TCompareSide::File ? TCompareSide::Good : TCompareSide::File;
}

// Expands every node above Node and Node itself, so that its children show.
void ExpandShowing(TTreeStore& tree, TNodeId node) {
    tree.ExpandAbove(node);
    if (!tree.Expanded(node) && tree.Count(node) > 0)
        tree.Expand(node, false);
}

std::string DifferencesText(std::size_t count) {
    if (count == 0)
        return "No differences";
    return Format("%u difference%s", {std::uint64_t{count}, count == 1 ? "" : "s"});
}

} // namespace

TCompareCommands::TCompareCommands(TFormChunkwell& form, TTreeStore& tree, IMenu& menu, IStatusBar& status,
                                   TTreeStore& goodTree, ICompareView& view)
    : FForm(form), FTree(tree), FMenu(menu), FStatus(status), FGoodTree(goodTree), FView(view),
      FGood(goodTree, menu, form.DefinitionsDir()) {
    ShowMenuState();
}

bool TCompareCommands::FileToCompare() const {
    if (!FForm.CurrentFileName.empty())
        return true;
    MsgBox("Open the file to compare first (Main / Open File...); then compare it with a good one.",
           COMPARE_CAPTION, MB_ICONINFORMATION);
    return false;
}

// The earlier comparison is closed before the new file is opened, because FGood serves for both.
// If the new file cannot be read, the earlier comparison is therefore gone as well.
bool TCompareCommands::CompareWith(const std::string& path) {
    if (!FileToCompare())
        return false;
    CloseComparison_Click();
    if (!FGood.Open(path, FForm.Progress())) {
        FGood.Close();
        MsgBox("No chunk could be read from this file, so there is nothing to compare:\r\n\"" + path + "\"",
               COMPARE_CAPTION, MB_ICONWARNING);
        return false;
    }
    Refresh();
    return true;
}

// Does nothing without a comparison, so CompareWith can call it each time. The state is cleared
// before ShowMenuState, which reads Comparing(), and the path panel gets back the file name that
// ShowCount had replaced.
void TCompareCommands::CloseComparison_Click() {
    if (!Comparing())
        return;
    FComparison.reset();
    FRow.reset();
    FGood.Close();
    FView.HideComparison();
    FStatus.SetPanelText(PANEL_PATH, FForm.CurrentFileName);
    ShowMenuState();
    FView.MarksChanged();
}

void TCompareCommands::FileChanged() {
    if (Comparing())
        Refresh();
}

void TCompareCommands::Refresh() {
    // A change of structure saved under another name leaves another file open.
    FView.ShowComparison(FForm.CurrentFileName, FGood.Form().CurrentFileName);
    Compare();
    // This and the selection after it find counterparts through the rows, so Compare has to come
    // first.
    FollowExpansion();
    Selected(TCompareSide::File, FTree.Selected());
}

// The generations noted here are what Comparison() checks later. FRow is dropped because its
// number belonged to the old rows, and ShowCount reads FComparison without a test, so it has to
// come after the assignment.
void TCompareCommands::Compare() {
    FComparison = CompareDocuments(FGood.Form().Document(), FForm.Document());
    FFileGeneration = FTree.Generation();
    FGoodGeneration = FGoodTree.Generation();
    FRow.reset();
    ShowCount();
    ShowMenuState();
    FView.MarksChanged();
}

// The rows hold chunk indices, which fit only the documents they were made from; with either tree
// at another generation the callers get null and find no counterparts.
const TComparison* TCompareCommands::Comparison() const {
    const bool current =
        FComparison && FTree.Generation() == FFileGeneration && FGoodTree.Generation() == FGoodGeneration;
    return current ? &*FComparison : nullptr;
}

void TCompareCommands::ShowCount() {
    const std::string good = std::filesystem::path(FGood.Form().CurrentFileName).filename().string();
    FStatus.SetPanelText(PANEL_PATH, DifferencesText(FComparison->Differences.size()) + " from " + good +
                                         " - " + FForm.CurrentFileName);
}

void TCompareCommands::ShowMenuState() {
    EnableItems(FMenu, TEnabledWhen::Comparing, Comparing());
}

const TFormChunkwell& TCompareCommands::FormOf(TCompareSide side) const {
    return side == TCompareSide::File ? FForm : FGood.Form();
}

TTreeStore& TCompareCommands::TreeOf(TCompareSide side) const {
    return side == TCompareSide::File ? FTree : FGoodTree;
}

// A field stands for the chunk it hangs under, so the lookup goes up to its parent. The root gives
// nothing, nor does an index past the document's chunks.
std::optional<std::size_t> TCompareCommands::ChunkOf(TCompareSide side, TNodeId node) const {
    const TTreeStore& tree = TreeOf(side);
    if (node == NO_NODE || !tree.Holds(node))
        return std::nullopt;
    TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
    if (ref.Kind == TNodeKind::Field && tree.Parent(node) != NO_NODE)
        ref = TNodeRef::OfTag(tree.Data(tree.Parent(node)));
    if (ref.Kind != TNodeKind::Chunk || ref.Index >= FormOf(side).Document().Chunks().size())
        return std::nullopt;
    return ref.Index;
}

// A row number past the end counts as no row, so callers may index Rows with the result.
std::optional<std::size_t> TCompareCommands::RowOf(TCompareSide side, std::size_t chunk) const {
    const TComparison* comparison = Comparison();
    if (!comparison)
        return std::nullopt;
    const std::vector<std::size_t>& rows =
        side == TCompareSide::File ? comparison->FileRow : comparison->GoodRow;
    if (chunk >= rows.size() || rows[chunk] >= comparison->Rows.size())
        return std::nullopt;
    return rows[chunk];
}

std::optional<std::size_t> TCompareCommands::OtherChunk(TCompareSide side, std::size_t chunk) const {
    const std::optional<std::size_t> row = RowOf(side, chunk);
    if (!row)
        return std::nullopt;
    const TCompareRow& compared = Comparison()->Rows[*row];
    return side == TCompareSide::File ? compared.Good : compared.File;
}

// Fields are paired by their place in the chunk, not by name. With own fields from 10 and theirs
// from 40, field 12 has place 2 and is paired with 42; if the other chunk has only two fields, it
// has no partner.
std::optional<std::size_t> TCompareCommands::MatchedField(TCompareSide side, std::size_t chunk,
                                                          std::size_t field) const {
    const std::optional<std::size_t> other = OtherChunk(side, chunk);
    const TFieldSpan own = FormOf(side).Document().FieldsOf(chunk);
    if (!other || field < own.First || field >= own.First + own.Count)
        return std::nullopt;
    const TFieldSpan theirs = FormOf(OtherSide(side)).Document().FieldsOf(*other);
    const std::size_t place = field - own.First;
    if (place >= theirs.Count)
        return std::nullopt;
    return theirs.First + place;
}

// The root is paired with the other tree's first top-level node, a chunk through its row, a field
// through its chunk and then its place. NO_NODE means that there is no counterpart or that the
// rows are out of date.
TNodeId TCompareCommands::MatchedNode(TCompareSide side, TNodeId node) const {
    const TTreeStore& tree = TreeOf(side);
    const TTreeStore& otherTree = TreeOf(OtherSide(side));
    if (!Comparison() || node == NO_NODE || !tree.Holds(node))
        return NO_NODE;
    const TNodeRef ref = TNodeRef::OfTag(tree.Data(node));
    if (ref.Kind == TNodeKind::Root)
        return otherTree.TopLevelCount() > 0 ? otherTree.Child(NO_NODE, 0) : NO_NODE;
    const std::optional<std::size_t> chunk = ChunkOf(side, node);
    const std::optional<std::size_t> other = chunk ? OtherChunk(side, *chunk) : std::nullopt;
    if (!other)
        return NO_NODE;
    const TNodeId otherNode = FormOf(OtherSide(side)).ChunkNode(*other);
    if (ref.Kind == TNodeKind::Chunk || otherNode == NO_NODE)
        return otherNode;
    const std::optional<std::size_t> field = MatchedField(side, *chunk, ref.Index);
    if (!field)
        return NO_NODE;
    // A chunk's fields are its first children, unless they were decoded again after its sub-chunks.
    const std::int32_t tag = TNodeRef::FieldTag(*field);
    const std::uint32_t place =
        static_cast<std::uint32_t>(*field - FormOf(OtherSide(side)).Document().FieldsOf(*other).First);
    if (place < otherTree.Count(otherNode) && otherTree.Data(otherTree.Child(otherNode, place)) == tag)
        return otherTree.Child(otherNode, place);
    for (std::uint32_t row = 0; row < otherTree.Count(otherNode); ++row)
        if (otherTree.Data(otherTree.Child(otherNode, row)) == tag)
            return otherTree.Child(otherNode, row);
    return NO_NODE;
}

// Tries the node itself first, then climbs towards the root until something has a counterpart.
TNodeId TCompareCommands::NearestMatch(TCompareSide side, TNodeId node) const {
    const TTreeStore& tree = TreeOf(side);
    for (TNodeId at = node; at != NO_NODE && tree.Holds(at); at = tree.Parent(at))
        if (const TNodeId match = MatchedNode(side, at); match != NO_NODE)
            return match;
    return NO_NODE;
}

std::optional<unsigned> TCompareCommands::NodeMarks(TCompareSide side, TNodeId node) const {
    const std::optional<std::size_t> chunk = ChunkOf(side, node);
    const std::optional<std::size_t> row = chunk ? RowOf(side, *chunk) : std::nullopt;
    if (!row)
        return std::nullopt;
    const unsigned marks = Comparison()->Rows[*row].Marks;
    const TNodeRef ref = TNodeRef::OfTag(TreeOf(side).Data(node));
    // A chunk in one file only passes its marks on to its fields. Otherwise a field is judged by
    // its own value and size, so that a changed chunk shows which fields differ; one without a
    // partner counts as different.
    if (ref.Kind != TNodeKind::Field || (marks & COMPARE_ONLY) != 0)
        return marks;
    const std::optional<std::size_t> other = MatchedField(side, *chunk, ref.Index);
    const TChunkInfoList& own = FormOf(side).ChunkInfos;
    const TChunkInfoList& theirs = FormOf(OtherSide(side)).ChunkInfos;
    if (ref.Index >= own.size() || !other || *other >= theirs.size())
        return unsigned{COMPARE_FIELDS};
    const TChunkInfo& a = own[ref.Index];
    const TChunkInfo& b = theirs[*other];
    return a.Value == b.Value && a.Size == b.Size ? unsigned{COMPARE_SAME} : unsigned{COMPARE_FIELDS};
}

void TCompareCommands::Expanded(TCompareSide side, TNodeId node, bool expanded) {
    if (FFollowing)
        return;
    const TNodeId other = MatchedNode(side, node);
    TTreeStore& otherTree = TreeOf(OtherSide(side));
    // Without children or already in the wanted state, the counterpart is left alone.
    if (other == NO_NODE || otherTree.Count(other) == 0 || otherTree.Expanded(other) == expanded)
        return;
    TFlagGuard following(FFollowing);
    if (expanded)
        otherTree.Expand(other, false);
    else
        otherTree.Collapse(other, false);
}

// A node without a counterpart clears the other tree's selection, so that no unrelated chunk stays
// selected beside it. FRow is set even then, and stepping goes on from the chosen chunk; the root
// has no chunk and clears FRow.
void TCompareCommands::Selected(TCompareSide side, TNodeId node) {
    if (FFollowing || !Comparison() || node == NO_NODE || !TreeOf(side).Holds(node))
        return;
    TFlagGuard following(FFollowing);
    const std::optional<std::size_t> chunk = ChunkOf(side, node);
    FRow = chunk ? RowOf(side, *chunk) : std::nullopt;
    const TNodeId other = MatchedNode(side, node);
    TTreeStore& otherTree = TreeOf(OtherSide(side));
    if (other != NO_NODE)
        otherTree.SelectShowing(other);
    else
        otherTree.Select(NO_NODE);
}

bool TCompareCommands::SelectAtOffset(TCompareSide side, std::uint64_t offset) {
    TFormChunkwell& form = side == TCompareSide::File ? FForm : FGood.Form();
    const std::optional<std::uint32_t> index = form.Offsets().DeepestNodeAt(offset);
    if (!index)
        return false;
    TTreeStore& tree = TreeOf(side);
    const TNodeId node = tree.GetNodeFromIndex(*index);
    tree.SelectShowing(node);
    Selected(side, node);
    return true;
}

void TCompareCommands::StepDifference(bool forward) {
    const TComparison* comparison = Comparison();
    if (!comparison || comparison->Rows.empty())
        return;
    const auto count = static_cast<std::int64_t>(comparison->Rows.size());
    // With no current row the start lies just outside the list: -1 going forward, so that the
    // first step lands on row 0, and count going back, so that it lands on the last.
    const std::int64_t from = FRow ? static_cast<std::int64_t>(*FRow) : forward ? -1 : count;
    for (std::int64_t step = 1; step <= count; ++step) {
        // Adding count and taking the remainder again mends a negative one: with 5 rows, a step
        // back from row 0 gives -1, then 4. From a current row, the last step returns to that row,
        // so a lone difference is found again.
        const std::int64_t row = ((from + (forward ? step : -step)) % count + count) % count;
        if (comparison->Rows[static_cast<std::size_t>(row)].Marks != COMPARE_SAME) {
            GoToRow(static_cast<std::size_t>(row));
            return;
        }
    }
}

// Needs a current comparison and a row within it, as StepDifference has made sure. Selected
// returns early under the guard, so both trees and FRow are set here by hand.
void TCompareCommands::GoToRow(std::size_t row) {
    const TCompareRow compared = Comparison()->Rows[row];
    TFlagGuard following(FFollowing);
    const auto nodeOf = [this](TCompareSide side, const std::optional<std::size_t>& chunk) {
        return chunk ? FormOf(side).ChunkNode(*chunk) : NO_NODE;
    };
    const TNodeId fileNode = nodeOf(TCompareSide::File, compared.File);
    const TNodeId goodNode = nodeOf(TCompareSide::Good, compared.Good);
    for (const auto& [side, node, otherNode] : {std::tuple{TCompareSide::File, fileNode, goodNode},
                                                std::tuple{TCompareSide::Good, goodNode, fileNode}}) {
        TTreeStore& tree = TreeOf(side);
        if (node != NO_NODE) {
            tree.SelectShowing(node);
            continue;
        }
        // The chunk is only in the other file: the branch it would be in opens here.
        const TTreeStore& otherTree = TreeOf(OtherSide(side));
        // The search starts at the parent, as the chunk itself has no match on this side.
        if (otherNode != NO_NODE)
            if (const TNodeId place = NearestMatch(OtherSide(side), otherTree.Parent(otherNode));
                place != NO_NODE)
                ExpandShowing(tree, place);
        tree.Select(NO_NODE);
    }
    FRow = row;
}

// The open file's tree leads and the good one is made to fit it. Only chunk nodes are visited; the
// root keeps its state.
void TCompareCommands::FollowExpansion() {
    TFlagGuard following(FFollowing);
    const std::size_t chunks = FForm.Document().Chunks().size();
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        const TNodeId node = FForm.ChunkNode(chunk);
        const TNodeId other = MatchedNode(TCompareSide::File, node);
        if (other == NO_NODE || FGoodTree.Count(other) == 0 ||
            FGoodTree.Expanded(other) == FTree.Expanded(node))
            continue;
        if (FTree.Expanded(node))
            FGoodTree.Expand(other, false);
        else
            FGoodTree.Collapse(other, false);
    }
}

std::pair<THexSource, THexSource> TCompareCommands::SelectedBytes() const {
    std::pair<THexSource, THexSource> sources{HexSourceOf(FForm, FTree, FTree.Selected()),
                                              HexSourceOf(FGood.Form(), FGoodTree, FGoodTree.Selected())};
    const TNodeId file = FTree.Selected();
    // The bytes are held against each other only when the two selections are a pair. A chunk
    // without a counterpart passes too while nothing is selected in the good tree, because both
    // sides are then NO_NODE.
    if (file != NO_NODE && MatchedNode(TCompareSide::File, file) == FGoodTree.Selected())
        HoldAgainstEachOther(sources.first, sources.second);
    return sources;
}
