// The media command table: ids, buttons, tabs and menu entries agree with one another.
#include "ui/media/media_command.h"
#include "ui/media/media_window_layout.h"
#include "ui/menu_bar_model.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Gathers ids from FirstMedia upwards by walking the menu depth first. The set folds duplicates,
// so it can prove that an id is in the menu, not that it is there only once.
void collectMediaEntries(const std::vector<MenuItem>& items, std::set<int32_t>& ids)
{
    for (const MenuItem& item : items) {
        if (item.id >= menu_id::FirstMedia)
            ids.insert(item.id);
        // Outside the if, because a submenu whose own id is below the media range can still hold
        // media entries.
        collectMediaEntries(item.children, ids);
    }
}

TEST(MediaCommandTable, IdsAreUniqueAndNameTheirRow)
{
    std::set<int32_t> ids;
    for (const MediaCommandInfo* info = mediaCommandsBegin(); info != mediaCommandsEnd(); ++info) {
        const int32_t id = mediaCommandId(info->command);
        EXPECT_TRUE(ids.insert(id).second) << id;
        EXPECT_GE(id, kFirstMediaCommandId);
        EXPECT_LE(id, kLastMediaCommandId);
        // An empty optional compares unequal to any command, so this catches an unknown id as well
        // as a wrong one.
        ASSERT_EQ(mediaCommandOf(id), info->command) << id;
        // Compares addresses: the lookup must return this very row, not an equal copy.
        EXPECT_EQ(&mediaCommandInfo(info->command), info) << id;
    }
    EXPECT_FALSE(mediaCommandOf(kFirstMediaCommandId - 1).has_value());
    EXPECT_FALSE(mediaCommandOf(kLastMediaCommandId + 1).has_value());
}

TEST(MediaCommandTable, EveryButtonHasACaptionAndATab)
{
    size_t buttons = 0;
    for (const MediaCommandInfo* info = mediaCommandsBegin(); info != mediaCommandsEnd(); ++info) {
        if (!info->button)
            continue;
        ++buttons;
        EXPECT_FALSE(std::wstring(info->button).empty()) << mediaCommandId(info->command);
        EXPECT_EQ(mediaButtonTab(mediaCommandId(info->command)), info->tab) << mediaCommandId(info->command);
    }
    EXPECT_EQ(buttons, kMediaButtonCount);
    for (const MediaButton& button : mediaButtons())
        EXPECT_TRUE(mediaCommandOf(button.id).has_value()) << button.id;
}

TEST(MediaCommandTable, MenuEntriesAndTableRowsMatch)
{
    std::set<int32_t> inMenu;
    collectMediaEntries(menuBarModel(MenuBarState{}), inMenu);
    for (const int32_t id : inMenu) {
        // Every media entry of the menu is a command of the table (the manager dispatches it).
        ASSERT_TRUE(mediaCommandOf(id).has_value()) << id;
        // RestoreRemovable may stand in the menu while its row has a null menu field; it still
        // needs a row.
        if (id != menu_id::RestoreRemovable) {
            EXPECT_NE(mediaCommandInfo(*mediaCommandOf(id)).menu, nullptr) << id;
        }
    }
    for (const MediaCommandInfo* info = mediaCommandsBegin(); info != mediaCommandsEnd(); ++info) {
        if (info->menu) {
            EXPECT_EQ(inMenu.count(mediaCommandId(info->command)), 1u) << mediaCommandId(info->command);
        }
    }
}

TEST(MediaCommandTable, DriveButtonsOpenTheirDrive)
{
    for (const MediaCommandInfo* info = mediaCommandsBegin(); info != mediaCommandsEnd(); ++info) {
        if (info->tab == MediaTab::DriveRow) {
            // Zero is a drive number of its own, so the check is for a negative value, not for
            // zero.
            EXPECT_GE(info->opensDrive, 0) << mediaCommandId(info->command);
        }
    }
}

}  // namespace
