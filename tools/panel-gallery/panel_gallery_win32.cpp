// panel-gallery --show choice|message|settings|quickstart|prompt|media-mount|media-files|media-disk
//               [--out FILE.png] [--stay]
// Shows one panel (or the Drives and Media window on one tab) with canned content; once it has painted, its window is
// copied from the screen into FILE.png (default artifacts/panels/NAME.png) and the panel is closed, unless
// --stay leaves it open for a person. Exit code 0 when the picture was saved.
#include "tools/imagefiles/png_file.h"
#include "ui/dib_surface_win32.h"
#include "ui/display_settings.h"
#include "ui/media/import_choices.h"
#include "ui/media/media_manager_view_win32.h"
#include "ui/media/media_window_win32.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"
#include "ui/panels/quick_start_win32.h"
#include "ui/panels/settings_dialog_win32.h"
#include "ui/panels/text_prompt_win32.h"

#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace {

// One tick of the timer that drives the capture; onTick counts in these units.
constexpr UINT kTickMs = 100;
// The copy is taken on the fifth tick that finds a panel on show. The forced repaint comes two
// ticks earlier, on the third, so the screen has about 200 ms to catch up.
constexpr int kTicksBeforeCapture = 5;

// State shared by wWinMain and onTick. It is global because a timer callback gets no context
// pointer; both run on the one thread, so it needs no lock.
struct Gallery {
    std::filesystem::path out;
    bool stay = false;
    // Counts only the ticks on which a panel was found, so a slow start does not use up the delay.
    int ticks = 0;
    bool saved = false;
};

Gallery gallery;

