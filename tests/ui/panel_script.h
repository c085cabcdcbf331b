// Drives modal panels from inside their own loops: each step runs, from a thread timer
// that the panel's loop dispatches, against the panel that has the input (the enabled,
// visible "OxbrinPanel" of this thread). A step may open another panel; the next step
// then runs against that one. A script that has not finished in time closes every panel.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <functional>
#include <vector>

namespace windowtest {

using PanelStep = std::function<void(HWND panel)>;

class PanelScript {
public:
    explicit PanelScript(std::vector<PanelStep> steps, std::chrono::milliseconds bound = std::chrono::seconds(20));
    ~PanelScript();
    PanelScript(const PanelScript&) = delete;
    PanelScript& operator=(const PanelScript&) = delete;

    // Every step ran before the panels closed.
    bool finished() const { return next_ == steps_.size(); }
    bool timedOut() const { return timedOut_; }

private:
    static void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD);
    void step();

    std::vector<PanelStep> steps_;
    size_t next_ = 0;
    bool timedOut_ = false;
    bool quitPosted_ = false;
    std::chrono::steady_clock::time_point deadline_;
    UINT_PTR timer_ = 0;
};

// The panel of this thread that takes input now, or null.
HWND activePanel();
// A key-down (and its key-up) as the keyboard would post it to the focused control.
void postKey(HWND target, UINT virtualKey);
// A control's rectangle in its parent's client coordinates.
RECT childRect(HWND control);
RECT clientRect(HWND window);

}  // namespace windowtest

#endif
