/*
 * Finds the program's windows and reads or sets their controls from outside its process. A search
 * enumerates top-level windows, filters them by the query and keeps those whose process runs the
 * expected executable. Texts and check states are fetched with time-limited messages, so a hung
 * window delays the caller but cannot block it for good. The waits poll these searches on the
 * calling thread, and results are snapshots that may be stale by the time they are used.
 */
#include "tools/ui-driver/program_windows_win32.h"

#include <cwchar>

namespace uidriver {

namespace {

constexpr UINT kMessageTimeoutMs = 5000;

// Compares only the file name, ignoring case, so the folder does not matter. A process that cannot
// be opened or named counts as not the program.
bool isProgramProcess(DWORD processId)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (process == nullptr)
        return false;
    wchar_t path[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    const BOOL named = QueryFullProcessImageNameW(process, 0, path, &length);
    CloseHandle(process);
    if (!named)
        return false;
    const wchar_t* slash = std::wcsrchr(path, L'\\');
    return _wcsicmp(slash != nullptr ? slash + 1 : path, kProgramImage) == 0;
}

struct Search {
    const WindowQuery* query;
    std::vector<HWND> found;
};

BOOL CALLBACK collectTopLevel(HWND window, LPARAM context)
{
    // The cheap tests come first: the title test sends messages to the window, and the process
    // test opens a handle. Every path returns TRUE, since FALSE would end the enumeration.
    Search& search = *reinterpret_cast<Search*>(context);
    if (!IsWindowVisible(window))
        return TRUE;
    if (search.query->enabledOnly && !IsWindowEnabled(window))
        return TRUE;
    if (!search.query->className.empty() && className(window) != search.query->className)
        return TRUE;
    if (!search.query->title.empty() && controlText(window) != search.query->title)
        return TRUE;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (isProgramProcess(processId))
        search.found.push_back(window);
    return TRUE;
}

// Keeps this thread's own windows and calls sent to it served while it waits.
void pumpMessages()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

std::vector<HWND> programWindows(const WindowQuery& query)
{
    Search search{&query, {}};
    EnumWindows(collectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool waitUntil(double seconds, const std::function<bool()>& condition)
{
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    for (;;) {
        // Tested before the deadline, so the condition runs at least once even with zero seconds.
        // The limit is not checked while the condition itself runs.
        if (condition())
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        pumpMessages();
        Sleep(50);
    }
}

HWND waitForWindow(const WindowQuery& query, double seconds)
{
    HWND found = nullptr;
    waitUntil(seconds, [&] {
        const std::vector<HWND> windows = programWindows(query);
        found = windows.empty() ? nullptr : windows.front();
        return found != nullptr;
    });
    return found;
}

// An empty result means either an empty text or a message that failed or timed out.
std::wstring controlText(HWND control)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length))
        return {};
    // One extra character for the terminator, which WM_GETTEXT writes but does not count: "Open"
    // needs a buffer of 5 and is cut back to 4.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &copied))
        return {};
    text.resize(static_cast<size_t>(copied));
    return text;
}

bool setControlText(HWND control, const std::wstring& text)
{
    DWORD_PTR result = 0;
    // Needs both a delivered message and the control's own TRUE.
    return SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                               kMessageTimeoutMs, &result) != 0 &&
           result == TRUE;
}

std::wstring className(HWND window)
{
    wchar_t name[128] = {};
    GetClassNameW(window, name, 128);
    return name;
}

std::vector<ControlInfo> controlsOf(HWND window)
{
    std::vector<ControlInfo> controls;
    EnumChildWindows(
        window,
        [](HWND child, LPARAM context) -> BOOL {
            ControlInfo info;
            info.hwnd = child;
            info.id = GetDlgCtrlID(child);
            info.className = className(child);
            info.text = controlText(child);
            info.visible = IsWindowVisible(child) != FALSE;
            info.enabled = IsWindowEnabled(child) != FALSE;
            if (_wcsicmp(info.className.c_str(), L"Button") == 0) {
                // Stays 0, which reads as unchecked, if the message times out.
                DWORD_PTR state = 0;
                SendMessageTimeoutW(child, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &state);
                info.checked = state == BST_CHECKED;
            }
            reinterpret_cast<std::vector<ControlInfo>*>(context)->push_back(std::move(info));
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&controls));
    return controls;
}

// Takes a full snapshot, texts included, on each call. If ids repeat, the first visible control
// wins.
HWND controlById(HWND window, int32_t id)
{
    for (const ControlInfo& control : controlsOf(window)) {
        if (control.id == id && control.visible)
            return control.hwnd;
    }
    return nullptr;
}

RECT clientRectOnScreen(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    // The RECT is passed as its two corner points, and the null target window stands for the
    // screen.
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    return client;
}

}  // namespace uidriver
