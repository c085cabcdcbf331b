// The Quick Start panel: choosing a topic shows its title and text from the first line,
// and the help always opens on "Getting started".
#ifdef _WIN32
#include "ui/panels/quick_start_win32.h"

#include "tests/ui/panel_script.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/quick_start_topics.h"

#include <gtest/gtest.h>

TEST(QuickStart, EveryTopicShowsItsTextAndTheHelpOpensOnTheFirst)
{
    const std::vector<QuickStartTopic>& topics = quickStartTopics();
    bool walked = false;
    // The script must exist before showQuickStart, which returns only once the panel has closed.
    // The step runs inside that call, so capturing locals by reference is sound.
    windowtest::PanelScript script({[&](HWND panel) {
        HWND list = GetDlgItem(panel, quick_start_id::Topics);
        HWND body = GetDlgItem(panel, quick_start_id::Body);
        EXPECT_EQ(GetFocus(), list);
        EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 13);
        EXPECT_EQ(getWindowText(body), topics[0].body);
        // Topic 0 is showing at first, so the walk starts elsewhere and comes back to 0 at the
        // end; each pass therefore changes the topic.
        for (size_t i : {11u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 12u, 0u}) {
            SCOPED_TRACE(i);
            // Scrolled down first: the next topic starts at its top.
            SendMessageW(body, WM_VSCROLL, SB_BOTTOM, 0);
            // LB_SETCURSEL does not notify the parent, so the selection change that a click would
            // cause is sent by hand.
            SendMessageW(list, LB_SETCURSEL, i, 0);
            SendMessageW(panel, WM_COMMAND, MAKEWPARAM(quick_start_id::Topics, LBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(list));
            EXPECT_EQ(getWindowText(GetDlgItem(panel, quick_start_id::Title)), topics[i].title);
            EXPECT_EQ(getWindowText(body), topics[i].body);
            EXPECT_EQ(SendMessageW(body, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
        }
        // Leaves topic 6 chosen at closing, so the second opening shows that the choice is not
        // carried over.
        SendMessageW(list, LB_SETCURSEL, 6, 0);
        SendMessageW(panel, WM_COMMAND, MAKEWPARAM(quick_start_id::Topics, LBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(list));
        // Set after the walk, so it proves the step got this far.
        walked = true;
        windowtest::postKey(list, VK_RETURN);  // Enter anywhere closes
    }});
    showQuickStart(nullptr);
    EXPECT_TRUE(walked);
    EXPECT_FALSE(script.timedOut());

    // A second opening needs a new script, because the first has used up its only step.
    windowtest::PanelScript again({[&](HWND panel) {
        EXPECT_EQ(getWindowText(GetDlgItem(panel, quick_start_id::Title)), topics[0].title);
        EXPECT_EQ(SendDlgItemMessageW(panel, quick_start_id::Topics, LB_GETCURSEL, 0, 0), 0);
        windowtest::postKey(GetFocus(), VK_ESCAPE);
    }});
    showQuickStart(nullptr);
    EXPECT_TRUE(again.finished());
}
#endif
