// MainMenu1 and PopupMenu1 with their items, and the menu state the commands read and set.
//
// A popup item's shortcut has to act also when the popup last showed the item disabled, since the
// popup handler runs first and decides anew. So the popup's actions stay enabled while the popup is
// closed, and the enabled state the commands set is kept here and shown while the popup, or another
// menu that shows some of its items, is open.
#pragma once

#include "CommandTable.h"
#include "Interfaces.h"

#include <array>

class QAction;
class QMainWindow;
class QMenu;
class QWidget;

class TMainMenus : public IMenu {
public:
    // Builds the main menu into Window and the popup menu for Tree, whose shortcuts act while Tree has
    // the focus, from the command table; the keys of the hex pane's items act while HexPane has it.
    TMainMenus(QMainWindow& window, QWidget& tree, QWidget& hexPane);

    [[nodiscard]] bool Checked(TMenuItem item) const override;
    void SetChecked(TMenuItem item, bool checked) override;
    [[nodiscard]] bool Enabled(TMenuItem item) const override { return FEnabled[Index(item)]; }
    void SetEnabled(TMenuItem item, bool enabled) override;
    void SetCaption(TMenuItem item, const std::string& caption) override;

    [[nodiscard]] QAction* Action(TMenuItem item) const { return FActions[Index(item)]; }
    [[nodiscard]] QMenu* PopupMenu1() const { return FPopup; }
    [[nodiscard]] QMenu* Menu(TMenuPlace place) const { return FMenus[static_cast<std::size_t>(place)]; }
    // The Main menu's Recent Files submenu, whose entries TRecentFilesMenu keeps.
    [[nodiscard]] QMenu* RecentFiles() const { return FRecentFiles; }
    [[nodiscard]] static bool IsPopupItem(TMenuItem item);
    // While the popup is open its items show the enabled state the commands set.
    void ShowPopupStates(bool shown);

private:
    static constexpr std::size_t ITEMS = MENU_ITEM_COUNT;
    static std::size_t Index(TMenuItem item) { return static_cast<std::size_t>(item); }
    // Makes the action of an item row of the command table; Tree gets the popup's, HexPane the keys of
    // its own.
    void Make(QMainWindow& window, const TCommandRow& row, QWidget& tree, QWidget& hexPane);
    void ApplyEnabled(TMenuItem item);

    std::array<QAction*, ITEMS> FActions{};
    std::array<bool, ITEMS> FEnabled{};
    std::array<QMenu*, MENU_PLACE_COUNT> FMenus{};
    QMenu* FPopup = nullptr;
    QMenu* FRecentFiles = nullptr;
    bool FPopupShown = false;
};
