// The chunk tree's Qt model: answers straight from the tree store (a model index carries the node id),
// so a tree of a million chunks costs no Qt object per node. Store changes arrive as observer calls
// and leave as the model's signals; expansion and selection leave as signals for the view. While a
// comparison is on show, each node's marks give its background and tooltip, asked for as rows paint.
#pragma once

#include "TreeStore.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>

#include <functional>
#include <optional>

class TChunkTreeModel : public QAbstractItemModel, private ITreeObserver {
    Q_OBJECT

public:
    TChunkTreeModel(TTreeStore& store, QList<QIcon> icons, QObject* parent = nullptr);
    ~TChunkTreeModel() override;

    [[nodiscard]] TTreeStore& Store() const { return FStore; }
    [[nodiscard]] QModelIndex IndexOf(TNodeId node) const;
    [[nodiscard]] static TNodeId NodeOf(const QModelIndex& index) {
        return static_cast<TNodeId>(index.internalId());
    }

    [[nodiscard]] QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    [[nodiscard]] QModelIndex parent(const QModelIndex& child) const override;
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] bool hasChildren(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

    // How a node differs from its match in a compared file (TCompareMark); nothing for a node not
    // compared. No function: no comparison, and no marks.
    using TNodeMarks = std::function<std::optional<unsigned>(TNodeId)>;
    void SetMarks(TNodeMarks marks) { FMarks = std::move(marks); }
    // The header's text, shown while the view shows its header.
    void SetTitle(const QString& title);

signals:
    // After a reset: the view takes the store's expanded nodes and selection again.
    void StoreReset();
    void StoreExpansionChanged(const QModelIndex& index, bool expanded, bool recursive);
    // An invalid index when nothing is selected.
    void StoreSelectionChanged(const QModelIndex& index);

private:
    void ResetBegin() override {
        beginResetModel();
        FResetting = true;
    }
    void ResetEnd() override;
    void InsertBegin(TNodeId parent, std::uint32_t row) override;
    void InsertEnd() override { endInsertRows(); }
    void RemoveBegin(TNodeId parent, std::uint32_t firstRow, std::uint32_t lastRow) override;
    void RemoveEnd() override { endRemoveRows(); }
    void NodeChanged(TNodeId node) override;
    void ExpansionChanged(TNodeId node, bool expanded, bool recursive) override;
    void SelectionChanged(TNodeId node) override;

    TTreeStore& FStore;
    QList<QIcon> FIcons;
    TNodeMarks FMarks;
    QString FTitle;
    // While the store is rebuilt the window may still paint (a long scan's progress): the model is empty
    // until the rebuild ends.
    bool FResetting = false;
};
