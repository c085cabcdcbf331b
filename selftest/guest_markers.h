// What the self-test waits for on the guest's text screen (the 80 x 25 screen as lines
// ending in '\n'). A marker counts only at the start of a line: a command line that
// types the marker (after the prompt, as "echo UI_WINDOW_OK>UI.TXT" does) never
// satisfies the wait for what the command prints.
#pragma once

#include <string_view>

inline constexpr char kDosPrompt[] = "C:\\>";

// True when a line of the screen begins with the marker.
bool screenShowsMarker(std::string_view screen, std::string_view marker);

// The wait for DOS's prompt after the machine restarts (a reset or a processor change):
// the screen of the old machine still shows prompts for a while, so a prompt counts only
// after a screen without any prompt (cleared by the restart) was seen.
class FreshPromptWait {
public:
    // Takes the screen of one tick; true once a prompt followed a screen without one.
    bool see(std::string_view screen);

private:
    bool cleared_ = false;
};
