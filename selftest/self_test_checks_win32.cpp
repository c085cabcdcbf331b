/*
 * Drives the real window with SendMessageW, which returns only after the window procedure has
 * handled the message, so each effect can be checked on the next line. The sizing check repeats
 * the chrome check after every change and compares the outer rectangle with one taken at the
 * start. A failed check leaves by exception, so the messages after it are not sent.
 */
#include "selftest/self_test_checks_win32.h"

#include "selftest/menu_checks.h"
#include "selftest/menu_reader_win32.h"
#include "selftest/self_test_failure.h"
#include "selftest/window_geometry.h"
#include "ui/main_window_win32.h"

namespace {

// Alt+Enter as Windows sends it: the Enter key's scan code with the Alt context bit.
constexpr LPARAM kAltEnterDown = 0x201C0001;
// The press value plus bits 30 and 31, the previous-state and transition bits of a release.
constexpr LPARAM kAltEnterUp = static_cast<LPARAM>(0xE01C0001u);

RECT windowRect(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    return rect;
}

bool sameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void SelfTestChecks::checkProcessorMenu(int32_t command)
{
    // Checked before the command goes out, while the menu should still mark the processor now
    // running.
    const std::vector<MenuItem> bar = readMenu(window_.menuBar());
    checkProcessorItems(findProcessorMenu(bar), window_.status().processor);
    if (command != 0)
        SendMessageW(window_.window(), WM_COMMAND, static_cast<WPARAM>(command), 0);
}

void SelfTestChecks::checkWindowChrome()
{
    HWND window = window_.window();
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
    // The style constant combines several bits, so the masked value is compared with the whole
    // constant; a plain non-zero test would pass with one bit left.
    if (window_.menuBar() == nullptr || GetMenu(window) != window_.menuBar() ||
        (style & WS_OVERLAPPEDWINDOW) != WS_OVERLAPPEDWINDOW)
        throw SelfTestFailure(kChromeLost);
    if (!isFourByThree(window_.viewportRect()))
        throw SelfTestFailure(kViewportNotFourByThree);
}

void SelfTestChecks::checkWindowSizing()
{
    HWND window = window_.window();
    checkNoFullscreenItem(readMenu(window_.menuBar()));
    checkWindowChrome();

    const RECT before = windowRect(window);
    SendMessageW(window, WM_SYSKEYDOWN, VK_RETURN, kAltEnterDown);
    SendMessageW(window, WM_SYSKEYUP, VK_RETURN, kAltEnterUp);
    SendMessageW(window, WM_COMMAND, kRetiredFullscreenCommand, 0);
    checkWindowChrome();
    // Both retired routes are tried before this one comparison, so the failure does not tell which
    // of them changed the window.
    if (!sameRect(windowRect(window), before))
        throw SelfTestFailure(kFullscreenChangedWindow);

    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    checkWindowChrome();
    if (!IsZoomed(window))
        throw SelfTestFailure(kMaximizeFailed);

    SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
    checkWindowChrome();
    // Leaving the maximised state is not enough: the window must also return to its exact earlier
    // rectangle.
    if (IsZoomed(window) || !sameRect(windowRect(window), before))
        throw SelfTestFailure(kRestoreFailed);
}

void SelfTestChecks::clickHotspot(Hotspot hotspot)
{
    // A client rectangle starts at 0,0, so right and bottom are its width and height.
    RECT client{};
    GetClientRect(window_.window(), &client);
    const ClientPoint point = hotspotCentre(ArtworkLayout::forClient(client.right, client.bottom), hotspot);
    SendMessageW(window_.window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
}
