// The chunk tree's node store: what a tree view shows, kept without any toolkit so that the commands
// run in tests and a view only reads it through a model. Nodes are compact (labels are formatted on
// demand); absolute (depth-first) indices and child rows are answered in amortised constant time.
#pragma once

#include "ChunkLabel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using TNodeId = std::uint32_t;
inline constexpr TNodeId NO_NODE = UINT32_MAX;

// Told about every change so a view can follow. Changes inside a batch (BeginUpdate..EndUpdate) are
// not told one by one: the outermost batch is announced as a reset instead.
class ITreeObserver {
public:
    virtual ~ITreeObserver() = default;
    virtual void ResetBegin() = 0;
    virtual void ResetEnd() = 0;
    virtual void InsertBegin(TNodeId parent, std::uint32_t row) = 0;
    virtual void InsertEnd() = 0;
    virtual void RemoveBegin(TNodeId parent, std::uint32_t firstRow, std::uint32_t lastRow) = 0;
    virtual void RemoveEnd() = 0;
    virtual void NodeChanged(TNodeId node) = 0;
    virtual void ExpansionChanged(TNodeId node, bool expanded, bool recursive) = 0;
    virtual void SelectionChanged(TNodeId node) = 0;
};

class TTreeStore {
public:
    void SetObserver(ITreeObserver* observer) { FObserver = observer; }
    void SetChunkLabelSource(const IChunkLabelSource* source) { FChunkLabels = source; }

    // Adding nodes. A label is a text, or the record the node's tag (Data) indexes in the label source:
    // for a chunk node together with a name from the name table.
    TNodeId AddObject(std::string label, std::int32_t data);
    TNodeId AddChildObject(TNodeId parent, std::string label, std::int32_t data);
    TNodeId AddChunkObject(TNodeId parent, std::int32_t chunkIndex, std::uint32_t nameIndex);
    // A field node: its label comes from the label source, by its tag.
    TNodeId AddFieldObject(TNodeId parent, std::int32_t data);
    // Adds a name for chunk labels and returns its index; the table is emptied by Clear.
    std::uint32_t AddName(std::string name);

    // Makes room for Nodes more nodes without moving them later.
    void Reserve(std::size_t nodes) { FNodes.reserve(FNodes.size() + nodes); }
    void Clear();
    void DeleteChildren(TNodeId node);
    void BeginUpdate();
    void EndUpdate();
    [[nodiscard]] bool Updating() const { return FUpdateDepth > 0; }

    // Reading nodes.
    [[nodiscard]] bool Holds(TNodeId node) const { return node < FNodes.size() && FNodes[node].Alive; }
    [[nodiscard]] std::uint32_t ItemsCount() const { return FAliveCount; }
    [[nodiscard]] std::uint32_t Level(TNodeId node) const { return FNodes[node].Level; }
    [[nodiscard]] TNodeId Parent(TNodeId node) const { return FNodes[node].Parent; }
    [[nodiscard]] std::uint32_t Count(TNodeId node) const { return FNodes[node].ChildCount; }
    [[nodiscard]] std::int32_t Data(TNodeId node) const { return FNodes[node].Data; }
    [[nodiscard]] std::uint32_t AbsoluteIndex(TNodeId node) const;
    [[nodiscard]] TNodeId GetNodeFromIndex(std::uint32_t index) const;
    // The Row-th direct child of Parent (NO_NODE: the top-level nodes), and a node's row among its siblings.
    [[nodiscard]] TNodeId Child(TNodeId parent, std::uint32_t row) const;
    [[nodiscard]] std::uint32_t Row(TNodeId node) const;
    [[nodiscard]] std::uint32_t TopLevelCount() const { return static_cast<std::uint32_t>(FTopLevel.size()); }
    [[nodiscard]] std::string Text(TNodeId node) const;
    void AppendText(std::string& out, TNodeId node) const;
    // The name table, and the entry of it a chunk node's label shows (nothing for other nodes): a search
    // looks at each distinct name once instead of formatting every label.
    [[nodiscard]] const std::vector<std::string>& Names() const { return FNames; }
    [[nodiscard]] std::optional<std::uint32_t> NameIndex(TNodeId node) const;
    // Changes whenever nodes are added or removed, so that what was worked out from the nodes (a
    // search's matches) can tell that it is out of date.
    [[nodiscard]] std::uint64_t Generation() const { return FGeneration; }

    // Icons, selection, expansion.
    [[nodiscard]] std::uint8_t ImageIndex(TNodeId node) const { return FNodes[node].Image; }
    [[nodiscard]] std::uint8_t SelectedIndex(TNodeId node) const { return FNodes[node].SelectedImage; }
    // Sets the image index and the selected index, which every node keeps equal.
    void SetImages(TNodeId node, std::uint8_t image);
    [[nodiscard]] TNodeId Selected() const { return FSelected; }
    void Select(TNodeId node);
    // Expands every collapsed node above Node, the outermost first, so that it shows.
    void ExpandAbove(TNodeId node);
    // ExpandAbove, then selects Node.
    void SelectShowing(TNodeId node);
    [[nodiscard]] bool Expanded(TNodeId node) const { return FNodes[node].Expanded; }
    void Expand(TNodeId node, bool recursive);
    void Collapse(TNodeId node, bool recursive);

private:
    static constexpr std::uint32_t TEXT_LABEL = 0x80000000u;
    static constexpr std::uint32_t FIELD_LABEL = 0x7FFFFFFFu; // beyond any name index

    // 24 bytes: a rebuild of a million nodes is bound by how much it writes. Child lists are not
    // linked; they are derived from the parents when asked for (children come in id order).
    struct TNode {
        TNodeId Parent;
        std::uint32_t ChildCount;
        std::uint32_t Level;
        std::int32_t Data;
        std::uint32_t Label; // TEXT_LABEL | text index, or the name index of a chunk node
        std::uint8_t Image;
        std::uint8_t SelectedImage;
        bool Expanded;
        bool Alive;
    };

    TNodeId Append(TNodeId parent, std::uint32_t label, std::int32_t data);
    [[nodiscard]] bool EndsTree(TNodeId node) const;
    void SetExpanded(TNodeId node, bool expanded, bool recursive);
    void Invalidate() const { FIndexValid = false; }
    void BuildIndex() const;
    // Node and every node below it, parents before children.
    [[nodiscard]] std::vector<TNodeId> Subtree(TNodeId node) const;

    std::vector<TNode> FNodes;
    std::vector<std::string> FTexts;
    const IChunkLabelSource* FChunkLabels = nullptr;
    std::vector<std::string> FNames;
    std::vector<TNodeId> FTopLevel;
    std::uint32_t FAliveCount = 0;
    std::uint64_t FGeneration = 0;
    TNodeId FSelected = NO_NODE;
    int FUpdateDepth = 0;
    ITreeObserver* FObserver = nullptr;

    // While nodes were only ever appended in depth-first order (the rebuild's way), a node's id is its
    // absolute index and no index arrays are needed. After any other change they are rebuilt on demand.
    bool FIdsInOrder = true;
    mutable bool FIndexValid = false;
    mutable std::vector<TNodeId> FOrder;            // absolute index -> node (when ids are out of order)
    mutable std::vector<std::uint32_t> FAbsolute;   // node -> absolute index (when ids are out of order)
    mutable std::vector<TNodeId> FChildren;         // all child lists, one after another
    mutable std::vector<std::uint32_t> FChildStart; // node -> start of its child list in FChildren
    mutable std::vector<std::uint32_t> FRow;        // node -> row among its siblings
};
