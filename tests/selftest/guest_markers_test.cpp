// Waits on the guest screen: a marker counts only at the start of a line, so the command
// line that typed it never satisfies the wait; after a restart the prompt counts only on
// a screen that was cleared first.
#include "selftest/guest_markers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A screen of 80-column rows, each ending in '\n', from the given lines.
std::string screenOf(std::initializer_list<std::string> lines)
{
    std::string screen;
    for (const std::string& line : lines)
        screen += line + std::string(80 - line.size(), ' ') + '\n';
    return screen;
}

TEST(GuestMarkers, OnlyAMarkerAtTheStartOfALineCounts)
{
    struct Case {
        const char* name;
        std::string screen;
        const char* marker;
        bool shown;
    };
    const Case cases[] = {
        {"typed command line", screenOf({"C:\\>echo UI_WINDOW_OK>UI.TXT"}), "UI_WINDOW_OK", false},
        {"its output on the next line", screenOf({"C:\\>type UI.TXT", "UI_WINDOW_OK"}), "UI_WINDOW_OK", true},
        {"typed earlier, printed later",
         screenOf({"C:\\>echo UI_WINDOW_OK>UI.TXT", "C:\\>type UI.TXT", "UI_WINDOW_OK"}), "UI_WINDOW_OK", true},
        {"first row", screenOf({"MOUSE_READY"}), "MOUSE_READY", true},
        {"indented", screenOf({"  MOUSE_READY"}), "MOUSE_READY", false},
        {"prompt", screenOf({"", "C:\\>"}), "C:\\>", true},
        {"prompt inside a line", screenOf({"Bad command or file name C:\\>"}), "C:\\>", false},
        {"absent", screenOf({"CTRL_READY"}), "CTRL_DOWN", false},
        {"part of a longer word at a line start", screenOf({"CTRL_DOWNWARD"}), "CTRL_DOWN", true},
        {"empty screen", "", "C:\\>", false},
        {"empty marker", screenOf({"C:\\>"}), "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenShowsMarker(c.screen, c.marker), c.shown) << c.name;
}

TEST(GuestMarkers, PromptAfterARestartCountsOnlyOnceTheScreenWasCleared)
{
    const std::string oldScreen = screenOf({"C:\\>type UI.TXT", "UI_WINDOW_OK", "", "C:\\>"});
    const std::string cleared = screenOf({});
    const std::string booting = screenOf({"Starting DOS..."});
    const std::string fresh = screenOf({"Starting DOS...", "", "C:\\>"});

    FreshPromptWait wait;
    EXPECT_FALSE(wait.see(oldScreen)) << "the old machine's prompt";
    EXPECT_FALSE(wait.see(oldScreen));
    EXPECT_FALSE(wait.see(cleared));
    EXPECT_FALSE(wait.see(booting));
    EXPECT_TRUE(wait.see(fresh));
    EXPECT_TRUE(wait.see(fresh)) << "stays seen";

    FreshPromptWait neverCleared;
    for (int tick = 0; tick < 10; ++tick)
        EXPECT_FALSE(neverCleared.see(oldScreen));
}

}  // namespace
