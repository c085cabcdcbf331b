/*
 * Creates, lays out, scales and runs a modal popup whose behaviour its caller supplies through
 * std::function callbacks. The constructor makes a hidden window and ties it to the object in
 * WM_NCCREATE; the caller then adds controls and calls runModal, which disables the owners and
 * pumps messages until done is set. Keys pass through handleKey before the dialog manager, and
 * other messages reach handleMessage through windowProc, which catches exceptions and stores the
 * first one for runModal to rethrow. Layout values are in 96-dpi units and are scaled by the
 * panel's dpi, which WM_DPICHANGED replaces after the children have been rescaled.
 */
#include "ui/panels/panel_win32.h"

#include "ui/panels/owner_chain_win32.h"
#include "ui/panels/panel_keys.h"
#include "ui/panels/panel_layout.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/unattended_panels.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

constexpr int kProgramIcon = 101;
// Without WS_VISIBLE the window stays hidden while the caller adds controls, until runModal shows
// it. Without WS_THICKFRAME the user cannot drag its size.
constexpr DWORD kPanelStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kPanelExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME;

// Goes up before a modal loop and down after it, so a panel opened from another panel's handler
// makes it 2. It has no lock and relies on use from one thread.
int32_t panelsRunning = 0;

void registerPanelClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &Panel::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = themeBrush(themeColour(theme::Panel));
    windowClass.hIcon = loadAppIcon(48);
    // The class icons are for 96 dpi; setWindowIcons later gives the window ones that fit its own
    // dpi.
    windowClass.hIconSm = loadAppIcon(16);
    windowClass.lpszClassName = kPanelClass;
    RegisterClassExW(&windowClass);  // fails harmlessly once registered
}

// Collects what panelKeyAction needs to know about the focused control. With no focus the facts
// keep their defaults.
PanelFocus focusFacts(HWND focus)
{
    PanelFocus facts;
    if (focus == nullptr)
        return facts;
    const std::wstring name = windowClassName(focus);
    if (name == WC_COMBOBOXW)
        facts.droppedComboBox = SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) != FALSE;
    if (name == WC_BUTTONW) {
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // out and compared whole.
        const LONG type = GetWindowLongW(focus, GWL_STYLE) & BS_TYPEMASK;
        facts.pushButton = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
    }
    facts.controlId = GetDlgCtrlID(focus);
    return facts;
}

}  // namespace

int32_t runningPanelCount()
{
    return panelsRunning;
}

// The owner's dpi is a first value for messages that arrive during creation; the window's own dpi
// replaces it once the window is on its final monitor.
Panel::Panel(HWND ownerWindow, const std::wstring& title, int32_t width, int32_t height)
    : owner(ownerWindow), refusalText(title)
{
    dpi = windowDpi(owner);
    registerPanelClass();
    POINT origin{0, 0};
    if (owner != nullptr) {
        RECT ownerRect{};
        GetWindowRect(owner, &ownerRect);
        origin = {ownerRect.left, ownerRect.top};
    }
    // The window starts at the owner's corner, so it is created on or near the owner's monitor.
    // The 100 x 100 size is provisional and centerOnMonitor replaces it. Passing this lets
    // WM_NCCREATE store the object.
    CreateWindowExW(kPanelExtendedStyle, kPanelClass, title.c_str(), kPanelStyle, origin.x, origin.y, 100, 100, owner,
                    nullptr, GetModuleHandleW(nullptr), this);
    // hwnd is set by WM_NCCREATE and cleared by WM_NCDESTROY, so a creation that fails at either
    // stage leaves it null here.
    if (hwnd == nullptr)
        throw std::runtime_error(kPanelNotCreated);
    centerOnMonitor(hwnd, owner, width, height);
    dpi = windowDpi(hwnd);
    setWindowIcons(hwnd);
}

