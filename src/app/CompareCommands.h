// Compare With...: a second file opened read-only beside the first and held against it. The compared file
// is the good one and the first file the one held against it (CompareDocuments(good, file)): a broken
// file is opened, edited, and compared with a good one from the same recorder. The compared file's tree
// shows beside the first file's with every chunk's row marked, the two trees expand, collapse and select
// together, and Next and Previous Difference walk the marked rows. The commands still change the first
// file only; after each change it is compared anew.
#pragma once

#include "ChunkCompare.h"
#include "ComparedForm.h"
#include "FormChunkwell.h"
#include "HexRows.h"
#include "Interfaces.h"
#include "TreeStore.h"
#include "WindowServices.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

enum class TCompareSide : std::uint8_t { File, Good };

inline constexpr char COMPARE_CAPTION[] = "Compare With";

class TCompareCommands {
public:
    // Form and Tree: the first file, which the commands edit. GoodTree: the compared file's tree, which
    // the window shows through View.
    TCompareCommands(TFormChunkwell& form, TTreeStore& tree, IMenu& menu, IStatusBar& status,
                     TTreeStore& goodTree, ICompareView& view);

    // True when a file is open to be compared; else the user is told to open one first.
    [[nodiscard]] bool FileToCompare() const;
    // Opens Path as the good file and holds the first file against it, a comparison on show replaced;
    // false, and the user told why, when no file is open or Path lists no chunk.
    bool CompareWith(const std::string& path);
    // Back to the first file alone.
    void CloseComparison_Click();
    // The next or previous row with a mark, round past either end, from the row selected last in either
    // tree: selected in both trees (in the one that lacks it, its parent's match is expanded instead).
    void NextDifference_Click() { StepDifference(true); }
    void PreviousDifference_Click() { StepDifference(false); }
    // The first file was scanned again or some of its fields decoded again: compares anew, and the
    // compared tree follows the first one's expansion and selection.
    void FileChanged();

    [[nodiscard]] bool Comparing() const { return FComparison.has_value(); }
    // The comparison for the trees on show; null while not comparing, and between a change of the first
    // file's tree and the comparison made after it.
    [[nodiscard]] const TComparison* Comparison() const;
    [[nodiscard]] TFormChunkwell& GoodForm() { return FGood.Form(); }

    // Side's node was expanded or collapsed, or selected: the matched node of the other tree follows
    // when it has one. A node without a match leaves the other tree with no selection.
    void Expanded(TCompareSide side, TNodeId node, bool expanded);
    void Selected(TCompareSide side, TNodeId node);
    // Selects the deepest node of Side's tree whose bytes hold Offset (a byte clicked in its hex pane),
    // the other tree following; false when none does.
    bool SelectAtOffset(TCompareSide side, std::uint64_t offset);

    // The other tree's node that matches Side's Node: the root for the root, a matched chunk's node, the
    // field in the same place of the matched chunk; NO_NODE for none.
    [[nodiscard]] TNodeId MatchedNode(TCompareSide side, TNodeId node) const;
    // The matched node of Node or of its nearest ancestor that has one: where the other tree shows the
    // place of Node.
    [[nodiscard]] TNodeId NearestMatch(TCompareSide side, TNodeId node) const;
    // How Side's Node differs (TCompareMark): its chunk's row's marks; for a field COMPARE_FIELDS when the
    // field in the same place of the matched chunk has another value or none is there. Nothing for the
    // root and while Comparison() is null.
    [[nodiscard]] std::optional<unsigned> NodeMarks(TCompareSide side, TNodeId node) const;
    // The bytes of the node selected in each tree (file first), held against each other when the two
    // nodes are matched.
    [[nodiscard]] std::pair<THexSource, THexSource> SelectedBytes() const;

private:
    [[nodiscard]] const TFormChunkwell& FormOf(TCompareSide side) const;
    [[nodiscard]] TTreeStore& TreeOf(TCompareSide side) const;
    // The chunk of a chunk node, or of a field node's chunk.
    [[nodiscard]] std::optional<std::size_t> ChunkOf(TCompareSide side, TNodeId node) const;
    [[nodiscard]] std::optional<std::size_t> RowOf(TCompareSide side, std::size_t chunk) const;
    [[nodiscard]] std::optional<std::size_t> OtherChunk(TCompareSide side, std::size_t chunk) const;
    // The record of the field in the same place of the matched chunk, in the other side's ChunkInfos.
    [[nodiscard]] std::optional<std::size_t> MatchedField(TCompareSide side, std::size_t chunk,
                                                          std::size_t field) const;
    // Compares anew; the compared tree takes the first one's expansion and follows its selection.
    void Refresh();
    void Compare();
    void StepDifference(bool forward);
    void GoToRow(std::size_t row);
    // The compared tree's matched nodes take the first tree's expansion.
    void FollowExpansion();
    void ShowCount();
    void ShowMenuState();

    TFormChunkwell& FForm;
    TTreeStore& FTree;
    IMenu& FMenu;
    IStatusBar& FStatus;
    TTreeStore& FGoodTree;
    ICompareView& FView;
    TComparedForm FGood;
    std::optional<TComparison> FComparison;
    // The trees' generations the comparison was made for.
    std::uint64_t FFileGeneration = 0;
    std::uint64_t FGoodGeneration = 0;
    // The row selected last in either tree, where the walk over the differences goes on from.
    std::optional<std::size_t> FRow;
    // Set while one tree follows the other, so that what the follower does is not followed back.
    bool FFollowing = false;
};
