/*
 * Keeps a tree as one flat array in which a node's id is its position and each node records its
 * parent. Additions go through Append, which drops the derived index; BuildIndex recreates child
 * lists, rows and, if needed, depth-first order when a reader next asks. While ids still follow
 * depth-first order, absolute indices need no lookup at all. Changes to the tree are bracketed by
 * observer calls, which stay silent while an update batch is open. Deleted nodes are only marked
 * dead, so ids held elsewhere keep their meaning until Clear.
 */
#include "TreeStore.h"

#include <stdexcept>

TNodeId TTreeStore::AddObject(std::string label, std::int32_t data) {
    FTexts.push_back(std::move(label));
    return Append(NO_NODE, TEXT_LABEL | static_cast<std::uint32_t>(FTexts.size() - 1), data);
}

TNodeId TTreeStore::AddChildObject(TNodeId parent, std::string label, std::int32_t data) {
    FTexts.push_back(std::move(label));
    return Append(parent, TEXT_LABEL | static_cast<std::uint32_t>(FTexts.size() - 1), data);
}

TNodeId TTreeStore::AddChunkObject(TNodeId parent, std::int32_t chunkIndex, std::uint32_t nameIndex) {
    return Append(parent, nameIndex, chunkIndex);
}

TNodeId TTreeStore::AddFieldObject(TNodeId parent, std::int32_t data) {
    return Append(parent, FIELD_LABEL, data);
}

std::uint32_t TTreeStore::AddName(std::string name) {
    FNames.push_back(std::move(name));
    return static_cast<std::uint32_t>(FNames.size() - 1);
}

// Climbs from the newest node until it reaches Node's level or above. With root 0 and children 1
// and 2, a child for 0 passes (2 climbs to 0), but one for 1 fails, since the climb stops at 2. A
// top-level addition or an empty store always passes.
bool TTreeStore::EndsTree(TNodeId node) const {
    // True when every node added after Node lies below it, i.e. Node's subtree ends the id order.
    if (FNodes.empty())
        return true;
    if (node == NO_NODE)
        return true;
    TNodeId walk = static_cast<TNodeId>(FNodes.size() - 1);
    while (walk != NO_NODE && FNodes[walk].Level > FNodes[node].Level)
        walk = FNodes[walk].Parent;
    return walk == node;
}

TNodeId TTreeStore::Append(TNodeId parent, std::uint32_t label, std::int32_t data) {
    // Ids must stay below NO_NODE, which marks "no parent". Throwing before InsertBegin means the
    // observer is not left with an unfinished insertion.
    if (FNodes.size() >= NO_NODE - 1)
        throw std::length_error("too many tree nodes");
    const auto id = static_cast<TNodeId>(FNodes.size());
    const bool notify = FObserver && FUpdateDepth == 0;
    // Announced before the node exists, so the parent's current child count is the row the new
    // node will take.
    if (notify)
        FObserver->InsertBegin(parent, parent == NO_NODE ? TopLevelCount() : FNodes[parent].ChildCount);
    // Must be asked before the push, while the last element is still the previous newest node.
    // Once false, the flag stays so until Clear, which also spares later additions the climb.
    if (FIdsInOrder && !EndsTree(parent))
        FIdsInOrder = false;
    const std::uint32_t level = parent == NO_NODE ? 0 : FNodes[parent].Level + 1;
    FNodes.push_back(TNode{parent, 0, level, data, label, 0, 0, false, true});
    if (parent == NO_NODE)
        FTopLevel.push_back(id);
    else
        ++FNodes[parent].ChildCount;
    ++FAliveCount;
    ++FGeneration;
    Invalidate();
    if (notify)
        FObserver->InsertEnd();
    return id;
}

void TTreeStore::Clear() {
    const bool notify = FObserver && FUpdateDepth == 0;
    if (notify)
        FObserver->ResetBegin();
    FNodes.clear();
    FTexts.clear();
    FNames.clear();
    FTopLevel.clear();
    FAliveCount = 0;
    // Counted on rather than reset, so that results worked out before the clear don't pass for
    // current ones.
    ++FGeneration;
    FSelected = NO_NODE;
    FIdsInOrder = true;
    Invalidate();
    if (notify)
        FObserver->ResetEnd();
}

