/*
 * Runs a list of steps against a panel while the panel's own message loop is busy, driven by a 20
 * ms timer on the same thread. The timer callback gets no context, so it finds the script through
 * one shared pointer, and only one script can be active at a time. Each tick looks up the active
 * panel and runs at most one step on it; after the deadline it ends the loop instead. The free
 * functions post keys and measure controls.
 */
#ifdef _WIN32
#include "tests/ui/panel_script.h"

#include <cwchar>

namespace windowtest {

namespace {

PanelScript* running = nullptr;

struct PanelSearch {
    HWND found = nullptr;
};

}  // namespace

PanelScript::PanelScript(std::vector<PanelStep> steps, std::chrono::milliseconds bound)
    : steps_(std::move(steps)), deadline_(std::chrono::steady_clock::now() + bound)
{
    running = this;
    // Without a window the timer belongs to the thread, so ticks arrive only while some loop
    // dispatches messages.
    timer_ = SetTimer(nullptr, 0, 20, &PanelScript::onTimer);
}

PanelScript::~PanelScript()
{
    KillTimer(nullptr, timer_);
    MSG quit;
    // A quit message left in the queue would end the next message loop on this thread at once.
    if (quitPosted_)
        PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    running = nullptr;
}

void CALLBACK PanelScript::onTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (running != nullptr)
        running->step();
}

void PanelScript::step()
{
    HWND panel = activePanel();
    if (std::chrono::steady_clock::now() > deadline_) {
        // A loop with no panel left to close is ended the only other way.
        if (panel != nullptr)
            PostMessageW(panel, WM_CLOSE, 0, 0);
        else if (!timedOut_) {
            PostQuitMessage(0);
            quitPosted_ = true;
        }
        timedOut_ = true;
        return;
    }
    if (panel == nullptr || next_ >= steps_.size())
        return;
    // Advanced first: a step that opens another panel runs the next step from its loop.
    const size_t index = next_++;
    steps_[index](panel);
}

HWND activePanel()
{
    PanelSearch search;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            // A panel that is disabled while another is open over it is skipped, so steps reach
            // the one that accepts input.
            if (wcscmp(name, L"OxbrinPanel") == 0 && IsWindowVisible(window) && IsWindowEnabled(window)) {
                reinterpret_cast<PanelSearch*>(context)->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

void postKey(HWND target, UINT virtualKey)
{
    const UINT scan = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    PostMessageW(target, WM_KEYDOWN, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16));
    // Bits 30 and 31 say that the key was down and is now being released.
    PostMessageW(target, WM_KEYUP, virtualKey, 1 | (static_cast<LPARAM>(scan) << 16) | (3L << 30));
}

RECT childRect(HWND control)
{
    RECT rect{};
    GetWindowRect(control, &rect);
    // Passing two points converts both corners, from screen coordinates to the parent's client
    // area.
    MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

RECT clientRect(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return rect;
}

}  // namespace windowtest
#endif
