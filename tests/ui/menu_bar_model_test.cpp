// The menu bar's entries, texts and marks from the window's settings and the status.
#include "ui/menu_bar_model.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Every entry with an id, by id (the first of a repeated id), and every entry in order.
void collect(const std::vector<MenuItem>& items, std::map<int32_t, MenuItem>& byId, std::vector<MenuItem>& all)
{
    // An entry is stored before its children, so all lists every popup ahead of what it holds, in
    // the order seen on screen.
    for (const MenuItem& item : items) {
        all.push_back(item);
        // An id of 0 counts as having no id. Such entries are still in all, but without this test
        // they would share key 0 in the map.
        if (item.id != 0)
            byId.emplace(item.id, item);
        collect(item.children, byId, all);
    }
}

struct Flattened {
    std::map<int32_t, MenuItem> byId;
    std::vector<MenuItem> all;
};
Flattened flatten(const MenuBarModel& model)
{
    Flattened f;
    collect(model, f.byId, f.all);
    return f;
}

// This works from byId, so a checked entry without an id, or a second entry with a repeated id,
// does not show up in the result.
std::set<int32_t> checkedIds(const Flattened& f)
{
    std::set<int32_t> ids;
    for (const auto& [id, item] : f.byId) {
        if (item.checked)
            ids.insert(id);
    }
    return ids;
}

TEST(MenuBarModel, BarHoldsTheMainWindowsCommandsAndTheMediaEntries)
{
    const MenuBarModel bar = menuBarModel({});
    std::vector<std::wstring> titles;
    for (const MenuItem& popup : bar)
        titles.push_back(popup.text);
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"&File", L"&Machine", L"&Drives", L"Hard D&isk", L"&View", L"&Sound",
                                                 L"&Help"}));

    const Flattened f = flatten(bar);
    std::set<int32_t> own;
    // The ids from FirstMedia upwards are left out here, so the exact set below pins down the
    // window's own commands and catches one added or dropped by accident.
    for (const auto& [id, item] : f.byId) {
        if (id < menu_id::FirstMedia)
            own.insert(id);
    }
    // 107 is unused; 119 and 120 are reached through the bays only.
    EXPECT_EQ(own, (std::set<int32_t>{101, 102, 103, 104, 105, 106, 108, 109, 110, 111, 112, 113,
                                      114, 115, 116, 117, 118, 121, 122, 123, 124, 125, 126}));
    // The ampersand marks the access key, and the text after the tab is the shortcut that Windows
    // draws in its own column.
    EXPECT_EQ(f.byId.at(2000).text, L"&Media Manager...\tCtrl+Shift+M");
    EXPECT_EQ(f.byId.at(2011).text, L"C: Browse files...\tCtrl+Shift+C");
    EXPECT_EQ(f.byId.at(126).text, L"&486SX - Fast");
    EXPECT_EQ(f.byId.at(111).text, L"E&xit");
    for (int32_t radio : {104, 105, 106, 116, 117, 123, 124, 125, 126})
        EXPECT_EQ(f.byId.at(radio).kind, MenuItemKind::Radio) << radio;
    for (int32_t check : {103, 118, 122, 2020})
        EXPECT_EQ(f.byId.at(check).kind, MenuItemKind::Check) << check;
}

TEST(MenuBarModel, TextsAndMarksFollowTheStateInEveryMachineState)
{
    // The states are filled by position, so a reordered bool in MenuBarState would still compile
    // but change the cases. Across the rows the second flag decides 122, the third 103 and the
    // fourth 118. Volumes 25, 70 and 100 mark 104, 105 and 106; the unknown volume 33 falls back
    // to 105 and the unknown processor to 123.
    struct Case {
        const char* name;
        MenuBarState state;
        const wchar_t* pauseText;
        std::set<int32_t> checked;
    } cases[] = {
        {"running at the defaults", {}, L"&Pause", {105, 116, 118, 122, 123, 2020}},
        {"paused, muted, 286, volume 25",
         {true, true, true, false, false, false, ProcessorModel::Cpu80286, 25},
         L"&Resume",
         {103, 104, 117, 122, 124}},
        {"paused on 386, volume 100, no DOS mouse",
         {true, false, false, true, true, true, ProcessorModel::Cpu80386, 100},
         L"&Resume",
         {106, 116, 118, 125, 2020}},
        {"fatal: the machine stopped, the settings stand",
         {false, true, false, false, true, true, ProcessorModel::Cpu80486, 70},
         L"&Pause",
         {105, 116, 122, 126, 2020}},
        {"an unknown processor and volume",
         {false, true, false, true, true, true, ProcessorModel{1234}, 33},
         L"&Pause",
         {105, 116, 118, 122, 123, 2020}},
    };
    for (const Case& c : cases) {
        const Flattened f = flatten(menuBarModel(c.state));
        EXPECT_EQ(f.byId.at(101).text, c.pauseText) << c.name;
        // Comparing the whole set also catches a radio group with two marks or none, which a check
        // of single ids would miss.
        EXPECT_EQ(checkedIds(f), c.checked) << c.name;
        // The loop goes over all, not byId, so that entries without an id are covered too.
        for (const MenuItem& item : f.all)
            EXPECT_TRUE(item.enabled) << c.name << ": every entry stays enabled";
    }
}

TEST(MenuBarModel, CommandsGoToTheWindowOrTheMediaManager)
{
    std::vector<int32_t> own, media;
    int updates = 0;
    CommandTargets targets{[&](int32_t id) { own.push_back(id); }, [&](int32_t id) { media.push_back(id); },
                           [&] { ++updates; }};
    // Ids 101 and 126 go to the first target and each run the update callback. Ids 2001 and 2020
    // go to the media target and run no update, which leaves the count at 2.
    for (int32_t id : {101, 2001, 126, 2020})
        dispatchCommand(id, targets);
    EXPECT_EQ(own, (std::vector<int32_t>{101, 126}));
    EXPECT_EQ(media, (std::vector<int32_t>{2001, 2020}));
    EXPECT_EQ(updates, 2) << "media commands refresh the menu themselves";

    targets.media = nullptr;  // no media manager
    // With the media target empty, 2004 must not fall through to the window's own handler. The
    // update callback still runs, so the count goes from 2 to 3.
    dispatchCommand(2004, targets);
    EXPECT_EQ(own.size(), 2u);
    EXPECT_EQ(updates, 3);

    EXPECT_EQ(processorForCommand(123), ProcessorModel::Cpu8088);
    EXPECT_EQ(processorForCommand(126), ProcessorModel::Cpu80486);
    // An id outside the processor group gives an empty optional, while the volume lookup answers 0
    // for an id that is no volume entry, such as 107.
    EXPECT_FALSE(processorForCommand(122).has_value());
    EXPECT_EQ(volumeForCommand(104), 25);
    EXPECT_EQ(volumeForCommand(106), 100);
    EXPECT_EQ(volumeForCommand(107), 0);
}

}  // namespace
