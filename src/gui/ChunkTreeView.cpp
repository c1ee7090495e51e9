#include "ChunkTreeView.h"

#include "Interfaces.h"
#include "KsFlagGuard.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <vector>

namespace {

unsigned ShiftOf(Qt::KeyboardModifiers modifiers) {
    unsigned shift = SHIFT_NONE;
    if (modifiers & Qt::ShiftModifier)
        shift |= SHIFT_SHIFT;
    if (modifiers & Qt::ControlModifier)
        shift |= SHIFT_CTRL;
    if (modifiers & Qt::AltModifier)
        shift |= SHIFT_ALT;
    return shift;
}

} // namespace

TChunkTreeView::TChunkTreeView(QWidget* parent) : QTreeView(parent) {
    setObjectName(QStringLiteral("Chunk_Tree"));
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHeaderHidden(true);
    setIndentation(19);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Labels are long; the one column is as wide as the widest row in view (and at least as wide as the
    // view: sizeHintForColumn) and scrolls sideways.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
}

void TChunkTreeView::SetChunkModel(TChunkTreeModel* model) {
    FModel = model;
    setModel(model);
    connect(model, &TChunkTreeModel::StoreExpansionChanged, this, &TChunkTreeView::FollowStoreExpansion);
    connect(model, &TChunkTreeModel::StoreSelectionChanged, this, &TChunkTreeView::FollowStoreSelection);
    connect(model, &TChunkTreeModel::StoreReset, this, &TChunkTreeView::FollowStoreReset);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!FFollowing)
            FModel->Store().Expand(TChunkTreeModel::NodeOf(index), false);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!FFollowing)
            FModel->Store().Collapse(TChunkTreeModel::NodeOf(index), false);
    });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        if (!FFollowing && current.isValid())
            FModel->Store().Select(TChunkTreeModel::NodeOf(current));
    });
}

void TChunkTreeView::SuspendDrawing() {
    setUpdatesEnabled(false);
}

void TChunkTreeView::ResumeDrawing() {
    setUpdatesEnabled(true);
    viewport()->update();
    update();
}

void TChunkTreeView::FollowStoreExpansion(const QModelIndex& index, bool expanded, bool recursive) {
    TFlagGuard following(FFollowing);
    if (recursive)
        SetBranchExpanded(TChunkTreeModel::NodeOf(index), expanded);
    else if (!expanded || MayExpand(TChunkTreeModel::NodeOf(index)))
        setExpanded(index, expanded);
}

void TChunkTreeView::FollowStoreSelection(const QModelIndex& index) {
    TFlagGuard following(FFollowing);
    if (index.isValid())
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clear();
}

void TChunkTreeView::FollowStoreReset() {
    TFlagGuard following(FFollowing);
    const TTreeStore& store = FModel->Store();
    // Expanding while a layout is pending only records the node; the view lays out once afterwards.
    scheduleDelayedItemsLayout();
    for (std::uint32_t i = 0; i < store.ItemsCount(); ++i) {
        const TNodeId node = store.GetNodeFromIndex(i);
        if (store.Expanded(node) && store.Count(node) > 0 && MayExpand(node))
            expand(FModel->IndexOf(node));
    }
    FollowStoreSelection(FModel->IndexOf(store.Selected()));
}

void TChunkTreeView::SetBranchExpanded(TNodeId top, bool expanded) {
    const TTreeStore& store = FModel->Store();
    scheduleDelayedItemsLayout();
    std::vector<TNodeId> pending{top};
    while (!pending.empty()) {
        const TNodeId node = pending.back();
        pending.pop_back();
        const std::uint32_t count = store.Count(node);
        if (count == 0 || (expanded && !MayExpand(node)))
            continue;
        const QModelIndex index = FModel->IndexOf(node);
        if (expanded)
            expand(index);
        else if (isExpanded(index))
            collapse(index);
        for (std::uint32_t row = 0; row < count; ++row)
            pending.push_back(store.Child(node, row));
    }
}

bool TChunkTreeView::MayExpand(TNodeId node) const {
    return FModel->Store().Level(node) < MAX_EXPANDED_LEVEL;
}

void TChunkTreeView::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    emit KeyDown(enter ? KEY_ENTER : event->key(), ShiftOf(event->modifiers()));
    // Shift+F10 is the desktop's other key for the popup menu, which Qt leaves to the program. It opens
    // where the Menu key opens it: at the current row.
    if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
        const QPoint at = inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, mapToGlobal(at), event->modifiers());
        QCoreApplication::sendEvent(this, &menu);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

int TChunkTreeView::sizeHintForColumn(int column) const {
    // The column is as wide as its widest label in view, and no narrower than the view, so that the
    // selected row is highlighted up to the view's right edge.
    return std::max(QTreeView::sizeHintForColumn(column), viewport()->width());
}

int TChunkTreeView::LabelsWidth() const {
    if (!FModel)
        return 0;
    // Of all nodes rather than those in view, so that expanding a branch does not call for more room;
    // of the first ones only, which tell the labels of a file of millions of chunks as well.
    const TTreeStore& store = FModel->Store();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int decorated = rootIsDecorated() ? 1 : 0;
    int widest = 0;
    for (std::uint32_t i = 0; i < std::min(store.ItemsCount(), MEASURED_LABELS); ++i) {
        const TNodeId node = store.GetNodeFromIndex(i);
        // The root's label, the file's path, is as long as its folders make it; the status bar shows it
        // in full.
        if (store.Level(node) == 0)
            continue;
        const QModelIndex index = FModel->IndexOf(node);
        const int indent = indentation() * (static_cast<int>(store.Level(node)) + decorated);
        widest = std::max(widest, itemDelegateForIndex(index)->sizeHint(option, index).width() + indent);
    }
    return widest + 2 * frameWidth() + verticalScrollBar()->sizeHint().width();
}

void TChunkTreeView::mousePressEvent(QMouseEvent* event) {
    // A right click opens the popup menu for the node already selected; it does not select.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

namespace {

// What an empty tree says, where a file would show.
constexpr char EMPTY_TREE_HINT[] = "Open a file with Ctrl+O or drop one here";

} // namespace

void TChunkTreeView::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    if (model() && model()->rowCount() > 0)
        return;
    // A new user's first sight: how to start, in the room the tree will take; while a file is read, which
    // one.
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect(), Qt::AlignCenter | Qt::TextWordWrap, EmptyText());
}

QString TChunkTreeView::EmptyText() const {
    return FReading.isEmpty() ? QString::fromLatin1(EMPTY_TREE_HINT)
                              : QStringLiteral("Reading %1...").arg(FReading);
}

void TChunkTreeView::ShowReading(const QString& fileName) {
    if (fileName == FReading)
        return;
    FReading = fileName;
    // A tree with rows does not show it.
    if (!model() || model()->rowCount() == 0)
        viewport()->update();
}
