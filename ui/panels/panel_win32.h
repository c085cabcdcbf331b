// A themed modal panel: a popup of the class "OxbrinPanel" that its caller fills with
// controls and runs in a message loop of its own. While it runs, its owner and every
// window that owns the owner are disabled, so nothing under a panel takes input.
#pragma once

#include "ui/artwork_layout.h"

#include <windows.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

inline constexpr wchar_t kPanelClass[] = L"OxbrinPanel";
inline constexpr char kPanelNotCreated[] = "Cannot create Oxbrin panel.";

class Panel {
public:
    // width and height: the client size in 96-dpi units. Throws when the window cannot be made.
    Panel(HWND owner, const std::wstring& title, int32_t width, int32_t height);
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Runs until `done`; returns `result`. An exception from a handler ends the loop and is
    // thrown from here once the owners are enabled again.
    int32_t runModal(HWND firstFocus);
    void finish(int32_t value)
    {
        result = value;
        done = true;
    }

    // A child control at a rectangle in 96-dpi units.
    HWND addControl(const wchar_t* className, const std::wstring& text, DWORD style, const PixelRect& units, int32_t id,
                    DWORD extendedStyle = 0);
    // The header label (8, 8, width - 16 x 30) and the explanation below it (20, 48,
    // width - 40 x 42); width is the panel's client width in 96-dpi units.
    void addHeader(const std::wstring& title, const std::wstring& text, int32_t width);
    // A new client size in 96-dpi units at the panel's dpi; the top-left corner stays.
    void resizeClient(int32_t width, int32_t height);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND owner = nullptr;
    int32_t dpi = 96;
    bool done = false;
    HWND hwnd = nullptr;
    int32_t result = 2;
    // What an unattended run reports instead of showing the panel: its text, else its title.
    std::wstring refusalText;
    std::function<void(int32_t id, int32_t code)> onCommand;
    std::function<LRESULT(NMHDR* header)> onNotify;
    std::function<void()> onTimer;
    // After a dpi change has rescaled the children and `dpi` holds the new value.
    std::function<void()> onDpiChanged;

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    bool handleKey(const MSG& message);

    std::exception_ptr failure_;
};

// Panels whose modal loop runs now (user-interface thread).
int32_t runningPanelCount();

void centerOnMonitor(HWND window, HWND owner, int32_t clientWidth, int32_t clientHeight);
void rescaleWindowForDpi(HWND window, int32_t oldDpi, int32_t newDpi);
void setWindowIcons(HWND window);
HICON loadAppIcon(int32_t size);