// Looks through this thread's top-level windows for one of the two panel classes and returns null
// when none is ready. Hidden and disabled windows are passed over, so a window disabled behind a
// modal panel is not picked.
HWND shownPanel()
{
    HWND found = nullptr;
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND window, LPARAM context) -> BOOL {
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            const bool shown = wcscmp(name, kPanelClass) == 0 || wcscmp(name, kMediaWindowClass) == 0;
            if (shown && IsWindowVisible(window) && IsWindowEnabled(window)) {
                *reinterpret_cast<HWND*>(context) = window;
                // FALSE ends the enumeration, so the first match is the one kept.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The panel's client area as it is on the screen.
bool savePicture(HWND panel, const std::filesystem::path& file)
{
    // A client rectangle starts at 0,0, so right and bottom serve as width and height;
    // ClientToScreen then gives its place on the screen.
    RECT client{};
    GetClientRect(panel, &client);
    POINT origin{0, 0};
    ClientToScreen(panel, &origin);
    const int32_t width = client.right;
    const int32_t height = client.bottom;
    void* bits = nullptr;
    HBITMAP bitmap = createDib32(nullptr, width, height, &bits);
    if (bitmap == nullptr)
        return false;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // The source is the whole screen's DC, not the panel's, so whatever covers the panel ends up
    // in the picture too.
    HDC screen = GetDC(nullptr);
    const BOOL copied = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may batch drawing calls; the flush makes sure the BitBlt has reached the bitmap before
    // its memory is read directly.
    GdiFlush();
    // The pixels are copied out here because bits points into the bitmap, which is deleted below.
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(bitmap);
    // The top byte carries no colour after a screen copy, so it is cleared: 0xFF336699 becomes
    // 0x00336699.
    for (uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFFu;
    // With an error code the call does not throw for a file-system error. The code is not
    // examined; the function's result rests on the copy and on writePng.
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    // A failed screen copy stops the expression here, and no file is written.
    return copied != FALSE &&
           imagefiles::writePng(file, pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height));
}

// Timer callback, run by whichever message loop the open panel is using. It waits for a panel,
// repaints it, copies it and then asks it to close. A failed save leaves saved false, so a later
// tick tries again while the panel is still up.
void CALLBACK onTick(HWND, UINT, UINT_PTR, DWORD)
{
    HWND panel = shownPanel();
    if (panel == nullptr || gallery.saved)
        return;
    ++gallery.ticks;
    // Painted in full first, then given time to reach the screen.
    if (gallery.ticks == kTicksBeforeCapture - 2) {
        // The pointer of a display without a window manager rests where the panel opens.
        EnumChildWindows(
            panel,
            [](HWND child, LPARAM) -> BOOL {
                // The property goes before the redraw below, so the children are painted without
                // it.
                RemovePropW(child, kHotProperty);
                return TRUE;
            },
            0);
        // RDW_UPDATENOW paints the panel and its children before the call returns, so the
        // remaining ticks are purely waiting time.
        RedrawWindow(panel, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
    if (gallery.ticks < kTicksBeforeCapture)
        return;
    gallery.saved = savePicture(panel, gallery.out);
    if (!gallery.saved)
        std::fwprintf(stderr, L"panel-gallery: could not save %ls\n", gallery.out.wstring().c_str());
    // Posted rather than sent, so the panel closes from its own loop after this callback has
    // returned.
    if (!gallery.stay)
        PostMessageW(panel, WM_CLOSE, 0, 0);
}

// The Drives and Media window on C: with a canned folder, on one tab, until it is closed.
void showMediaWindow(MediaTab tab)
{
    // View and manager refer to each other: the manager takes the view when built, and attach
    // hands the manager back. The view is declared first, so it outlives the manager.
    MediaManagerWindowsView view(nullptr, L"", {});
    MediaManager manager(
        view,
        [](MediaRequest request) {
            // Every request gets the same answer, already set when the future is returned, so
            // nothing waits on a worker. The future keeps the result alive after the promise is
            // gone.
            std::promise<MediaResult> result;
            // Packed FAT date: years since 1980 from bit 9, month from bit 5, day below. 7 March
            // 1994 is 14, 3 and 7, giving 0x1C67.
            const uint16_t date = static_cast<uint16_t>(((1994 - 1980) << 9) | (3 << 5) | 7);
            // Packed FAT time: hour from bit 11, minutes from bit 5, seconds left at zero. 09:05
            // gives 0x48A0.
            const uint16_t time = static_cast<uint16_t>((9 << 11) | (5 << 5));
            result.set_value(MediaResult{true,
                                         L"",
                                         {{"GAMES", true, 0, date, time},
                                          {"DOS", true, 0, date, time},
                                          {"AUTOEXEC.BAT", false, 214, date, time},
                                          {"CONFIG.SYS", false, 88, date, time},
                                          {"COMMAND.COM", false, 54645, date, time}},
                                         request.dosPath,
                                         0});
            return result.get_future();
        },
        [] { return false; }, false);
    view.attach(&manager);
    MachineStatus status;
    status.running = true;
    status.drives[2] = {u'C', DriveKind::HardDisk, L"HardDisk.img", L"HardDisk", L"FAT16 hard disk", true};
    status.drives[2].imageSize = 33554432;
    // The manager gets the status once before the window opens on drive index 2, which is C:, and
    // again after each message.
    manager.onTick(status);
    view.open(2);
    view.window()->selectTab(tab);
    MSG message;
    // The loop ends when the window is hidden, on WM_QUIT (0) or on an error (-1). Visibility is
    // tested first, so closing the window does not leave GetMessageW waiting.
    while (view.window()->visible() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Messages used for dialog keyboard handling must not be dispatched a second time. The
        // capture timer's messages belong to no window, so they fall through to DispatchMessageW,
        // which calls onTick.
        if (!IsDialogMessageW(view.window()->hwnd(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        manager.onTick(status);
    }
}

// Maps each --show name to a function that puts its panel up. The table is built on the first
// call, and the reference stays valid for the whole run.
const std::map<std::wstring, std::function<void()>>& shows()
{
    static const std::map<std::wstring, std::function<void()>> table{
        {L"choice",
         [] {
             bool apply = false;
             showChoicePanel(nullptr, L"An item already exists on C:",
                             L"An item with this DOS name already exists: GAMES\\COMET\\COMET.EXE\n"
                             L"Choose what to do with this item.",
                             choiceEntries(conflictChoices()), &apply);
         }},
        {L"message",
         [] {
             showMessagePanel(nullptr, L"Oxbrin Media",
                              L"Media is ready. Oxbrin uses a private copy; your original file is unchanged.");
         }},
        {L"settings",
         [] {
             DisplaySettings settings;
             settings.brightness = 110;
             settings.contrast = 95;
             showSettingsDialog(nullptr, settings, {});
         }},
        {L"quickstart", [] { showQuickStart(nullptr); }},
        {L"media-mount", [] { showMediaWindow(MediaTab::MountImport); }},
        {L"media-files", [] { showMediaWindow(MediaTab::Files); }},
        {L"media-disk", [] { showMediaWindow(MediaTab::DiskTools); }},
        {L"prompt",
         [] {
             promptText(nullptr, L"New DOS folder", L"Use a DOS 8.3 name. Existing names will not be overwritten.",
                        L"NEWFOLD");
         }},
    };
    return table;
}

int usage()
{
    std::fwprintf(stderr,
                  L"usage: panel-gallery --show choice|message|settings|quickstart|prompt|media-mount|media-files|"
                  L"media-disk "
                  L"[--out FILE.png] [--stay]\n");
    return 2;
}

}  // namespace

// Reads the options, starts the capture timer, then shows the panel and waits in it; onTick does
// the rest from inside the panel's message loop.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    std::wstring show;
    for (int i = 1; i < count; ++i) {
        const std::wstring arg = args[i];
        // An option given last without its value matches no branch and ends in usage.
        if (arg == L"--show" && i + 1 < count)
            show = args[++i];
        else if (arg == L"--out" && i + 1 < count)
            gallery.out = args[++i];
        else if (arg == L"--stay")
            gallery.stay = true;
        else
            return usage();
    }
    LocalFree(args);
    // Without --show the name is empty, which is not in the table, so that also prints the usage.
    const auto found = shows().find(show);
    if (found == shows().end())
        return usage();
    if (gallery.out.empty())
        gallery.out = std::filesystem::path(L"artifacts") / L"panels" / (show + L".png");

    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    // With no window the timer gets a new id, needed for KillTimer, and its ticks arrive through
    // this thread's queue. It must be set first, since the next call does not return until the
    // panel is closed.
    const UINT_PTR timer = SetTimer(nullptr, 0, kTickMs, &onTick);
    found->second();
    KillTimer(nullptr, timer);
    // With --stay the exit code is 0 whether or not a picture was saved.
    return gallery.saved || gallery.stay ? 0 : 1;
}
