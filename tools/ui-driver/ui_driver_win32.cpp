// ui-driver COMMAND ARGS... [";" COMMAND ARGS...]...
// Works the running program's windows from outside, as a person would, one command after
// the other; stops at the first that fails (exit 1; 2 for a bad command line).
//
//   panel TITLE SECONDS      waits for the panel titled TITLE that takes input (a panel under
//                            another is disabled) and prints its controls, one a line:
//                            ID <tab> CLASS <tab> on|off[,checked] <tab> TEXT (line breaks as \n)
//   no-panel TITLE SECONDS   fails when a panel titled TITLE shows within SECONDS
//   click TITLE ID           clicks button ID of the window titled TITLE that takes input
//                            (BM_CLICK); fails when the button is disabled
//   type TITLE ID TEXT       sets the text of control ID of that window
//   command CLASS ID         posts WM_COMMAND ID to the program's window of class CLASS
//   close CLASS              posts WM_CLOSE to it
//   window CLASS SECONDS     waits until the program shows a window of class CLASS
//   rect CLASS               paints that window in full, then prints its client area on the
//                            screen: LEFT TOP WIDTH HEIGHT
//   tab INDEX                shows tab INDEX of the Drives and Media window
//   media SECONDS [LINE]     waits until the Drives and Media window is idle (and one of the
//                            lines below begins with LINE), then prints its lines: status, location
//                            and hint, each as NAME <tab> TEXT, then its list, a row a line:
//                            row <tab> NAME <tab> TYPE <tab> SIZE <tab> MODIFIED
//   select NAME              selects the row NAME of its list; prints the row's centre: X Y
//   pick TITLE SECONDS PATH...  answers the open-file dialog titled TITLE with the paths
//   drop a|b|c|screen PATH...   drags the paths onto the A: bay, the B: bay, the hard disk or
//                               the screen of the main window and drops them there
//   dismiss                  cancels every panel and file dialog that shows, the top one first
#include "tools/ui-driver/file_dialog_answer_win32.h"
#include "tools/ui-driver/file_drag_win32.h"
#include "tools/ui-driver/program_windows_win32.h"
#include "tools/ui-driver/remote_list_view_win32.h"

#include "host/utf8.h"
#include "ui/artwork_layout.h"
#include "ui/main_window_win32.h"
#include "ui/media/media_window_win32.h"
#include "ui/panels/panel_win32.h"

#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

using namespace uidriver;

