// The running program's windows as another process sees them: top-level windows by class
// and title, their controls and the controls' texts (window messages that Windows copies
// between processes), and waits for any of these with a time limit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace uidriver {

// The program whose windows are driven, by its executable's file name.
inline constexpr wchar_t kProgramImage[] = L"Oxbrin5150.exe";

struct WindowQuery {
    std::wstring className;    // empty: any class
    std::wstring title;        // empty: any title
    bool enabledOnly = false;  // a window under a modal panel is disabled
};

// The program's visible top-level windows that match, topmost first.
std::vector<HWND> programWindows(const WindowQuery& query);
// The first match within `seconds`, else nullptr.
HWND waitForWindow(const WindowQuery& query, double seconds);
// True once `condition` holds within `seconds` (checked every 50 ms, messages pumped).
bool waitUntil(double seconds, const std::function<bool()>& condition);

// A control's text through WM_GETTEXT (copied across processes by Windows).
std::wstring controlText(HWND control);
bool setControlText(HWND control, const std::wstring& text);
std::wstring className(HWND window);

struct ControlInfo {
    HWND hwnd = nullptr;
    int32_t id = 0;
    std::wstring className;
    std::wstring text;
    bool visible = false;
    bool enabled = false;
    bool checked = false;
};

// The window's controls (every descendant) in creation order.
std::vector<ControlInfo> controlsOf(HWND window);
// The visible control with the id among the window's descendants, else nullptr.
HWND controlById(HWND window, int32_t id);

// The window's client area on the screen.
RECT clientRectOnScreen(HWND window);

}  // namespace uidriver
