// The Drives and Media window: header, drive buttons, three tabs of command buttons,
// status and location lines, the list of a C: folder or of recent media, hint line and
// progress bar. Made on first use and hidden, never destroyed, when the user closes it.
#pragma once

#include "ui/media/media_manager.h"
#include "ui/media/media_window_layout.h"

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

inline constexpr wchar_t kMediaWindowClass[] = L"OxbrinMediaManager";
inline constexpr wchar_t kMediaWindowTitle[] = L"Oxbrin - Drives and Media";
inline constexpr char kMediaWindowNotCreated[] = "Windows could not create the Drives and Media window.";

namespace media_control {
inline constexpr int32_t Status = 3001;
inline constexpr int32_t Location = 3002;
inline constexpr int32_t List = 3003;
inline constexpr int32_t Hint = 3004;
inline constexpr int32_t Progress = 3005;
inline constexpr int32_t Header = 3010;
inline constexpr int32_t Tabs = 3011;
}  // namespace media_control

// Makes one child window as CreateWindowExW does (at zero size); null when it cannot.
using ChildWindowMaker = std::function<HWND(DWORD extendedStyle, const wchar_t* className, const std::wstring& text,
                                            DWORD style, HWND parent, int32_t id)>;
HWND makeChildWindow(DWORD extendedStyle, const wchar_t* className, const std::wstring& text, DWORD style, HWND parent,
                     int32_t id);

class MediaWindow {
public:
    // Creates the window owned by `owner` (hidden); throws when Windows cannot, and then
    // leaves no window behind. Its controls are made by `makeChild`.
    MediaWindow(HWND owner, const MediaManager& manager, std::function<void(int32_t id)> onCommand,
                ChildWindowMaker makeChild = makeChildWindow);
    ~MediaWindow();
    MediaWindow(const MediaWindow&) = delete;
    MediaWindow& operator=(const MediaWindow&) = delete;

    HWND hwnd() const { return window_; }
    bool visible() const { return window_ != nullptr && IsWindowVisible(window_) != FALSE; }
    void show();
    void hide();
    // Status, location, progress and buttons from the manager; a control changes only
    // when its value does.
    void refreshStatus();
    void fillList();
    void setHint(const std::wstring& text);
    void layout();
    MediaTab tab() const;
    void selectTab(MediaTab tab);
    HWND button(int32_t id) const;
    // The list's selected entry of the C: folder; nothing when none is or in recent mode.
    const DosDirEntry* selectedEntry() const;
    // The list's selected recent item in recent mode, or nothing.
    const RecentItem* selectedRecentItem() const;

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND createControl(const wchar_t* className, const std::wstring& text, DWORD style, int32_t id);
    int selectedRow() const;
    LRESULT drawListHeader(const NMCUSTOMDRAW& draw) const;
    void createControls();
    void destroyWindow();

    HWND owner_;
    const MediaManager& manager_;
    std::function<void(int32_t)> onCommand_;
    ChildWindowMaker makeChild_;
    HWND window_ = nullptr;
    int32_t dpi_ = 96;
    std::vector<HWND> buttons_;  // in creation order
    HWND header_ = nullptr;
    HWND tabs_ = nullptr;
    HWND status_ = nullptr;
    HWND location_ = nullptr;
    HWND list_ = nullptr;
    HWND hint_ = nullptr;
    HWND progress_ = nullptr;
};
