// Esc and Enter in a panel's loop, by what has the focus.
#include "ui/panels/panel_keys.h"

#include <gtest/gtest.h>

TEST(PanelKeys, EscAndEnterByFocus)
{
    using K = PanelKeyActionKind;
    // Only 1, 2 and 101 count as enabled. Any other id, such as 107, is treated as disabled.
    const auto enabled = [](int32_t id) { return id == 1 || id == 101 || id == 2; };
    struct Case {
        const char* name;
        PanelKey key;
        // The three values say whether a list is dropped, whether a push button has the focus, and
        // the id of the focused control.
        PanelFocus focus;
        PanelKeyAction action;
    };
    // A dropped list is handled before anything else, for both keys. Enter on a focused push
    // button uses that button or does nothing: 107 is disabled and does not fall back to 1. Only a
    // focus that is not a push button, such as 91, leads to 1.
    const Case cases[] = {
        {"Esc closes a dropped list only", PanelKey::Escape, {true, false, 101}, {K::CloseList, 0}},
        {"Esc elsewhere cancels", PanelKey::Escape, {false, true, 101}, {K::Cancel, 2}},
        {"Enter on a push button sends its id", PanelKey::Enter, {false, true, 101}, {K::Command, 101}},
        {"Enter on Cancel cancels through its id", PanelKey::Enter, {false, true, 2}, {K::Command, 2}},
        {"Enter on a check box sends 1", PanelKey::Enter, {false, false, 91}, {K::Command, 1}},
        {"Enter on a disabled push button does nothing", PanelKey::Enter, {false, true, 107}, {K::Nothing, 0}},
        {"Enter in a dropped list chooses its item", PanelKey::Enter, {true, false, 101}, {K::PassOn, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelKeyAction(c.key, c.focus, enabled), c.action) << c.name;

    const auto noOk = [](int32_t id) { return id == 2; };
    EXPECT_EQ(panelKeyAction(PanelKey::Enter, {false, false, 90}, noOk), (PanelKeyAction{K::Nothing, 0}))
        << "no control 1: Enter in an edit does nothing";
}
