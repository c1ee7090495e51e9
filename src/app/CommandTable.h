// Every item of the main window's menus and of the tree's popup, in the order they show: the window
// builds its menus, shortcuts and connections from this table, and the command logic enables and runs
// the items through it.
#pragma once

#include "Interfaces.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

class TFormCommands;

// Main, Edit and Options stand in the menu bar in that order; Popup is the tree's popup menu.
enum class TMenuPlace : std::uint8_t { Main, Edit, Options, Popup };
inline constexpr std::size_t MENU_PLACE_COUNT = static_cast<std::size_t>(TMenuPlace::Popup) + 1;

struct TMenuTitle {
    const char* Name;
    const char* Caption; // "" for the popup
};
inline constexpr std::array<TMenuTitle, MENU_PLACE_COUNT> MENU_TITLES = {
    {{"Main1", "&Main"}, {"Edit1", "&Edit"}, {"Options1", "&Options"}, {"PopupMenu1", ""}}};

enum class TRowKind : std::uint8_t {
    Item,
    Separator,
    Submenu, // Recent Files, whose entries TRecentFilesMenu keeps
    // An item of the popup that stands in another menu too, where users look for it: the same item, its
    // caption, keys, state and command those of its own row.
    AlsoShown,
};

// What an item's enabled state follows; the command logic that knows the state sets it (EnableItems),
// the popup's whenever the popup opens or one of its shortcuts is pressed.
enum class TEnabledWhen : std::uint8_t {
    Always,
    FileScanned,          // the scanner still has the file it listed
    UndoRecorded,         // the write history has a step to undo
    RedoRecorded,         // ... and to redo
    Comparing,            // a file is compared with the open one
    ChunkOrFieldSelected, // the tree's selection is not the root
    ChunkSelected,        // a chunk node, or a field of one
    PadByteMissing,       // the selected chunk has an odd size and no pad byte after it
};

// Runs an item's command; Item is the row's own.
using TCommandHandler = void (*)(TFormCommands& commands, TMenuItem item);

struct TCommandRow {
    TMenuPlace Place;
    // The object name ("OpenFile1"; a separator's "N1"; an AlsoShown row's, that of its item's row).
    const char* Name;
    TRowKind Kind = TRowKind::Item;
    std::optional<TMenuItem> Item = std::nullopt;
    // "&" before the access key.
    const char* Caption = "";
    // Keys in Qt's portable text ("Ctrl+Shift+Z", "F5", "*"), the first the one the menu shows; "" for
    // none. Popup keys act while the tree has the focus, those of a HexPaneKeys row while the hex pane
    // has it, the others anywhere in the window.
    std::array<std::string_view, 2> Keys{};
    bool HexPaneKeys = false;
    bool Checkable = false;
    // As a first run starts, before the settings are read.
    bool Checked = false;
    TEnabledWhen Enabled = TEnabledWhen::Always;
    // Null for the items the window runs itself: the Find bar, Go to Offset's move of the hex pane, and
    // the Hex Pane check, which shows or hides the pane.
    TCommandHandler Handler = nullptr;
    // The item's data (TAG_COLLAPSE_ALL, TAG_EXPAND_ALL), 0 for none.
    int Tag = 0;
    // The command shows another file, or the file anew: the keyboard goes back to the tree after it,
    // wherever it was, so that no key typed next lands in the hex pane by accident.
    bool ReplacesView = false;
    // The command writes into the open file (or, for a rebuild, makes a new one from it): disabled while
    // the window shows one form of a file alone, read-only.
    bool WritesFile = false;
};

[[nodiscard]] std::span<const TCommandRow> CommandRows();
// The row of Item (every item has one), not an AlsoShown one.
[[nodiscard]] const TCommandRow& CommandRow(TMenuItem item);

// Enables every item that follows When, or disables them.
void EnableItems(IMenu& menu, TEnabledWhen when, bool enabled);
