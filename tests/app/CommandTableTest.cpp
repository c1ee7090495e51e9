#include "CommandTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

// What the popup's handler works out each time it opens; the other states are set where they change.
bool IsPopupState(TEnabledWhen when) {
    return when == TEnabledWhen::ChunkOrFieldSelected || when == TEnabledWhen::ChunkSelected ||
           when == TEnabledWhen::PadByteMissing;
}

} // namespace

// The menus are built in the table's order and every command found through its item, so a row missing,
// doubled or out of place would show as a wrong menu rather than fail to build.
TEST(CommandTable, HoldsEveryItemOnceAndNoKeyTwice) {
    std::map<TMenuItem, int> rowsOfItem;
    std::set<std::string> names;
    std::map<std::string, std::string> keyOwner;
    TMenuPlace lastPlace = TMenuPlace::Main;
    for (const TCommandRow& row : CommandRows()) {
        SCOPED_TRACE(row.Name);
        EXPECT_TRUE(names.insert(row.Name).second) << "object name used twice";
        // The bar's menus, then the popup: each place's rows together.
        EXPECT_GE(row.Place, lastPlace);
        lastPlace = row.Place;
        EXPECT_EQ(row.Item.has_value(), row.Kind == TRowKind::Item);
        if (!row.Item)
            continue;
        ++rowsOfItem[*row.Item];
        EXPECT_EQ(&CommandRow(*row.Item), &row);
        EXPECT_TRUE(row.Checkable || !row.Checked);
        // A popup shortcut runs its item's handler; the popup's states are worked out only for its items.
        EXPECT_TRUE(row.Place != TMenuPlace::Popup || row.Handler);
        EXPECT_TRUE(row.Place == TMenuPlace::Popup || !IsPopupState(row.Enabled));
        // Popup keys act while the tree has the focus, where the window's keys act as well.
        for (const std::string_view key : row.Keys) {
            if (key.empty())
                continue;
            const auto [owner, added] = keyOwner.emplace(std::string(key), row.Name);
            EXPECT_TRUE(added) << std::string(key) << " is also " << owner->second << "'s";
        }
    }
    for (std::size_t i = 0; i < MENU_ITEM_COUNT; ++i)
        EXPECT_EQ(rowsOfItem[static_cast<TMenuItem>(i)], 1) << "item " << i;
}