Panel::~Panel()
{
    if (hwnd != nullptr) {
        // Unlinking the object first sends the messages of DestroyWindow to DefWindowProcW, so no
        // callback runs on a panel that is being destroyed.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
}

// The caller sets the font and theme itself, as addHeader does. Creation order is also the Tab
// order. For a child window the menu argument carries the control id.
HWND Panel::addControl(const wchar_t* className, const std::wstring& text, DWORD style, const PixelRect& units,
                       int32_t id, DWORD extendedStyle)
{
    const PixelRect rect = scaledRect(units, static_cast<uint32_t>(dpi));
    return CreateWindowExW(extendedStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, rect.left, rect.top,
                           rect.width(), rect.height(), hwnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           GetModuleHandleW(nullptr), nullptr);
}

void Panel::addHeader(const std::wstring& title, const std::wstring& text, int32_t width)
{
    HWND header = addControl(WC_STATICW, title, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, {8, 8, width - 8, 38}, -1);
    applyTheme(header, false, false);
    makeHeader(header);
    applyTheme(addControl(WC_STATICW, text, SS_LEFT | SS_NOPREFIX, {20, 48, width - 20, 90}, -1), false, false);
    if (!text.empty())
        refusalText = text;
}

void Panel::resizeClient(int32_t width, int32_t height)
{
    // At 144 dpi a width of 720 units becomes 720 * 144 / 96 = 1080 pixels; the frame is then
    // added around that client area.
    RECT outer{0, 0, MulDiv(width, dpi, 96), MulDiv(height, dpi, 96)};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(hwnd, GWL_EXSTYLE)), static_cast<UINT>(dpi));
    SetWindowPos(hwnd, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Blocks its caller but goes on dispatching messages for the thread's other windows. When
// refusePanel accepts the text, the panel is not shown and the current result is returned at once.
int32_t Panel::runModal(HWND firstFocus)
{
    if (refusePanel(refusalText))
        return result;
    // Read before the owners are disabled and the focus moves, so that it can be given back at the
    // end.
    HWND previousFocus = GetFocus();
    // The owner and every window above it: a panel over a modeless window must still keep
    // the main window from taking menus, clicks, drops and shortcuts.
    DisabledOwnerChain disabled(owner);
    ++panelsRunning;
    ShowWindow(hwnd, SW_SHOW);
    // With no control named by the caller, the first tab stop takes the focus, and failing that
    // the panel itself.
    HWND focus = firstFocus != nullptr ? firstFocus : GetNextDlgTabItem(hwnd, nullptr, FALSE);
    SetFocus(focus != nullptr ? focus : hwnd);

    MSG message;
    while (!done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The outer loop must end too.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // GetMessageW failed; leaving the loop avoids spinning on the error, and result is
        // returned as it stands.
        if (got == -1)
            break;
        // This must come before IsDialogMessageW, which would otherwise turn Enter and Escape into
        // its own default commands.
        if (handleKey(message))
            continue;
        if (hwnd == nullptr || !IsDialogMessageW(hwnd, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    --panelsRunning;
    if (hwnd != nullptr)
        ShowWindow(hwnd, SW_HIDE);
    // The owners must be enabled again before activation and focus can return to them.
    disabled.restore();
    if (owner != nullptr && IsWindow(owner))
        SetForegroundWindow(owner);
    // A handler may have destroyed or disabled the earlier control while the panel ran, so it is
    // checked again; the owner is the second choice.
    if (previousFocus != nullptr && IsWindow(previousFocus) && IsWindowEnabled(previousFocus))
        SetFocus(previousFocus);
    else if (owner != nullptr && IsWindow(owner))
        SetFocus(owner);
    // Rethrown last, when the count, owners and focus are already restored. The exchange empties
    // failure_ so the exception is not kept for later.
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    return result;
}

// Returns true when the key is used up, and false to let IsDialogMessageW or normal dispatch have
// it. panelKeyAction makes the choice; this method gathers the facts and carries it out.
bool Panel::handleKey(const MSG& message)
{
    if (message.message != WM_KEYDOWN || (message.wParam != VK_ESCAPE && message.wParam != VK_RETURN))
        return false;
    // The loop also receives keys for other windows of the thread, and those are left alone.
    if (message.hwnd != hwnd && !IsChild(hwnd, message.hwnd))
        return false;
    HWND focus = GetFocus();
    const PanelKey key = message.wParam == VK_ESCAPE ? PanelKey::Escape : PanelKey::Enter;
    // Tells panelKeyAction whether a control exists and is enabled, so a disabled button need not
    // be chosen.
    const PanelKeyAction action = panelKeyAction(key, focusFacts(focus), [this](int32_t id) {
        HWND control = GetDlgItem(hwnd, id);
        return control != nullptr && IsWindowEnabled(control);
    });
    switch (action.kind) {
    case PanelKeyActionKind::CloseList:
        SendMessageW(focus, CB_SHOWDROPDOWN, FALSE, 0);
        return true;
    case PanelKeyActionKind::Cancel:
        finish(kPanelCancel);
        return true;
    case PanelKeyActionKind::Command:
        // Sends the same message a click would, so onCommand needs no separate path for the
        // keyboard.
        SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(action.id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, action.id)));
        return true;
    // The key is swallowed, so the dialog manager does not act on it either.
    case PanelKeyActionKind::Nothing:
        return true;
    case PanelKeyActionKind::PassOn:
        return false;
    }
    return false;
}

LRESULT CALLBACK Panel::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages such as WM_GETMINMAXINFO can arrive before WM_NCCREATE; no object is stored by
    // then, so they go to DefWindowProcW below.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* panel = static_cast<Panel*>(created->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(panel));
        panel->hwnd = window;
    }
    auto* panel = reinterpret_cast<Panel*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (panel == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's dispatch: it ends the loop and is thrown from runModal.
    try {
        return panel->handleMessage(message, wParam, lParam);
    } catch (...) {
        // Later exceptions are dropped, so runModal reports the one that ended the loop.
        if (!panel->failure_)
            panel->failure_ = std::current_exception();
        panel->finish(kPanelCancel);
        return 0;
    }
}

// The theme code sees each message first, and what it handles does not reach the switch.
LRESULT Panel::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT themed = 0;
    if (handleThemeMessage(message, wParam, lParam, themed))
        return themed;
    switch (message) {
    case WM_NOTIFY:
        if (onNotify)
            return onNotify(reinterpret_cast<NMHDR*>(lParam));
        return DefWindowProcW(hwnd, message, wParam, lParam);
    // Only ends the loop. The window lives until the destructor, so the caller can still read its
    // controls after runModal returns.
    case WM_CLOSE:
        finish(kPanelCancel);
        return 0;
    case WM_NCDESTROY:
        // Destroyed with its owner: the loop ends as cancelled.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd = nullptr;
        finish(kPanelCancel);
        return 0;
    case WM_COMMAND:
        // IDCANCEL ends the panel here and is not passed to onCommand, so a cancel button needs no
        // handler.
        if (LOWORD(wParam) == IDCANCEL)
            finish(kPanelCancel);
        else if (onCommand)
            onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_TIMER:
        if (onTimer)
            onTimer();
        return 0;
    case WM_DPICHANGED: {
        const int32_t newDpi = HIWORD(wParam);
        // Must run while dpi still holds the old value, because the children are scaled by the
        // ratio of new to old.
        rescaleWindowForDpi(hwnd, dpi, newDpi);
        dpi = newDpi;
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        if (onDpiChanged)
            onDpiChanged();
        return 0;
    }
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// Uses the owner's monitor when there is one, but the window's own dpi for the client size. The
// work area leaves out the taskbar.
void centerOnMonitor(HWND window, HWND owner, int32_t clientWidth, int32_t clientHeight)
{
    HMONITOR monitor = MonitorFromWindow(owner != nullptr ? owner : window, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    GetMonitorInfoW(monitor, &info);
    const RECT work = info.rcWork;
    const UINT dpi = static_cast<UINT>(windowDpi(window));
    RECT outer{0, 0, MulDiv(clientWidth, static_cast<int>(dpi), 96), MulDiv(clientHeight, static_cast<int>(dpi), 96)};
    AdjustWindowRectExForDpi(&outer, static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)), FALSE,
                             static_cast<DWORD>(GetWindowLongW(window, GWL_EXSTYLE)), dpi);
    const LONG workWidth = work.right - work.left;
    const LONG workHeight = work.bottom - work.top;
    // Limiting the size to the work area keeps the offsets below from going negative. An outer
    // size of 736 x 477 in a 1920 x 1040 area lands at (592, 281) from its corner.
    const LONG width = std::min<LONG>(outer.right - outer.left, workWidth);
    const LONG height = std::min<LONG>(outer.bottom - outer.top, workHeight);
    SetWindowPos(window, nullptr, work.left + (workWidth - width) / 2, work.top + (workHeight - height) / 2, width,
                 height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Scales the direct children from their current pixels, so rounding can add up over repeated
// changes. From 96 to 144 dpi a left edge of 20 becomes 30 and a width of 176 becomes 264.
void rescaleWindowForDpi(HWND window, int32_t oldDpi, int32_t newDpi)
{
    if (oldDpi <= 0)
        return;
    for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT rect{};
        // MoveWindow takes a combo box's height with its list dropped, while GetWindowRect gives
        // the closed height; using the latter would shrink the list away.
        if (windowClassName(child) == WC_COMBOBOXW)
            SendMessageW(child, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&rect));
        else
            GetWindowRect(child, &rect);
        // Both rectangles are in screen coordinates, but MoveWindow places a child relative to its
        // parent's client area.
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
        MoveWindow(child, MulDiv(rect.left, newDpi, oldDpi), MulDiv(rect.top, newDpi, oldDpi),
                   MulDiv(rect.right - rect.left, newDpi, oldDpi), MulDiv(rect.bottom - rect.top, newDpi, oldDpi),
                   TRUE);
        // Header labels carry a property that keeps them on the header font at the new size.
        SendMessageW(child, WM_SETFONT,
                     reinterpret_cast<WPARAM>(themeFont(newDpi, hasProperty(child, kHeaderProperty))), TRUE);
    }
    const int small = MulDiv(16, newDpi, 96);
    const int big = MulDiv(48, newDpi, 96);
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(loadAppIcon(small)));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(loadAppIcon(big)));
}

void setWindowIcons(HWND window)
{
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(loadAppIcon(scaleForDpi(window, 16))));
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(loadAppIcon(scaleForDpi(window, 48))));
}

// LR_SHARED leaves the icon with the system, so callers must not destroy the handle.
HICON loadAppIcon(int32_t size)
{
    return static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, size, size, LR_SHARED));
}
