#include "MainMenus.h"

#include "FormCommands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <iterator>

TMainMenus::TMainMenus(QMainWindow& window, QWidget& tree) {
    FEnabled.fill(true);
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));

    QMenu* main = bar->addMenu(QStringLiteral("&Main"));
    main->setObjectName(QStringLiteral("Main1"));
    Add(*main, TMenuItem::OpenFile1, "OpenFile1", "Open File...", Qt::CTRL | Qt::Key_O);
    FRecentFiles = main->addMenu(QStringLiteral("Recent &Files"));
    FRecentFiles->setObjectName(QStringLiteral("RecentFiles1"));
    FRecentFiles->menuAction()->setObjectName(QStringLiteral("RecentFiles1"));
    Add(*main, TMenuItem::CompareWith1, "CompareWith1", "Compare &With...", Qt::CTRL | Qt::SHIFT | Qt::Key_O);
    Add(*main, TMenuItem::CloseComparison1, "CloseComparison1", "Close Compari&son", {});
    // F5 is the desktop's usual key for reloading what is on show, besides the design's Ctrl+R.
    Add(*main, TMenuItem::ReanalyseFile1, "ReanalyseFile1", "&Reanalyse File", Qt::CTRL | Qt::Key_R)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_R), QKeySequence(Qt::Key_F5)});
    Add(*main, TMenuItem::MendSizes1, "MendSizes1", "&Mend Sizes...", {});
    Add(*main, TMenuItem::CutTrailingBytes1, "CutTrailingBytes1", "Cut &Trailing Bytes", {});
    main->addSeparator()->setObjectName(QStringLiteral("N1"));
    Add(*main, TMenuItem::About1, "About1", "&About...", Qt::Key_F1);
    main->addSeparator()->setObjectName(QStringLiteral("N2"));
    // Ctrl+Q is the desktop's usual key for quitting, besides the design's Alt+Q.
    Add(*main, TMenuItem::Close1, "Close1", "&Close", Qt::ALT | Qt::Key_Q)
        ->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_Q)});

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    Add(*edit, TMenuItem::UndoWrite1, "UndoWrite1", "&Undo Write", Qt::CTRL | Qt::Key_Z);
    Add(*edit, TMenuItem::RedoWrite1, "RedoWrite1", "&Redo Write", Qt::CTRL | Qt::Key_Y)
        ->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});

    edit->addSeparator()->setObjectName(QStringLiteral("N6"));
    Add(*edit, TMenuItem::Find1, "Find1", "&Find...", Qt::CTRL | Qt::Key_F);
    Add(*edit, TMenuItem::FindNext1, "FindNext1", "Find &Next", Qt::Key_F3);
    Add(*edit, TMenuItem::FindPrevious1, "FindPrevious1", "Find &Previous", Qt::SHIFT | Qt::Key_F3);
    Add(*edit, TMenuItem::GoToOffset1, "GoToOffset1", "&Go to Offset...", Qt::CTRL | Qt::Key_G);
    edit->addSeparator()->setObjectName(QStringLiteral("N8"));
    Add(*edit, TMenuItem::NextDifference1, "NextDifference1", "Next &Difference", Qt::Key_F8);
    Add(*edit, TMenuItem::PreviousDifference1, "PreviousDifference1", "Pre&vious Difference",
        Qt::SHIFT | Qt::Key_F8);

    QMenu* options = bar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("Options1"));
    Add(*options, TMenuItem::AnalyseChunkData1, "AnalyseChunkData1", "Analyse Chunk Data", {});
    options->addSeparator()->setObjectName(QStringLiteral("N4"));
    Add(*options, TMenuItem::BigEndian1, "BigEndian1", "&Big Endian", Qt::CTRL | Qt::Key_B);
    Add(*options, TMenuItem::OddChunkPadding1, "OddChunkPadding1", "Odd Chunk &Padding",
        Qt::CTRL | Qt::Key_P);
    Add(*options, TMenuItem::LenientSizes1, "LenientSizes1", "&Lenient Sizes", {});
    Add(*options, TMenuItem::DetectByteOrder1, "DetectByteOrder1", "&Detect Byte Order", {});
    options->addSeparator()->setObjectName(QStringLiteral("N5"));
    Add(*options, TMenuItem::HexPane1, "HexPane1", "&Hex Pane", Qt::CTRL | Qt::Key_H)->setCheckable(true);
    Add(*options, TMenuItem::TreeFont1, "TreeFont1", "Tree &Font...", {});
    for (TMenuItem item : SCAN_OPTION_ITEMS)
        Action(item)->setCheckable(true);
    // The options as a first run starts.
    for (TMenuItem item : {TMenuItem::AnalyseChunkData1, TMenuItem::OddChunkPadding1,
                           TMenuItem::LenientSizes1, TMenuItem::DetectByteOrder1, TMenuItem::HexPane1})
        Action(item)->setChecked(true);

    FPopup = new QMenu(&tree);
    FPopup->setObjectName(QStringLiteral("PopupMenu1"));
    Add(*FPopup, TMenuItem::EditChunk1, "EditChunk1", "&Edit Chunk...", Qt::Key_F4);
    Add(*FPopup, TMenuItem::CopyChunkOffset1, "CopyChunkOffset1", "Copy Chunk &Offset", Qt::CTRL | Qt::Key_C);
    FPopup->addSeparator()->setObjectName(QStringLiteral("N7"));
    Add(*FPopup, TMenuItem::SaveChunkDataAs1, "SaveChunkDataAs1", "Save Chunk &Data As...",
        Qt::CTRL | Qt::Key_S);
    Add(*FPopup, TMenuItem::SaveChunkAs1, "SaveChunkAs1", "Save Chunk &As...",
        Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    Add(*FPopup, TMenuItem::ReplaceChunkData1, "ReplaceChunkData1", "&Replace Chunk Data...",
        Qt::CTRL | Qt::SHIFT | Qt::Key_R);
    Add(*FPopup, TMenuItem::InsertChunk1, "InsertChunk1", "&Insert Chunk...", Qt::Key_Insert);
    Add(*FPopup, TMenuItem::AddPadByte1, "AddPadByte1", "Add &Pad Byte", Qt::CTRL | Qt::SHIFT | Qt::Key_P);
    Add(*FPopup, TMenuItem::DeleteChunk1, "DeleteChunk1", "De&lete Chunk", Qt::Key_Delete);
    FPopup->addSeparator()->setObjectName(QStringLiteral("N3"));
    Add(*FPopup, TMenuItem::CollapseAll1, "CollapseAll1", "&Collapse All", Qt::CTRL | Qt::Key_Left)
        ->setData(TAG_COLLAPSE_ALL);
    QAction* expandAll =
        Add(*FPopup, TMenuItem::ExpandAll1, "ExpandAll1", "&Expand All", Qt::CTRL | Qt::Key_Right);
    expandAll->setData(TAG_EXPAND_ALL);
    // "*" is the tree views' own key for expanding a whole branch. Qt's version of it lays the branch
    // out node by node and ignores the tree's depth limit; the program's Expand All does neither.
    expandAll->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Right), QKeySequence(Qt::Key_Asterisk)});
    for (QAction* action : FPopup->actions()) {
        if (action->isSeparator())
            continue;
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Qt leaves shortcuts out of context menus on most desktops; this menu is where people learn them.
        action->setShortcutVisibleInContextMenu(true);
        tree.addAction(action);
    }
}

