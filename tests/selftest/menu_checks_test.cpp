// The Processor menu check and the full-screen check on menus as read from Windows:
// the real menu bar's model passes for every running processor; small fake menus with
// one fault each fail with the fault's message.
#include "selftest/menu_checks.h"

#include "selftest/self_test_failure.h"
#include "tests/selftest/check_failure.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The kind is left at the MenuItem default, which the search for the Processor menu does not take
// for a submenu; a test below relies on that.
MenuItem command(int32_t id, const wchar_t* text, bool checked = false, bool enabled = true)
{
    MenuItem item;
    item.id = id;
    item.text = text;
    item.checked = checked;
    item.enabled = enabled;
    return item;
}

// Sets the kind explicitly, because an item counts as a submenu by its kind: a popup with an empty
// child list is still a popup. The children are taken by value and moved in, so callers can pass a
// temporary list or keep their own copy.
MenuItem popup(const wchar_t* text, std::vector<MenuItem> children)
{
    MenuItem item;
    item.text = text;
    item.kind = MenuItemKind::Popup;
    item.children = std::move(children);
    return item;
}

// The faultless menu that the fault cases start from. Their lambdas address items by position (0
// the 8088, 1 the 286, 2 the 386, 3 the 486SX), so reordering this list changes what each case
// spoils. Only the 8088 carries both the check mark and the default label, and the ids rise by one
// from 123.
std::vector<MenuItem> processorItems()
{
    return {command(123, L"&8088 - 4.77 MHz (default)", true), command(124, L"&286 - 8 MHz"),
            command(125, L"&386 - 33 MHz"), command(126, L"&486SX - Fast")};
}

// A bar with the Processor popup one level down, as the real one has it.
std::vector<MenuItem> barWith(std::vector<MenuItem> processor)
{
    // A separator has neither text nor children, so both checks also have to walk past an item of
    // that kind.
    MenuItem separator;
    separator.kind = MenuItemKind::Separator;
    return {popup(L"&File", {command(2001, L"&Mount or Import...")}),
            popup(L"&Machine", {command(101, L"&Pause"), separator, popup(L"&Processor", std::move(processor)),
                                command(111, L"E&xit")})};
}

// Ties the checks to the product's own menu model, so a change to the menu that the self-test
// would reject shows up here without opening a window. An empty string from checkFailure means
// that the check did not throw.
TEST(MenuChecks, TheRealMenuBarPassesForEveryRunningProcessor)
{
    for (ProcessorModel processor : kProcessorModels) {
        MenuBarState state;
        state.processor = processor;
        // The bar is kept in a local because the menu pointer found next points into it.
        const MenuBarModel bar = menuBarModel(state);
        const MenuItem* menu = findProcessorMenu(bar);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(checkFailure([&] { checkProcessorItems(menu, processor); }), "") << processorModelNumber(processor);
        EXPECT_EQ(checkFailure([&] { checkNoFullscreenItem(bar); }), "");
    }
}

