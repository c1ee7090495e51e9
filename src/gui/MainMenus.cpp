#include "MainMenus.h"

#include "CommandTable.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

TMainMenus::TMainMenus(QMainWindow& window, QWidget& tree, QWidget& hexPane) {
    FEnabled.fill(true);
    QMenuBar* bar = window.menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    // An item that stands in two menus is one action, made by its own row, which may come after the
    // other place's.
    for (const TCommandRow& row : CommandRows())
        if (row.Kind == TRowKind::Item)
            Make(window, row, tree, hexPane);
    for (const TCommandRow& row : CommandRows()) {
        QMenu*& menu = FMenus[static_cast<std::size_t>(row.Place)];
        if (!menu) {
            const TMenuTitle& title = MENU_TITLES[static_cast<std::size_t>(row.Place)];
            if (row.Place == TMenuPlace::Popup)
                menu = FPopup = new QMenu(&tree);
            else
                menu = bar->addMenu(QString::fromLatin1(title.Caption));
            menu->setObjectName(QString::fromLatin1(title.Name));
        }
        if (row.Kind == TRowKind::Separator)
            menu->addSeparator()->setObjectName(QString::fromLatin1(row.Name));
        else if (row.Kind == TRowKind::Submenu) {
            FRecentFiles = menu->addMenu(QString::fromLatin1(row.Caption));
            FRecentFiles->setObjectName(QString::fromLatin1(row.Name));
            FRecentFiles->menuAction()->setObjectName(QString::fromLatin1(row.Name));
        } else
            menu->addAction(Action(*row.Item));
    }
}

void TMainMenus::Make(QMainWindow& window, const TCommandRow& row, QWidget& tree, QWidget& hexPane) {
    auto* action = new QAction(QString::fromLatin1(row.Caption), &window);
    action->setObjectName(QString::fromLatin1(row.Name));
    QList<QKeySequence> keys;
    for (const std::string_view key : row.Keys)
        if (!key.empty())
            keys << QKeySequence(QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size())),
                                 QKeySequence::PortableText);
    action->setShortcuts(keys);
    action->setCheckable(row.Checkable);
    action->setChecked(row.Checked);
    if (row.Tag != 0)
        action->setData(row.Tag);
    FActions[Index(*row.Item)] = action;
    if (row.HexPaneKeys) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        hexPane.addAction(action);
        return;
    }
    if (row.Place != TMenuPlace::Popup)
        return;
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Qt leaves shortcuts out of context menus on most desktops; this menu is where people learn them.
    action->setShortcutVisibleInContextMenu(true);
    tree.addAction(action);
}

bool TMainMenus::Checked(TMenuItem item) const {
    return Action(item)->isChecked();
}

void TMainMenus::SetChecked(TMenuItem item, bool checked) {
    Action(item)->setChecked(checked);
}

bool TMainMenus::IsPopupItem(TMenuItem item) {
    return CommandRow(item).Place == TMenuPlace::Popup;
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
    for (const TCommandRow& row : CommandRows())
        if (row.Item && row.Place == TMenuPlace::Popup)
            ApplyEnabled(*row.Item);
}

void TMainMenus::ApplyEnabled(TMenuItem item) {
    Action(item)->setEnabled((!IsPopupItem(item) || FPopupShown) ? FEnabled[Index(item)] : true);
}
