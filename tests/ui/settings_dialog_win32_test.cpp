// The Settings dialog run for real in-process: transcripts of the apply calls for Apply,
// OK and Cancel, stored values clamped into the lists, and tabs that only show and hide.
#ifdef _WIN32
#include "ui/panels/settings_dialog_win32.h"

#include "tests/ui/panel_script.h"
#include "ui/panels/panel_win32.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <stdexcept>
#include <vector>

using windowtest::PanelScript;

namespace {

// What a user does to a control, as the control tells its panel.
void choose(HWND panel, int32_t id, int32_t item)
{
    HWND combo = GetDlgItem(panel, id);
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(item), 0);
    // CB_SETCURSEL changes the selection without telling the parent, so the CBN_SELCHANGE a real
    // choice would cause is sent by hand; without it the panel would not hear of the change.
    SendMessageW(panel, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

void click(HWND panel, int32_t id)
{
    // BM_CLICK goes through the button itself, which sends the panel its own WM_COMMAND, so no
    // notification has to be built here.
    SendMessageW(GetDlgItem(panel, id), BM_CLICK, 0, 0);
}

bool applyEnabled(HWND panel)
{
    return IsWindowEnabled(GetDlgItem(panel, settings_id::Apply)) != FALSE;
}

// A real top-level window to pass as the dialog's owner, so that a test can look at the owner's
// enabled state after the dialog has ended. It is destroyed with the scope.
struct OwnerWindowForSettings {
    OwnerWindowForSettings()
    {
        hwnd = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    ~OwnerWindowForSettings() { DestroyWindow(hwnd); }
    HWND hwnd = nullptr;
};

class SettingsDialogTest : public ::testing::Test {
protected:
    // Runs one dialog from opening to closing. The script has to exist before showSettingsDialog,
    // which comes back only when the dialog is over; the steps act on the panel in the meantime.
    // The two checks afterwards make a step that never ran, or a dialog that had to be timed out,
    // fail the test.
    void run(const DisplaySettings& current, std::vector<windowtest::PanelStep> steps)
    {
        PanelScript script(std::move(steps));
        showSettingsDialog(nullptr, current, [this](const DisplaySettings& s) { calls.push_back(s); });
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.timedOut());
    }

    // One entry for each apply call, in order. run does not empty it, so a test with several runs
    // clears it between them.
    std::vector<DisplaySettings> calls;
};

}  // namespace

TEST_F(SettingsDialogTest, ApplyAndOkCallOnlyForAChange)
{
    const DisplaySettings start{};
    DisplaySettings brighter = start;
    brighter.brightness = 120;
    DisplaySettings lowContrast = brighter;
    lowContrast.contrast = 60;
    run(start, {[&](HWND panel) {
            EXPECT_FALSE(applyEnabled(panel)) << "nothing changed yet";
            // List items stand for 50 + 5 * item, so item 14 is brightness 50 + 70 = 120.
            choose(panel, settings_id::Brightness, 14);
            EXPECT_TRUE(applyEnabled(panel));
            click(panel, settings_id::Apply);
            EXPECT_EQ(calls, std::vector<DisplaySettings>{brighter});
            EXPECT_FALSE(applyEnabled(panel));
            // Sent straight to the panel, because the button is disabled by now: the command
            // handler itself must notice that nothing is left to apply.
            SendMessageW(panel, WM_COMMAND, settings_id::Apply, 0);
            EXPECT_EQ(calls.size(), 1u) << "Apply again without a change";

            choose(panel, settings_id::Contrast, 2);
            // Item 2 is contrast 60 and item 10 is 100, the starting value. Apply therefore has to
            // follow a comparison with the last applied values, not a mark left by any edit.
            choose(panel, settings_id::Contrast, 10);
            EXPECT_FALSE(applyEnabled(panel)) << "changed and changed back";
            choose(panel, settings_id::Contrast, 2);
            // Only the contrast is pending here, but the call carries the whole settings, with the
            // brightness of 120 that was applied before.
            click(panel, settings_id::Ok);
        }});
    EXPECT_EQ(calls, (std::vector<DisplaySettings>{brighter, lowContrast})) << "OK after a change: one call";
}

TEST_F(SettingsDialogTest, CancelAppliesNothingMoreAndOkWithoutAChangeNothing)
{
    DisplaySettings muted{};
    muted.muted = true;
    run({}, {[&](HWND panel) {
            click(panel, settings_id::Mute);
            click(panel, settings_id::Apply);
            // Changed after the Apply, so it is still pending when Cancel comes and must not reach
            // the callback.
            click(panel, settings_id::Scanlines);
            click(panel, settings_id::Cancel);
        }});
    EXPECT_EQ(calls, std::vector<DisplaySettings>{muted}) << "Apply kept, the later change dropped";

    calls.clear();
    run({}, {[&](HWND panel) { click(panel, settings_id::Ok); }});
    EXPECT_TRUE(calls.empty());
}

TEST_F(SettingsDialogTest, StoredValuesAreClampedIntoTheLists)
{
    // Stored settings and the list items the dialog should select for them.
    struct Case {
        DisplaySettings stored;
        int32_t brightnessItem;
        int32_t contrastItem;
        int32_t volumeItem;
    };
    // A value between two items takes the lower one: 103 gives item 10, which is 100. A value
    // outside the list goes to the nearest end: brightness 400 gives item 15, which is 125, and
    // contrast -20 gives item 0, which is 50.
    const Case cases[] = {
        {{103, 150, 100, true, true, false, true}, 10, 20, 2},
        {{400, -20, 33, true, true, false, true}, 15, 0, 1},
    };
    for (const Case& c : cases) {
        calls.clear();
        run(c.stored, {[&](HWND panel) {
                EXPECT_EQ(SendDlgItemMessageW(panel, settings_id::Brightness, CB_GETCURSEL, 0, 0), c.brightnessItem);
                EXPECT_EQ(SendDlgItemMessageW(panel, settings_id::Contrast, CB_GETCURSEL, 0, 0), c.contrastItem);
                EXPECT_EQ(SendDlgItemMessageW(panel, settings_id::Volume, CB_GETCURSEL, 0, 0), c.volumeItem);
                click(panel, settings_id::Ok);
            }});
        // An ASSERT, because calls[0] below must not be read from an empty vector.
        ASSERT_EQ(calls.size(), 1u) << "the shown values differ from the stored ones";
        EXPECT_EQ(calls[0].brightness, 50 + 5 * c.brightnessItem);
        EXPECT_EQ(calls[0].contrast, 50 + 5 * c.contrastItem);
    }

    calls.clear();
    run({}, {[&](HWND panel) {
            // Item -1 clears the selection. Taken as an ordinary item it would become 50 + 5 * -1
            // = 45, so OK has to treat it as no choice.
            SendDlgItemMessageW(panel, settings_id::Brightness, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            click(panel, settings_id::Ok);
        }});
    EXPECT_TRUE(calls.empty()) << "a combo box without a selection keeps its value";
}

TEST_F(SettingsDialogTest, TabsShowTheirControlsAndChangeNoValue)
{
    run({}, {[&](HWND panel) {
            HWND tabs = GetDlgItem(panel, settings_id::Tabs);
            // IsWindowVisible also looks at the parent windows, so this is true only while the
            // panel itself is showing.
            const auto visible = [panel](int32_t id) { return IsWindowVisible(GetDlgItem(panel, id)) != FALSE; };
            EXPECT_TRUE(visible(settings_id::Brightness));
            EXPECT_FALSE(visible(settings_id::Mute));
            // The first tab comes last, which checks that its controls return after having been
            // hidden.
            for (int32_t tab : {1, 2, 0}) {
                // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so the notification is built and sent
                // below.
                TabCtrl_SetCurSel(tabs, tab);
                NMHDR change{tabs, static_cast<UINT_PTR>(settings_id::Tabs), static_cast<UINT>(TCN_SELCHANGE)};
                SendMessageW(panel, WM_NOTIFY, settings_id::Tabs, reinterpret_cast<LPARAM>(&change));
                EXPECT_EQ(visible(settings_id::Brightness), tab == 0) << tab;
                EXPECT_EQ(visible(settings_id::Volume), tab == 1) << tab;
                EXPECT_EQ(visible(settings_id::DosMouse), tab == 2) << tab;
                // OK belongs to no tab and has to stay visible on each of them.
                EXPECT_TRUE(visible(settings_id::Ok));
            }
            click(panel, settings_id::Ok);
        }});
    EXPECT_TRUE(calls.empty());
}
TEST_F(SettingsDialogTest, EscInADroppedListClosesOnlyTheList)
{
    // Starts false, so the test also fails when the first Esc closes the panel and the second step
    // never sets it.
    bool stillOpen = false;
    // Two steps are needed because a posted key is handled only after the step has returned to the
    // message loop; the second step sees what the first Esc did.
    run({}, {[&](HWND panel) {
                 HWND combo = GetDlgItem(panel, settings_id::Brightness);
                 SetFocus(combo);
                 SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0);
                 ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
                 windowtest::postKey(combo, VK_ESCAPE);
             },
             [&](HWND panel) {
                 HWND combo = GetDlgItem(panel, settings_id::Brightness);
                 stillOpen = IsWindowVisible(panel) && !SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0);
                 // With the list closed, this Esc goes to the dialog and ends it, which lets run
                 // return.
                 windowtest::postKey(combo, VK_ESCAPE);
             }});
    EXPECT_TRUE(stillOpen) << "the first Esc closed the panel or left the list open";
    EXPECT_TRUE(calls.empty());
}
TEST_F(SettingsDialogTest, AnApplyThatThrowsEndsTheDialogWithItsError)
{
    OwnerWindowForSettings owner;
    PanelScript script({[](HWND panel) {
        // Item 0 differs from the default brightness, so OK has a change to apply and reaches the
        // function that throws.
        choose(panel, settings_id::Brightness, 0);
        SendMessageW(GetDlgItem(panel, settings_id::Ok), BM_CLICK, 0, 0);
    }});
    EXPECT_THROW(showSettingsDialog(owner.hwnd, {}, [](const DisplaySettings&) { throw std::runtime_error("full"); }),
                 std::runtime_error);
    // A modal dialog disables its owner. Leaving by an exception must still enable it again and
    // take the panel off the running count.
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(runningPanelCount(), 0);
}
#endif
