#include "ComparePanes.h"

#include "ChunkIcons.h"
#include "ChunkTreeView.h"
#include "FileNames.h"
#include "HexPane.h"
#include "KsFlagGuard.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>

#include <filesystem>

namespace {

QString ShownName(const std::string& path) {
    return ShownPath(std::filesystem::path(path).filename().string());
}

} // namespace

TComparePanes::TComparePanes(TTreeStore& store, TChunkTreeModel& fileModel, TChunkTreeView& fileTree,
                             QSplitter& trees, THexPane& filePane, QSplitter& hexPanes,
                             QSplitter& treesAndHex)
    : FFileModel(fileModel), FFileTree(fileTree), FTrees(trees), FFilePane(filePane), FHexPanes(hexPanes),
      FTreesAndHex(treesAndHex) {
    FModel = new TChunkTreeModel(store, PaintChunkIcons(), this);
    FTree = new TChunkTreeView(&trees);
    FTree->setObjectName(QStringLiteral("Compared_Tree"));
    FTree->SetChunkModel(FModel);
    FTree->setFont(fileTree.font());
    trees.addWidget(FTree);
    FHexPane = new THexPane(&hexPanes);
    FHexPane->setObjectName(QStringLiteral("ComparedHexPane"));
    hexPanes.addWidget(FHexPane);
    FTree->hide();
    FHexPane->hide();
}

TComparePanes::~TComparePanes() {
    delete FTree;
    delete FModel;
}

void TComparePanes::Connect(TCompareCommands& compare,
                            std::function<void(const std::function<void()>&)> run) {
    FCompare = &compare;
    FRun = std::move(run);
    FFileModel.SetMarks([&compare](TNodeId node) { return compare.NodeMarks(TCompareSide::File, node); });
    FModel->SetMarks([&compare](TNodeId node) { return compare.NodeMarks(TCompareSide::Good, node); });
    for (const TCompareSide side : {TCompareSide::File, TCompareSide::Good}) {
        TChunkTreeView& view = ViewOf(side);
        connect(&view, &QTreeView::expanded, this, [this, side](const QModelIndex& index) {
            FRun([&] { FCompare->Expanded(side, TChunkTreeModel::NodeOf(index), true); });
        });
        connect(&view, &QTreeView::collapsed, this, [this, side](const QModelIndex& index) {
            FRun([&] { FCompare->Expanded(side, TChunkTreeModel::NodeOf(index), false); });
        });
        // A cleared selection (the node has no match) has no node to follow.
        connect(view.selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, side](const QModelIndex& current) {
                    if (current.isValid())
                        FRun([&] { FCompare->Selected(side, TChunkTreeModel::NodeOf(current)); });
                });
        connect(view.verticalScrollBar(), &QScrollBar::valueChanged, this,
                [this, side] { FollowScroll(side); });
    }
    connect(FTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowSelectedBytes(); });
    connect(FModel, &TChunkTreeModel::StoreReset, this, [this] { ShowSelectedBytes(); });
    connect(FHexPane, &THexPane::ByteClicked, this, [this](std::uint64_t offset) {
        FRun([&] { FCompare->SelectAtOffset(TCompareSide::Good, offset); });
    });
    connect(FFilePane.verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { FollowHexScroll(FFilePane, *FHexPane); });
    connect(FHexPane->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { FollowHexScroll(*FHexPane, FFilePane); });
}

TChunkTreeView& TComparePanes::ViewOf(TCompareSide side) const {
    return side == TCompareSide::File ? FFileTree : *FTree;
}

void TComparePanes::ShowSelectedBytes() {
    if (!FCompare)
        return;
    FRun([this] {
        auto [file, good] = FCompare->SelectedBytes();
        FFilePane.ShowSource(std::move(file));
        if (FShown)
            FHexPane->ShowSource(std::move(good));
    });
}

void TComparePanes::ShowComparison(const std::string& fileName, const std::string& goodName) {
    FFileModel.SetTitle(QStringLiteral("File: ") + ShownName(fileName));
    FModel->SetTitle(QStringLiteral("Good: ") + ShownName(goodName) + QStringLiteral(" (read-only)"));
    if (FShown)
        return;
    FShown = true;
    FTree->setFont(FFileTree.font());
    FHexPane->setFont(FFilePane.font());
    FFileTree.setHeaderHidden(false);
    FTree->setHeaderHidden(false);
    FTree->show();
    FHexPane->show();
    FTreesAndHex.setOrientation(Qt::Vertical);
    FHexPanes.setOrientation(Qt::Horizontal);
    // Each file half the width, its tree above its bytes; the trees keep more of the height, as they
    // do of the width without a comparison.
    const int width = FTreesAndHex.width() / 2;
    FTrees.setSizes({width, width});
    FHexPanes.setSizes({width, width});
    const int height = FTreesAndHex.height() - FTreesAndHex.handleWidth();
    FTreesAndHex.setSizes({height - height * 2 / 5, height * 2 / 5});
}

void TComparePanes::HideComparison() {
    FShown = false;
    FFileModel.SetTitle({});
    FModel->SetTitle({});
    FFileTree.setHeaderHidden(true);
    FTree->hide();
    FHexPane->hide();
    FHexPane->ShowSource({});
    FTreesAndHex.setOrientation(Qt::Horizontal);
    FHexPanes.setOrientation(Qt::Vertical);
    emit Hidden();
}

void TComparePanes::MarksChanged() {
    FFileTree.viewport()->update();
    FTree->viewport()->update();
}

void TComparePanes::FollowScroll(TCompareSide side) {
    if (FScrolling || !FShown || !FCompare)
        return;
    TFlagGuard scrolling(FScrolling);
    const QModelIndex top = ViewOf(side).indexAt(QPoint(1, 1));
    if (!top.isValid())
        return;
    const TNodeId match = FCompare->NearestMatch(side, TChunkTreeModel::NodeOf(top));
    if (match == NO_NODE)
        return;
    TChunkTreeView& other = ViewOf(side == TCompareSide::File ? TCompareSide::Good : TCompareSide::File);
    other.scrollTo(side == TCompareSide::File ? FModel->IndexOf(match) : FFileModel.IndexOf(match),
                   QAbstractItemView::PositionAtTop);
}

void TComparePanes::FollowHexScroll(const THexPane& from, THexPane& to) {
    if (FScrolling || !FShown)
        return;
    TFlagGuard scrolling(FScrolling);
    to.SetTopRow(from.TopRow());
}
