#include "ChunkTreeModel.h"

#include "CompareColours.h"
#include "CompareMarks.h"

#include <QGuiApplication>
#include <QPalette>

TChunkTreeModel::TChunkTreeModel(TTreeStore& store, QList<QIcon> icons, QObject* parent)
    : QAbstractItemModel(parent), FStore(store), FIcons(std::move(icons)) {
    FStore.SetObserver(this);
}

TChunkTreeModel::~TChunkTreeModel() {
    FStore.SetObserver(nullptr);
}

QModelIndex TChunkTreeModel::IndexOf(TNodeId node) const {
    if (node == NO_NODE)
        return {};
    return createIndex(static_cast<int>(FStore.Row(node)), 0, static_cast<quintptr>(node));
}

QModelIndex TChunkTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (FResetting || row < 0 || column != 0 || (parent.isValid() && parent.column() != 0))
        return {};
    const TNodeId node =
        FStore.Child(parent.isValid() ? NodeOf(parent) : NO_NODE, static_cast<std::uint32_t>(row));
    return node == NO_NODE ? QModelIndex() : createIndex(row, 0, static_cast<quintptr>(node));
}

QModelIndex TChunkTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    return IndexOf(FStore.Parent(NodeOf(child)));
}

int TChunkTreeModel::rowCount(const QModelIndex& parent) const {
    if (FResetting)
        return 0;
    if (!parent.isValid())
        return static_cast<int>(FStore.TopLevelCount());
    if (parent.column() != 0)
        return 0;
    return static_cast<int>(FStore.Count(NodeOf(parent)));
}

int TChunkTreeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() && parent.column() != 0 ? 0 : 1;
}

bool TChunkTreeModel::hasChildren(const QModelIndex& parent) const {
    return rowCount(parent) > 0;
}

QVariant TChunkTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const TNodeId node = NodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromUtf8(FStore.Text(node));
    case Qt::DecorationRole: {
        const int image = FStore.ImageIndex(node);
        return image < FIcons.size() ? QVariant(FIcons[image]) : QVariant();
    }
    case Qt::BackgroundRole:
    case Qt::ToolTipRole: {
        const std::optional<unsigned> marks = FMarks ? FMarks(node) : std::nullopt;
        if (!marks)
            return {};
        if (role == Qt::ToolTipRole)
            return QString::fromStdString(CompareMarksText(*marks));
        const QColor background = CompareBackground(*marks, QGuiApplication::palette().color(QPalette::Base));
        return background.isValid() ? QVariant(background) : QVariant();
    }
    default:
        return {};
    }
}

QVariant TChunkTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section != 0 || orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return FTitle;
}

void TChunkTreeModel::SetTitle(const QString& title) {
    FTitle = title;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

Qt::ItemFlags TChunkTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void TChunkTreeModel::ResetEnd() {
    FResetting = false;
    endResetModel();
    emit StoreReset();
}

void TChunkTreeModel::InsertBegin(TNodeId parent, std::uint32_t row) {
    const int at = static_cast<int>(row);
    beginInsertRows(IndexOf(parent), at, at);
}

void TChunkTreeModel::RemoveBegin(TNodeId parent, std::uint32_t firstRow, std::uint32_t lastRow) {
    beginRemoveRows(IndexOf(parent), static_cast<int>(firstRow), static_cast<int>(lastRow));
}

void TChunkTreeModel::NodeChanged(TNodeId node) {
    const QModelIndex changed = IndexOf(node);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::DecorationRole});
}

void TChunkTreeModel::ExpansionChanged(TNodeId node, bool expanded, bool recursive) {
    emit StoreExpansionChanged(IndexOf(node), expanded, recursive);
}

void TChunkTreeModel::SelectionChanged(TNodeId node) {
    emit StoreSelectionChanged(IndexOf(node));
}
