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

std::uint32_t TTreeStore::AddName(std::string name) {
    FNames.push_back(std::move(name));
    return static_cast<std::uint32_t>(FNames.size() - 1);
}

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
    if (FNodes.size() >= NO_NODE - 1)
        throw std::length_error("too many tree nodes");
    const auto id = static_cast<TNodeId>(FNodes.size());
    const std::uint32_t row = parent == NO_NODE ? FTopLevelCount : FNodes[parent].ChildCount;
    const bool notify = FObserver && FUpdateDepth == 0;
    if (notify)
        FObserver->InsertBegin(parent, row);
    if (FIdsInOrder && !EndsTree(parent))
        FIdsInOrder = false;
    TNode node{};
    node.Parent = parent;
    node.FirstChild = node.LastChild = node.NextSibling = NO_NODE;
    node.Level = parent == NO_NODE ? 0 : FNodes[parent].Level + 1;
    node.Data = data;
    node.Label = label;
    node.Alive = true;
    FNodes.push_back(node);
    TNodeId& last = parent == NO_NODE ? FLastTop : FNodes[parent].LastChild;
    if (last != NO_NODE)
        FNodes[last].NextSibling = id;
    else if (parent == NO_NODE)
        FFirstTop = id;
    else
        FNodes[parent].FirstChild = id;
    last = id;
    if (parent == NO_NODE)
        ++FTopLevelCount;
    else
        ++FNodes[parent].ChildCount;
    ++FAliveCount;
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
    FFirstTop = FLastTop = NO_NODE;
    FTopLevelCount = FAliveCount = 0;
    FSelected = NO_NODE;
    FIdsInOrder = true;
    Invalidate();
    if (notify)
        FObserver->ResetEnd();
}

void TTreeStore::DeleteChildren(TNodeId node) {
    const std::uint32_t count = FNodes[node].ChildCount;
    if (count == 0)
        return;
    const bool notify = FObserver && FUpdateDepth == 0;
    if (notify)
        FObserver->RemoveBegin(node, 0, count - 1);
    std::vector<TNodeId> pending;
    for (TNodeId child = FNodes[node].FirstChild; child != NO_NODE; child = FNodes[child].NextSibling)
        pending.push_back(child);
    while (!pending.empty()) {
        const TNodeId gone = pending.back();
        pending.pop_back();
        for (TNodeId child = FNodes[gone].FirstChild; child != NO_NODE; child = FNodes[child].NextSibling)
            pending.push_back(child);
        FNodes[gone].Alive = false;
        --FAliveCount;
        if (FSelected == gone)
            FSelected = node;
    }
    FNodes[node].FirstChild = FNodes[node].LastChild = NO_NODE;
    FNodes[node].ChildCount = 0;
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
    if (FUpdateDepth == 0)
        return;
    if (--FUpdateDepth == 0 && FObserver)
        FObserver->ResetEnd();
}

void TTreeStore::BuildIndex() const {
    if (FIndexValid)
        return;
    const std::size_t n = FNodes.size();
    FChildStart.assign(n + 1, 0);
    FRow.assign(n, 0);
    FTopLevel.clear();
    // Child lists laid out one after another by a counting pass over the parents.
    for (std::size_t id = 0; id < n; ++id)
        if (FNodes[id].Alive && FNodes[id].Parent != NO_NODE)
            ++FChildStart[FNodes[id].Parent + 1];
    for (std::size_t id = 0; id < n; ++id)
        FChildStart[id + 1] += FChildStart[id];
    FChildren.assign(FChildStart[n], NO_NODE);
    for (TNodeId top = FFirstTop, row = 0; top != NO_NODE; top = FNodes[top].NextSibling, ++row) {
        FTopLevel.push_back(top);
        FRow[top] = row;
    }
    for (std::size_t id = 0; id < n; ++id) {
        if (!FNodes[id].Alive || FNodes[id].ChildCount == 0)
            continue;
        std::uint32_t row = 0;
        for (TNodeId child = FNodes[id].FirstChild; child != NO_NODE; child = FNodes[child].NextSibling) {
            FChildren[FChildStart[id] + row] = child;
            FRow[child] = row++;
        }
    }
    if (FIdsInOrder) {
        FOrder.clear();
        FAbsolute.clear();
    } else {
        FOrder.clear();
        FOrder.reserve(FAliveCount);
        FAbsolute.assign(n, NO_NODE);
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
    if (label & TEXT_LABEL) {
        out.append(FTexts[label & ~TEXT_LABEL]);
        return;
    }
    const TRiffChunk* chunk = FChunkLabels ? FChunkLabels->LabelChunk(FNodes[node].Data) : nullptr;
    if (chunk)
        AppendChunkLabel(out, *chunk, FNames[label]);
}

void TTreeStore::SetImageIndex(TNodeId node, std::uint8_t image) {
    FNodes[node].Image = image;
    if (FObserver && FUpdateDepth == 0)
        FObserver->NodeChanged(node);
}

void TTreeStore::SetSelectedIndex(TNodeId node, std::uint8_t image) {
    FNodes[node].SelectedImage = image;
    if (FObserver && FUpdateDepth == 0)
        FObserver->NodeChanged(node);
}

void TTreeStore::SetImages(TNodeId node, std::uint8_t image) {
    FNodes[node].Image = FNodes[node].SelectedImage = image;
    if (FObserver && FUpdateDepth == 0)
        FObserver->NodeChanged(node);
}

void TTreeStore::Select(TNodeId node) {
    FSelected = node;
    if (FObserver && FUpdateDepth == 0)
        FObserver->SelectionChanged(node);
}

void TTreeStore::SetExpanded(TNodeId node, bool expanded, bool recursive) {
    FNodes[node].Expanded = expanded;
    if (recursive) {
        std::vector<TNodeId> pending{node};
        while (!pending.empty()) {
            const TNodeId id = pending.back();
            pending.pop_back();
            FNodes[id].Expanded = expanded;
            for (TNodeId child = FNodes[id].FirstChild; child != NO_NODE; child = FNodes[child].NextSibling)
                pending.push_back(child);
        }
    }
    if (FObserver && FUpdateDepth == 0)
        FObserver->ExpansionChanged(node, expanded, recursive);
}

void TTreeStore::Expand(TNodeId node, bool recursive) {
    SetExpanded(node, true, recursive);
}

void TTreeStore::Collapse(TNodeId node, bool recursive) {
    SetExpanded(node, false, recursive);
}