namespace {

constexpr double kControlSeconds = 10;
constexpr int kListColumns = 4;

using Args = std::vector<std::wstring>;

void say(const std::wstring& line)
{
    std::fputs(util_utf8_from_wide(line + L"\n").c_str(), stdout);
    std::fflush(stdout);
}

bool fail(const std::wstring& why)
{
    say(L"ui-driver: " + why);
    return false;
}

std::wstring oneLine(std::wstring text)
{
    std::wstring out;
    for (wchar_t c : text) {
        if (c == L'\r')
            continue;
        if (c == L'\n')
            out += L"\\n";
        else
            out += c;
    }
    return out;
}

double seconds(const std::wstring& text)
{
    return std::stod(text);
}

std::wstring visibleTitles(const std::wstring& className)
{
    std::wstring titles;
    for (HWND window : programWindows({className, L"", false}))
        titles += L" [" + controlText(window) + (IsWindowEnabled(window) ? L"]" : L" (disabled)]");
    return titles.empty() ? L" none" : titles;
}

HWND programWindow(const std::wstring& className)
{
    const std::vector<HWND> windows = programWindows({className, L"", false});
    return windows.empty() ? nullptr : windows.front();
}

HWND inputWindowTitled(const std::wstring& title, double wait)
{
    return waitForWindow({L"", title, true}, wait);
}

void printControls(HWND window)
{
    for (const ControlInfo& control : controlsOf(window)) {
        if (!control.visible)
            continue;
        std::wstring state = control.enabled ? L"on" : L"off";
        if (control.checked)
            state += L",checked";
        say(std::to_wstring(control.id) + L"\t" + control.className + L"\t" + state + L"\t" + oneLine(control.text));
    }
}

bool panel(const Args& args)
{
    HWND found = waitForWindow({kPanelClass, args.at(0), true}, seconds(args.at(1)));
    if (found == nullptr)
        return fail(L"no panel \"" + args.at(0) + L"\"; panels showing:" + visibleTitles(kPanelClass));
    printControls(found);
    return true;
}

bool noPanel(const Args& args)
{
    if (waitForWindow({kPanelClass, args.at(0), false}, seconds(args.at(1))) != nullptr)
        return fail(L"the panel \"" + args.at(0) + L"\" showed");
    return true;
}

// The control of a window that takes input, once it is there and enabled.
HWND enabledControl(const std::wstring& title, int32_t id, std::wstring& error)
{
    HWND window = inputWindowTitled(title, kControlSeconds);
    if (window == nullptr) {
        error = L"no window \"" + title + L"\" takes input; panels showing:" + visibleTitles(kPanelClass);
        return nullptr;
    }
    HWND control = nullptr;
    waitUntil(kControlSeconds, [&] {
        control = controlById(window, id);
        return control != nullptr && IsWindowEnabled(control);
    });
    if (control == nullptr)
        error = L"\"" + title + L"\" has no control " + std::to_wstring(id);
    else if (!IsWindowEnabled(control))
        error = L"control " + std::to_wstring(id) + L" of \"" + title + L"\" (" + oneLine(controlText(control)) +
                L") is disabled";
    return control != nullptr && IsWindowEnabled(control) ? control : nullptr;
}

bool click(const Args& args)
{
    std::wstring error;
    HWND button = enabledControl(args.at(0), std::stoi(args.at(1)), error);
    if (button == nullptr)
        return fail(error);
    PostMessageW(button, BM_CLICK, 0, 0);
    return true;
}

bool typeText(const Args& args)
{
    std::wstring error;
    HWND control = enabledControl(args.at(0), std::stoi(args.at(1)), error);
    if (control == nullptr)
        return fail(error);
    if (!setControlText(control, args.at(2)))
        return fail(L"control " + args.at(1) + L" did not take the text");
    return true;
}

bool command(const Args& args)
{
    HWND window = programWindow(args.at(0));
    if (window == nullptr)
        return fail(L"no window of class " + args.at(0));
    PostMessageW(window, WM_COMMAND, MAKEWPARAM(std::stoi(args.at(1)), 0), 0);
    return true;
}

bool close(const Args& args)
{
    HWND window = programWindow(args.at(0));
    if (window == nullptr)
        return fail(L"no window of class " + args.at(0));
    PostMessageW(window, WM_CLOSE, 0, 0);
    return true;
}

bool window(const Args& args)
{
    if (waitForWindow({args.at(0), L"", false}, seconds(args.at(1))) == nullptr)
        return fail(L"no window of class " + args.at(0));
    return true;
}

bool rect(const Args& args)
{
    HWND window = programWindow(args.at(0));
    if (window == nullptr)
        return fail(L"no window of class " + args.at(0));
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const RECT client = clientRectOnScreen(window);
    say(std::to_wstring(client.left) + L" " + std::to_wstring(client.top) + L" " +
        std::to_wstring(client.right - client.left) + L" " + std::to_wstring(client.bottom - client.top));
    return true;
}

HWND mediaControl(int32_t id)
{
    HWND media = programWindow(kMediaWindowClass);
    return media == nullptr ? nullptr : GetDlgItem(media, id);
}

bool tab(const Args& args)
{
    HWND tabs = mediaControl(media_control::Tabs);
    if (tabs == nullptr)
        return fail(L"the Drives and Media window does not show");
    const int index = std::stoi(args.at(0));
    // Unlike TCM_SETCURSEL this tells the window, as a click on the tab does.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(tabs, TCM_SETCURFOCUS, static_cast<WPARAM>(index), 0, SMTO_ABORTIFHUNG, 5000, &result);
    SendMessageTimeoutW(tabs, TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
    if (static_cast<int>(result) != index)
        return fail(L"tab " + args.at(0) + L" was not selected");
    return true;
}

// The Drives and Media window's lines as `media` prints them.
std::vector<std::wstring> mediaLines()
{
    std::vector<std::wstring> lines = {
        L"status\t" + oneLine(controlText(mediaControl(media_control::Status))),
        L"location\t" + oneLine(controlText(mediaControl(media_control::Location))),
        L"hint\t" + oneLine(controlText(mediaControl(media_control::Hint))),
    };
    RemoteListView list(mediaControl(media_control::List));
    for (int index = 0; index < list.rowCount(); ++index) {
        std::wstring line = L"row";
        for (const std::wstring& text : list.row(index, kListColumns))
            line += L"\t" + text;
        lines.push_back(std::move(line));
    }
    return lines;
}

bool media(const Args& args)
{
    const std::wstring wanted = args.size() > 1 ? args.at(1) : L"";
    HWND progress = mediaControl(media_control::Progress);
    if (progress == nullptr)
        return fail(L"the Drives and Media window does not show");
    // Visibility is read without the window's thread, texts through it: idle is when both agree
    // on two looks in a row, so a command half-way through its handler is not taken for idle.
    std::vector<std::wstring> lines;
    int idleLooks = 0;
    const bool settled = waitUntil(seconds(args.at(0)), [&] {
        const std::vector<std::wstring> before = mediaLines();
        const bool quiet = !IsWindowVisible(progress) && programWindows({kPanelClass, L"", false}).empty();
        lines = mediaLines();
        const bool found = wanted.empty() || std::any_of(lines.begin(), lines.end(), [&](const std::wstring& line) {
                               return line.starts_with(wanted);
                           });
        idleLooks = quiet && found && lines == before ? idleLooks + 1 : 0;
        return idleLooks >= 2;
    });
    for (const std::wstring& line : lines)
        say(line);
    if (!settled)
        return fail(IsWindowVisible(progress) ? L"the Drives and Media window stayed busy"
                    : wanted.empty()
                        ? L"a panel stayed open; panels showing:" + visibleTitles(kPanelClass)
                        : L"no line began \"" + oneLine(wanted) + L"\"; panels showing:" + visibleTitles(kPanelClass));
    return true;
}

bool select(const Args& args)
{
    HWND listView = mediaControl(media_control::List);
    if (listView == nullptr)
        return fail(L"the Drives and Media window does not show");
    RemoteListView list(listView);
    const std::optional<int> row = list.find(args.at(0));
    if (!row)
        return fail(L"no row " + args.at(0) + L" in the list");
    const std::optional<POINT> centre = list.select(*row) ? list.rowCentre(*row) : std::nullopt;
    if (!centre)
        return fail(L"the row " + args.at(0) + L" could not be selected");
    say(std::to_wstring(centre->x) + L" " + std::to_wstring(centre->y));
    return true;
}

bool pick(const Args& args)
{
    HWND dialog = waitForWindow({L"#32770", args.at(0), false}, seconds(args.at(1)));
    if (dialog == nullptr)
        return fail(L"no file dialog \"" + args.at(0) + L"\"; dialogs showing:" + visibleTitles(L"#32770"));
    std::wstring error;
    if (!answerOpenDialog(dialog, Args(args.begin() + 2, args.end()), error))
        return fail(error);
    return true;
}

// The middle of a drop zone of the main window, on the screen.
std::optional<POINT> dropPoint(HWND main, const std::wstring& zone)
{
    RECT client{};
    GetClientRect(main, &client);
    const ArtworkLayout layout = ArtworkLayout::forClient(client.right, client.bottom);
    PixelRect area;
    if (zone == L"a")
        area = layout.hotspotRect(static_cast<int>(Hotspot::DriveABay) - 1);
    else if (zone == L"b")
        area = layout.hotspotRect(static_cast<int>(Hotspot::DriveBBay) - 1);
    else if (zone == L"c")
        area = layout.hotspotRect(static_cast<int>(Hotspot::HardDisk) - 1);
    else if (zone == L"screen")
        area = layout.viewport();
    else
        return std::nullopt;
    POINT point{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    ClientToScreen(main, &point);
    return point;
}

bool drop(const Args& args)
{
    HWND main = programWindow(kMainWindowClass);
    if (main == nullptr)
        return fail(L"no main window");
    const std::optional<POINT> point = dropPoint(main, args.at(0));
    if (!point)
        return fail(L"no drop zone " + args.at(0));
    if (GetAncestor(WindowFromPoint(*point), GA_ROOT) != main)
        return fail(L"another window covers the drop zone " + args.at(0));
    const DragOutcome outcome = dragFilesTo(*point, Args(args.begin() + 1, args.end()));
    if (outcome.result != DRAGDROP_S_DROP || outcome.effect != DROPEFFECT_COPY)
        return fail(L"the drop was not taken (result " + std::to_wstring(outcome.result) + L", effect " +
                    std::to_wstring(outcome.effect) + L")");
    return true;
}

bool dismiss(const Args&)
{
    constexpr int kMostDialogs = 20;
    for (int round = 0; round < kMostDialogs; ++round) {
        HWND top = waitForWindow({kPanelClass, L"", true}, 0);
        if (top == nullptr)
            top = waitForWindow({L"#32770", L"", true}, 0);
        if (top == nullptr)
            return true;
        say(L"cancelled \"" + controlText(top) + L"\"");
        PostMessageW(top, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        waitUntil(kControlSeconds, [&] { return !IsWindow(top) || !IsWindowVisible(top); });
    }
    return fail(L"dialogs kept opening");
}

struct Command {
    const wchar_t* name;
    size_t minArgs;
    size_t maxArgs;
    bool (*run)(const Args&);
};

constexpr size_t kMany = 4096;
constexpr Command kCommands[] = {
    {L"panel", 2, 2, panel},     {L"no-panel", 2, 2, noPanel}, {L"click", 2, 2, click},   {L"type", 3, 3, typeText},
    {L"command", 2, 2, command}, {L"close", 1, 1, close},      {L"window", 2, 2, window}, {L"rect", 1, 1, rect},
    {L"tab", 1, 1, tab},         {L"media", 1, 2, media},      {L"select", 1, 1, select}, {L"pick", 3, kMany, pick},
    {L"drop", 2, kMany, drop},   {L"dismiss", 0, 0, dismiss},
};

const Command* findCommand(const Args& words)
{
    for (const Command& command : kCommands) {
        if (words.front() == command.name && words.size() - 1 >= command.minArgs && words.size() - 1 <= command.maxArgs)
            return &command;
    }
    return nullptr;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    std::vector<Args> steps(1);
    for (int i = 1; i < argc; ++i) {
        if (std::wstring(argv[i]) == L";")
            steps.emplace_back();
        else
            steps.back().push_back(argv[i]);
    }
    for (const Args& step : steps) {
        if (step.empty() || findCommand(step) == nullptr) {
            say(L"ui-driver: bad command: " + (step.empty() ? std::wstring(L"(none)") : step.front()));
            return 2;
        }
    }
    if (FAILED(OleInitialize(nullptr))) {
        say(L"ui-driver: OLE did not start");
        return 1;
    }
    int status = 0;
    try {
        for (const Args& step : steps) {
            if (!findCommand(step)->run(Args(step.begin() + 1, step.end()))) {
                status = 1;
                break;
            }
        }
    } catch (const std::exception& error) {
        say(L"ui-driver: " + util_wide_from_utf8(error.what()));
        status = 1;
    }
    OleUninitialize();
    return status;
}