// Breadth-first: the vector is both result and queue, growing while the loop reads it by index.
// Node itself comes first, so callers that want only the descendants start at 1.
std::vector<TNodeId> TTreeStore::Subtree(TNodeId node) const {
    BuildIndex();
    std::vector<TNodeId> nodes{node};
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const TNodeId id = nodes[k];
        const std::uint32_t start = FChildStart[id];
        nodes.insert(nodes.end(), FChildren.begin() + start,
                     FChildren.begin() + start + FNodes[id].ChildCount);
    }
    return nodes;
}

void TTreeStore::DeleteChildren(TNodeId node) {
    const std::uint32_t count = FNodes[node].ChildCount;
    if (count == 0)
        return;
    const bool notify = FObserver && FUpdateDepth == 0;
    if (notify)
        FObserver->RemoveBegin(node, 0, count - 1);
    // Collected while the child counts are still intact, because Subtree reads them to find each
    // list's length.
    const std::vector<TNodeId> gone = Subtree(node);
    for (std::size_t k = 1; k < gone.size(); ++k) {
        FNodes[gone[k]].Alive = false;
        FNodes[gone[k]].ChildCount = 0;
        // A selection inside the removed part moves up to Node, so FSelected doesn't point to a
        // dead node.
        if (FSelected == gone[k])
            FSelected = node;
    }
    FAliveCount -= static_cast<std::uint32_t>(gone.size() - 1);
    FNodes[node].ChildCount = 0;
    ++FGeneration;
    // The dead nodes leave gaps among the ids, so an id can no longer serve as an absolute index.
    FIdsInOrder = false;
    Invalidate();
    if (notify)
        FObserver->RemoveEnd();
}

void TTreeStore::BeginUpdate() {
    if (FUpdateDepth++ == 0 && FObserver)
        FObserver->ResetBegin();
}

void TTreeStore::EndUpdate() {
    // A surplus call is ignored; the depth can't drop below zero.
    if (FUpdateDepth == 0)
        return;
    if (--FUpdateDepth == 0 && FObserver)
        FObserver->ResetEnd();
}

void TTreeStore::BuildIndex() const {
    if (FIndexValid)
        return;
    const std::size_t n = FNodes.size();
    // Child lists laid out one after another by a counting pass over the parents; a child added later
    // has a larger id, so id order is child order.
    FChildStart.assign(n + 1, 0);
    // Counts go one slot past the parent, so the running sum below turns them into start
    // positions. If 0 has children 1 and 3, and 1 has child 2, the counts 0,2,1,0,0 become starts
    // 0,2,3,3,3 and FChildren becomes 1,3,2.
    for (std::size_t id = 0; id < n; ++id)
        if (FNodes[id].Alive && FNodes[id].Parent != NO_NODE)
            ++FChildStart[FNodes[id].Parent + 1];
    for (std::size_t id = 0; id < n; ++id)
        FChildStart[id + 1] += FChildStart[id];
    FChildren.assign(FChildStart[n], NO_NODE);
    FRow.assign(n, 0);
    // The next free slot of each parent's list. It is a copy because FChildStart must keep the
    // starts, from which the row is also worked out.
    std::vector<std::uint32_t> filled(FChildStart.begin(), FChildStart.end() - 1);
    for (std::size_t id = 0; id < n; ++id) {
        const TNodeId parent = FNodes[id].Parent;
        if (!FNodes[id].Alive || parent == NO_NODE)
            continue;
        FRow[id] = filled[parent] - FChildStart[parent];
        FChildren[filled[parent]++] = static_cast<TNodeId>(id);
    }
    // Top-level nodes have no parent list, so their rows come from FTopLevel.
    for (std::uint32_t row = 0; row < FTopLevel.size(); ++row)
        FRow[FTopLevel[row]] = row;
    FOrder.clear();
    FAbsolute.clear();
    if (!FIdsInOrder) {
        FOrder.reserve(FAliveCount);
        FAbsolute.assign(n, NO_NODE);
        // A depth-first walk with its own stack, so deep trees don't use up the call stack. Nodes
        // are pushed in reverse, here and for children below, so that the first sibling is popped
        // first.
        std::vector<TNodeId> pending(FTopLevel.rbegin(), FTopLevel.rend());
        while (!pending.empty()) {
            const TNodeId id = pending.back();
            pending.pop_back();
            FAbsolute[id] = static_cast<std::uint32_t>(FOrder.size());
            FOrder.push_back(id);
            const std::uint32_t start = FChildStart[id];
            for (std::uint32_t k = FNodes[id].ChildCount; k-- > 0;)
                pending.push_back(FChildren[start + k]);
        }
    }
    FIndexValid = true;
}

