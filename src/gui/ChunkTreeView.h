// Chunk_Tree: the tree view over the chunk tree model, keeping expansion and selection in step with the
// store both ways.
#pragma once

#include "ChunkTreeModel.h"
#include "WindowServices.h"

#include <QTreeView>

class TChunkTreeView : public QTreeView, public ITreeDrawing {
    Q_OBJECT

public:
    // Qt lays out expanded rows recursively, one call level per tree level, so a crafted file nesting a
    // hundred thousand containers deep would exhaust the stack on Expand All. The view shows nodes
    // expanded down to this tree level only; the store still records the whole branch as expanded.
    static constexpr std::uint32_t MAX_EXPANDED_LEVEL = 4096;

    explicit TChunkTreeView(QWidget* parent = nullptr);
    void SetChunkModel(TChunkTreeModel* model);

    [[nodiscard]] int sizeHintForColumn(int column) const override;
    // The width the view needs to show the labels of the first MEASURED_LABELS nodes in full, each at
    // its depth, expanded or not, the root's aside; a scroll bar's width is left for a tree taller than
    // the view.
    [[nodiscard]] int LabelsWidth() const;
    static constexpr std::uint32_t MEASURED_LABELS = 4096;

    void SuspendDrawing() override;
    void ResumeDrawing() override;
    // While a file is read into the tree: the empty tree names it instead of telling how to open one.
    // An empty name ends that.
    void ShowReading(const QString& fileName);
    // What the tree says while it is empty.
    [[nodiscard]] QString EmptyText() const;

signals:
    // Every key press, before the view handles it; Shift is a TShiftState set.
    void KeyDown(int key, unsigned shift);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FollowStoreExpansion(const QModelIndex& index, bool expanded, bool recursive);
    void FollowStoreSelection(const QModelIndex& index);
    void FollowStoreReset();
    // Expands or collapses every node of the branch that has children, laid out once afterwards.
    void SetBranchExpanded(TNodeId top, bool expanded);
    [[nodiscard]] bool MayExpand(TNodeId node) const;

    TChunkTreeModel* FModel = nullptr;
    QString FReading;
    // Set while the view follows the store, so its own signals are not sent back.
    bool FFollowing = false;
};