QAction* TMainMenus::Add(QMenu& menu, TMenuItem item, const char* name, const char* caption,
                         const QKeySequence& shortcut) {
    QAction* action = menu.addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    FActions[Index(item)] = action;
    return action;
}

bool TMainMenus::Checked(TMenuItem item) const {
    return Action(item)->isChecked();
}

void TMainMenus::SetChecked(TMenuItem item, bool checked) {
    Action(item)->setChecked(checked);
}

bool TMainMenus::IsPopupItem(TMenuItem item) {
    return std::find(std::begin(POPUP_ITEMS), std::end(POPUP_ITEMS), item) != std::end(POPUP_ITEMS);
}

void TMainMenus::SetCaption(TMenuItem item, const std::string& caption) {
    Action(item)->setText(QString::fromUtf8(caption));
}

void TMainMenus::SetEnabled(TMenuItem item, bool enabled) {
    FEnabled[Index(item)] = enabled;
    ApplyEnabled(item);
}

void TMainMenus::ShowPopupStates(bool shown) {
    FPopupShown = shown;
    for (TMenuItem item : POPUP_ITEMS)
        ApplyEnabled(item);
}

void TMainMenus::ApplyEnabled(TMenuItem item) {
    Action(item)->setEnabled((!IsPopupItem(item) || FPopupShown) ? FEnabled[Index(item)] : true);
}