// Every case spoils a fresh copy of the good menu in one respect and names the message expected
// for it. The running processor matters as much as the menu: the untouched items pass for the 8088
// but fail with kCheckmarkWrong when the 80486 runs, since the tick is still on item 0.
TEST(MenuChecks, EachFaultOfTheProcessorMenuFailsWithItsMessage)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<MenuItem>&)> spoil;
        ProcessorModel running;
        const char* message;
    };
    // Two examples: erasing item 2 leaves ids 123, 124 and 126, three items, which is reported as
    // an incomplete menu; swapping the ids of items 1 and 2 gives 123, 125, 124, 126, still four
    // items, so the fault is reported as a wrong choice.
    const Case cases[] = {
        {"as built", [](std::vector<MenuItem>&) {}, ProcessorModel::Cpu8088, ""},
        {"80386 running and checked",
         [](std::vector<MenuItem>& items) {
             items[0].checked = false;
             items[2].checked = true;
         },
         ProcessorModel::Cpu80386, ""},
        {"a fifth item", [](std::vector<MenuItem>& items) { items.push_back(command(127, L"&586")); },
         ProcessorModel::Cpu8088, kProcessorMenuIncomplete},
        {"the 386 missing", [](std::vector<MenuItem>& items) { items.erase(items.begin() + 2); },
         ProcessorModel::Cpu8088, kProcessorMenuIncomplete},
        {"the 386 disabled", [](std::vector<MenuItem>& items) { items[2].enabled = false; }, ProcessorModel::Cpu8088,
         kProcessorChoiceWrong},
        {"ids out of order", [](std::vector<MenuItem>& items) { std::swap(items[1].id, items[2].id); },
         ProcessorModel::Cpu8088, kProcessorChoiceWrong},
        {"label without its mnemonic", [](std::vector<MenuItem>& items) { items[3].text = L"486SX - Fast"; },
         ProcessorModel::Cpu8088, kProcessorChoiceWrong},
        {"286 labelled default", [](std::vector<MenuItem>& items) { items[1].text = L"&286 (default)"; },
         ProcessorModel::Cpu8088, kDefaultLabelWrong},
        {"8088 not labelled default", [](std::vector<MenuItem>& items) { items[0].text = L"&8088 - 4.77 MHz"; },
         ProcessorModel::Cpu8088, kDefaultLabelWrong},
        {"check on another processor", [](std::vector<MenuItem>&) {}, ProcessorModel::Cpu80486, kCheckmarkWrong},
        {"two checks", [](std::vector<MenuItem>& items) { items[3].checked = true; }, ProcessorModel::Cpu8088,
         kCheckmarkWrong},
        {"no check", [](std::vector<MenuItem>& items) { items[0].checked = false; }, ProcessorModel::Cpu8088,
         kCheckmarkWrong},
        {"an unknown processor counts as the 8088", [](std::vector<MenuItem>&) {}, ProcessorModel{0}, ""},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case, so that one case's damage cannot leak into the next.
        std::vector<MenuItem> items = processorItems();
        c.spoil(items);
        const std::vector<MenuItem> bar = barWith(items);
        EXPECT_EQ(checkFailure([&] { checkProcessorItems(findProcessorMenu(bar), c.running); }), c.message) << c.name;
    }
}

TEST(MenuChecks, ProcessorMenuIsFoundByItsExactLabelAnywhere)
{
    // An empty bar gives a null menu, and the check must turn that into its ordinary message
    // instead of dereferencing it.
    EXPECT_EQ(checkFailure([] { checkProcessorItems(findProcessorMenu({}), ProcessorModel::Cpu8088); }),
              kProcessorMenuIncomplete);
    // Two levels of nesting, one more than the real bar has, show that the search does not depend
    // on a fixed depth.
    const std::vector<MenuItem> deep = {popup(L"&View", {popup(L"&More", {popup(L"&Processor", processorItems())})})};
    ASSERT_NE(findProcessorMenu(deep), nullptr);
    EXPECT_EQ(findProcessorMenu(deep)->children.size(), 4u);
    EXPECT_EQ(findProcessorMenu({popup(L"Processor", processorItems())}), nullptr) << "no mnemonic";
    EXPECT_EQ(findProcessorMenu({command(130, L"&Processor")}), nullptr) << "a command, not a submenu";
    const std::vector<MenuItem> second = {popup(L"&Processor", {}), popup(L"&Processor", processorItems())};
    EXPECT_TRUE(findProcessorMenu(second)->children.empty()) << "the first one found is examined";
}

// Each item is added to an otherwise good bar, so the message can only come from that item. The
// cases separate the signs that give a full-screen item away: the label, the shortcut text after
// the tab, and the id 107 even under a harmless label.
TEST(MenuChecks, AFullScreenItemAnywhereFails)
{
    struct Case {
        const char* name;
        MenuItem item;
        const char* message;
    };
    const Case cases[] = {
        {"plain item", command(140, L"&Big screen"), ""},
        {"Full screen label", command(140, L"&Full screen"), kFullscreenItemRemains},
        {"Alt+Enter shortcut", command(140, L"&Bigger\tAlt+Enter"), kFullscreenItemRemains},
        {"retired id", command(107, L"&Window"), kFullscreenItemRemains},
        {"deep in a submenu", popup(L"&More", {popup(L"&Even more", {command(141, L"Full screen")})}),
         kFullscreenItemRemains},
    };
    for (const Case& c : cases) {
        std::vector<MenuItem> bar = barWith(processorItems());
        // Index 1 is the Machine popup of barWith. The nested case therefore ends up at Machine,
        // More, Even more, Full screen, three popups down.
        bar[1].children.push_back(c.item);
        EXPECT_EQ(checkFailure([&] { checkNoFullscreenItem(bar); }), c.message) << c.name;
    }
}

}  // namespace
