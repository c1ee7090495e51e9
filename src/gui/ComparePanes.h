// The compared file's parts of the main window (Compare With...): its tree beside the first file's,
// read-only (no popup menu, no editing keys), and its hex pane beside the first file's, without typing;
// hidden while nothing is compared. While comparing, the hex panes go below the trees, so that each file
// has a column of its own, its tree above its bytes, and both trees the window's width to share. Through the
// comparison's commands the two trees expand, collapse, select and scroll together, and each hex pane shows
// its file's bytes of the selected node, those that differ from the other's marked; the two panes scroll
// together.
#pragma once

#include "ChunkTreeModel.h"
#include "CompareCommands.h"
#include "WindowServices.h"

#include <QObject>

#include <functional>

class TChunkTreeView;
class THexPane;
class QSplitter;

class TComparePanes : public QObject, public ICompareView {
    Q_OBJECT

public:
    // Adds the compared file's tree over Store to Trees, beside FileTree, and its hex pane to HexPanes,
    // beside FilePane. TreesAndHex holds the trees' part of the window and HexPanes side by side, and
    // one above the other while comparing.
    TComparePanes(TTreeStore& store, TChunkTreeModel& fileModel, TChunkTreeView& fileTree, QSplitter& trees,
                  THexPane& filePane, QSplitter& hexPanes, QSplitter& treesAndHex);
    // The view and the model go before the store they read.
    ~TComparePanes() override;
    TComparePanes(const TComparePanes&) = delete;
    TComparePanes& operator=(const TComparePanes&) = delete;

    // Connects the trees and panes to the commands, each reaction run as a command by Run.
    void Connect(TCompareCommands& compare, std::function<void(const std::function<void()>&)> run);

    [[nodiscard]] TChunkTreeView* Tree() const { return FTree; }
    [[nodiscard]] TChunkTreeModel* Model() const { return FModel; }
    [[nodiscard]] THexPane* HexPane() const { return FHexPane; }

    // The bytes of the node selected in each tree, held against each other while comparing.
    void ShowSelectedBytes();

    void ShowComparison(const std::string& fileName, const std::string& goodName) override;
    void HideComparison() override;
    void MarksChanged() override;
    [[nodiscard]] bool Shown() const { return FShown; }

signals:
    // The window's parts are laid out as without a comparison again.
    void Hidden();

private:
    // The other tree scrolls so that the match of the node at Side's top (or of the nearest node above
    // it that has one) is at its top.
    void FollowScroll(TCompareSide side);
    void FollowHexScroll(const THexPane& from, THexPane& to);
    [[nodiscard]] TChunkTreeView& ViewOf(TCompareSide side) const;

    TChunkTreeModel& FFileModel;
    TChunkTreeView& FFileTree;
    QSplitter& FTrees;
    THexPane& FFilePane;
    QSplitter& FHexPanes;
    QSplitter& FTreesAndHex;
    TChunkTreeModel* FModel = nullptr;
    TChunkTreeView* FTree = nullptr;
    THexPane* FHexPane = nullptr;
    TCompareCommands* FCompare = nullptr;
    std::function<void(const std::function<void()>&)> FRun;
    // Set while one view scrolls after the other, so that it is not followed back.
    bool FScrolling = false;
    bool FShown = false;
};