std::uint32_t TTreeStore::AbsoluteIndex(TNodeId node) const {
    if (FIdsInOrder)
        return node;
    BuildIndex();
    return FAbsolute[node];
}

TNodeId TTreeStore::GetNodeFromIndex(std::uint32_t index) const {
    // Checked against the living nodes, not the array size, which still includes deleted ones.
    if (index >= FAliveCount)
        return NO_NODE;
    if (FIdsInOrder)
        return index;
    BuildIndex();
    return FOrder[index];
}

TNodeId TTreeStore::Child(TNodeId parent, std::uint32_t row) const {
    BuildIndex();
    if (parent == NO_NODE)
        return row < FTopLevel.size() ? FTopLevel[row] : NO_NODE;
    return row < FNodes[parent].ChildCount ? FChildren[FChildStart[parent] + row] : NO_NODE;
}

std::uint32_t TTreeStore::Row(TNodeId node) const {
    BuildIndex();
    return FRow[node];
}

std::string TTreeStore::Text(TNodeId node) const {
    std::string out;
    AppendText(out, node);
    return out;
}

void TTreeStore::AppendText(std::string& out, TNodeId node) const {
    const std::uint32_t label = FNodes[node].Label;
    // The text bit is tested first, then the field marker; only what is left may index FNames.
    // FIELD_LABEL has the top bit clear, so the two tests can't be confused. Without a label
    // source, chunk and field nodes add nothing.
    if (label & TEXT_LABEL) {
        out.append(FTexts[label & ~TEXT_LABEL]);
        return;
    }
    if (label == FIELD_LABEL) {
        if (FChunkLabels)
            FChunkLabels->AppendFieldLabel(out, FNodes[node].Data);
        return;
    }
    if (FChunkLabels)
        FChunkLabels->AppendChunkLabel(out, FNodes[node].Data, FNames[label]);
}

std::optional<std::uint32_t> TTreeStore::NameIndex(TNodeId node) const {
    const std::uint32_t label = FNodes[node].Label;
    if ((label & TEXT_LABEL) != 0 || label == FIELD_LABEL)
        return std::nullopt;
    return label;
}

void TTreeStore::SetImages(TNodeId node, std::uint8_t image) {
    FNodes[node].Image = FNodes[node].SelectedImage = image;
    if (FObserver && FUpdateDepth == 0)
        FObserver->NodeChanged(node);
}

void TTreeStore::ExpandAbove(TNodeId node) {
    std::vector<TNodeId> above;
    // The climb finds the innermost parent first, hence the list that is then walked backwards.
    // Node itself is not expanded.
    for (TNodeId parent = Parent(node); parent != NO_NODE; parent = Parent(parent))
        above.push_back(parent);
    for (auto parent = above.rbegin(); parent != above.rend(); ++parent)
        if (!Expanded(*parent))
            Expand(*parent, false);
}

void TTreeStore::SelectShowing(TNodeId node) {
    ExpandAbove(node);
    Select(node);
}

void TTreeStore::Select(TNodeId node) {
    FSelected = node;
    if (FObserver && FUpdateDepth == 0)
        FObserver->SelectionChanged(node);
}

// A recursive change sets the flag throughout the subtree but is told to the observer once, for
// Node, with the recursive flag. The index stays valid, as expansion alters neither order nor
// rows.
void TTreeStore::SetExpanded(TNodeId node, bool expanded, bool recursive) {
    if (recursive)
        for (const TNodeId id : Subtree(node))
            FNodes[id].Expanded = expanded;
    else
        FNodes[node].Expanded = expanded;
    if (FObserver && FUpdateDepth == 0)
        FObserver->ExpansionChanged(node, expanded, recursive);
}

void TTreeStore::Expand(TNodeId node, bool recursive) {
    SetExpanded(node, true, recursive);
}

void TTreeStore::Collapse(TNodeId node, bool recursive) {
    SetExpanded(node, false, recursive);
}
