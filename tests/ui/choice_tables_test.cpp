// The choice tables behind the themed panels: each answer id is a button of its panel, so
// within one table the ids differ, and none is OK or Cancel, which every panel answers too.
#include "ui/media/import_choices.h"
#include "ui/media/media_commands.h"
#include "ui/panels/panel_keys.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

template <typename Row>
std::vector<int32_t> idsOf(const std::vector<Row>& rows)
{
    std::vector<int32_t> ids;
    for (const Row& row : rows)
        ids.push_back(row.id);
    return ids;
}

TEST(ChoiceTables, EveryAnswerIdIsItsOwnAndNeitherOkNorCancel)
{
    const std::vector<std::pair<std::string, std::vector<int32_t>>> tables{
        {"import destination", idsOf(importDestinationChoices())},
        {"import policy", idsOf(importPolicyChoices())},
        {"conflict", idsOf(conflictChoices())},
        {"blank floppy", idsOf(blankFloppyChoices())},
    };
    for (const auto& [name, ids] : tables) {
        EXPECT_FALSE(ids.empty()) << name;
        EXPECT_EQ(std::set<int32_t>(ids.begin(), ids.end()).size(), ids.size()) << name << ": an id twice";
        for (int32_t id : ids)
            EXPECT_TRUE(id != kPanelOk && id != kPanelCancel) << name << ": " << id;
    }
}

}  // namespace
