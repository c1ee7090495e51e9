#include "CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// What the popup's handler works out each time it opens; the other states are set where they change.
bool IsPopupState(TEnabledWhen when) {
    return when == TEnabledWhen::ChunkOrFieldSelected || when == TEnabledWhen::ChunkSelected ||
           when == TEnabledWhen::PadByteMissing;
}

// Where a key acts, and the row it belongs to.
struct TKeyOwner {
    std::string Scope;
    std::string Name;
};

} // namespace

// The menus are built in the table's order and every command found through its item, so a row missing,
// doubled or out of place would show as a wrong menu rather than fail to build.
TEST(CommandTable, HoldsEveryItemOnceAndNoKeyTwice) {
    std::map<TMenuItem, int> rowsOfItem;
    std::set<std::string> names;
    std::map<std::string, TKeyOwner> keyOwner;
    TMenuPlace lastPlace = TMenuPlace::Main;
    for (const TCommandRow& row : CommandRows()) {
        SCOPED_TRACE(row.Name);
        // The bar's menus, then the popup: each place's rows together.
        EXPECT_GE(row.Place, lastPlace);
        lastPlace = row.Place;
        EXPECT_EQ(row.Item.has_value(), row.Kind == TRowKind::Item || row.Kind == TRowKind::AlsoShown);
        if (row.Kind == TRowKind::AlsoShown) {
            // The popup's item once more in a menu of the bar, named, keyed and run by its own row.
            const TCommandRow& own = CommandRow(*row.Item);
            EXPECT_EQ(own.Place, TMenuPlace::Popup);
            EXPECT_NE(row.Place, TMenuPlace::Popup);
            EXPECT_STREQ(row.Name, own.Name);
            EXPECT_EQ(row.Handler, nullptr);
            EXPECT_TRUE(row.Keys[0].empty());
            continue;
        }
        EXPECT_TRUE(names.insert(row.Name).second) << "object name used twice";
        if (!row.Item)
            continue;
        ++rowsOfItem[*row.Item];
        EXPECT_EQ(&CommandRow(*row.Item), &row);
        EXPECT_TRUE(row.Checkable || !row.Checked);
        // A popup shortcut runs its item's handler; the popup's states are worked out only for its items.
        EXPECT_TRUE(row.Place != TMenuPlace::Popup || row.Handler);
        EXPECT_TRUE(row.Place == TMenuPlace::Popup || !IsPopupState(row.Enabled));
        // Popup keys act while the tree has the focus, the hex pane's while it has the focus, and the
        // window's keys everywhere: a key may serve the tree and the pane, but not the window and either.
        const char* scope = row.Place == TMenuPlace::Popup ? "tree" : row.HexPaneKeys ? "hex pane" : "window";
        for (const std::string_view key : row.Keys) {
            if (key.empty())
                continue;
            const auto [owner, added] = keyOwner.emplace(std::string(key), TKeyOwner{scope, row.Name});
            const bool shared = !added && owner->second.Scope != std::string("window") &&
                                std::string(scope) != "window" && owner->second.Scope != std::string(scope);
            EXPECT_TRUE(added || shared) << std::string(key) << " is also " << owner->second.Name << "'s";
        }
    }
    for (std::size_t i = 0; i < MENU_ITEM_COUNT; ++i)
        EXPECT_EQ(rowsOfItem[static_cast<TMenuItem>(i)], 1) << "item " << i;
}

// Typing over bytes is a mode of the Edit menu, off as every run starts; Ins turns it on and off where it
// types, in the hex pane, and still inserts a chunk in the tree.
TEST(CommandTable, OverwriteBytesIsAnEditModeOffAtTheStart) {
    const TCommandRow& row = CommandRow(TMenuItem::OverwriteBytes1);
    EXPECT_EQ(row.Place, TMenuPlace::Edit);
    EXPECT_STREQ(row.Caption, "&Overwrite Bytes");
    EXPECT_TRUE(row.Checkable);
    EXPECT_FALSE(row.Checked);
    EXPECT_TRUE(row.HexPaneKeys);
    EXPECT_EQ(row.Keys[0], "Ins");
    EXPECT_NE(row.Handler, nullptr);
    const TCommandRow& insert = CommandRow(TMenuItem::InsertChunk1);
    EXPECT_EQ(insert.Place, TMenuPlace::Popup);
    EXPECT_EQ(insert.Keys[0], "Ins");
}

// The commands after which the keyboard goes back to the tree: those that show another file or the file
// anew, and no other.
TEST(CommandTable, TheCommandsThatReplaceTheViewAreMarked) {
    std::set<TMenuItem> marked;
    for (const TCommandRow& row : CommandRows())
        if (row.ReplacesView) {
            ASSERT_TRUE(row.Item) << row.Name;
            marked.insert(*row.Item);
        }
    EXPECT_EQ(marked, (std::set<TMenuItem>{TMenuItem::OpenFile1, TMenuItem::CompareWith1,
                                           TMenuItem::CloseComparison1, TMenuItem::ReanalyseFile1}));
}

// The changes of structure stand in the Edit menu too, in the popup's order; Ctrl+S, which desktop users
// read as saving the file, saves no chunk.
TEST(CommandTable, TheChangesOfStructureStandInTheEditMenuToo) {
    std::vector<TMenuItem> inEdit;
    std::vector<TMenuItem> inPopup;
    for (const TCommandRow& row : CommandRows()) {
        if (row.Kind == TRowKind::AlsoShown && row.Place == TMenuPlace::Edit)
            inEdit.push_back(*row.Item);
        for (const std::string_view key : row.Keys)
            EXPECT_NE(key, "Ctrl+S") << row.Name;
    }
    for (const TCommandRow& row : CommandRows())
        if (row.Kind == TRowKind::Item && row.Place == TMenuPlace::Popup &&
            std::find(inEdit.begin(), inEdit.end(), *row.Item) != inEdit.end())
            inPopup.push_back(*row.Item);
    EXPECT_EQ(inEdit, (std::vector<TMenuItem>{TMenuItem::SaveChunkDataAs1, TMenuItem::SaveChunkAs1,
                                              TMenuItem::ReplaceChunkData1, TMenuItem::InsertChunk1,
                                              TMenuItem::AddPadByte1, TMenuItem::DeleteChunk1}));
    EXPECT_EQ(inPopup, inEdit);
    EXPECT_EQ(CommandRow(TMenuItem::SaveChunkDataAs1).Keys[0], "Ctrl+E");
    EXPECT_EQ(CommandRow(TMenuItem::SaveChunkAs1).Keys[0], "Ctrl+Shift+E");
}
