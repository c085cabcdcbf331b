/*
 * Runs the main window from creation to shutdown. Messages enter through a static window procedure
 * that finds the object in the window's user data, passes mouse messages to the tooltip and hands
 * the rest to one dispatcher; an exception there ends the window. A timer tick copies the
 * machine's status, sends queued keys and invalidates only what differs from the last paint. The
 * session, media view and media manager are built in that order and torn down in reverse, because
 * the manager refers to the other two. Closing is in two steps: the media manager is asked first,
 * then a posted message stops the session and destroys the window.
 */
#include "ui/main_window_win32.h"

#include "host/utf8.h"
#include "ui/display_settings_file_win32.h"
#include "ui/hotspot_tooltips.h"
#include "ui/panels/unattended_panels.h"
#include "ui/program_folders_win32.h"
#include "ui/window_metrics.h"

#include <commctrl.h>
#include <ole2.h>
#include <windowsx.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <utility>

namespace {

// Tool ids run from 1 to this count, while the renderer's hotspot indexes run from 0, so id and
// index differ by one.
constexpr int32_t kTooltipCount = 6;
// Each change of an operation count starts this time again, so steady drive activity keeps its
// light on without a gap.
constexpr uint64_t kLightMs = 100;

WindowModePolicy windowModePolicy(WindowMode mode)
{
    // The values fill WindowModePolicy by position: title, keepsPreferences, attended. Reordering
    // its fields would swap the two flags without a compile error.
    if (mode == WindowMode::SelfTest)
        return {kSelfTestWindowTitle, false, false};
    return {kMainWindowTitle, true, true};
}

ScreenLook screenLook(const DisplaySettings& settings)
{
    // Filled by position, so the order must stay that of ScreenLook's fields; the two numbers and
    // the two flags could be exchanged unnoticed.
    return {settings.brightness, settings.contrast, settings.greenPhosphor, settings.scanlines};
}

}  // namespace

// mode_ tests the member and not the parameter, which is empty once it has been moved from. This
// relies on the header declaring selfTestOutputFolder_ before mode_, and mode_ before policy_,
// since members are initialised in declaration order.
MainWindow::MainWindow(std::wstring appFolder, std::wstring dataFolder, std::wstring selfTestOutputFolder)
    : appFolder_(std::move(appFolder)),
      dataFolder_(std::move(dataFolder)),
      selfTestOutputFolder_(std::move(selfTestOutputFolder)),
      mode_(selfTestOutputFolder_.empty() ? WindowMode::Normal : WindowMode::SelfTest),
      policy_(windowModePolicy(mode_))
{
    const std::filesystem::path artwork =
        std::filesystem::path(assetsFolder(appFolder_)) / L"artwork" / L"workstation.png";
    renderer_.load(artwork.wstring());
}

MainWindow::~MainWindow()
{
    // The refusal handler set in open captures this, so it is cleared before the object goes.
    if (!policy_.attended)
        setPanelRefusal({});
    if (selfTestRelease_)
        selfTestRelease_();
    // The manager holds a reference to the view and a raw session pointer in its submit callback,
    // so it goes first and the session last.
    mediaManager_.reset();
    mediaView_.reset();
    machineSession_.reset();
    deleteFonts();
    if (paintBitmap_ != nullptr)
        DeleteObject(paintBitmap_);
    if (window_ != nullptr) {
        // A window still open here (a test that never closed it) must not call back into us.
        RevokeDragDrop(window_);
        // With the user data cleared, windowProc passes the messages of DestroyWindow to the
        // default procedure. WM_DESTROY is then not handled by this class, which is why drag-drop
        // and the menu are detached here by hand and no quit message is posted.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        // DestroyWindow also destroys a menu that is still attached; detached, the handle stays
        // valid until menuBar_ is reset below.
        SetMenu(window_, nullptr);
        DestroyWindow(window_);
    }
    menuBar_.reset();
}

int32_t MainWindow::run(HINSTANCE instance, int showCommand)
{
    open(instance, showCommand);
    messageLoop();
    // After a normal close the session was already stopped by finishClose, and this stops it a
    // second time. After reportError, which only destroys the window, this is the first stop.
    stopSession();
    return exitCode_;
}

void MainWindow::open(HINSTANCE instance, int showCommand)
{
    // No background brush is set. WM_ERASEBKGND answers 1 to match, and painting alone fills the
    // client area.
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MainWindow::windowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, 48, 48, LR_SHARED));
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, 16, 16, LR_SHARED));
    windowClass.lpszClassName = kMainWindowClass;
    RegisterClassExW(&windowClass);

    // Nobody watches an unattended window: a panel ends the run instead of waiting for an answer.
    if (!policy_.attended)
        setPanelRefusal([this](const std::wstring& text) { refusePanelInSelfTest(text); });
    const PixelSize size = initialWindowSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // The returned handle is not needed: the last argument carries this to WM_NCCREATE, where
    // windowProc stores window_. Messages sent during creation arrive before the fonts, tooltips
    // and session exist, so their handlers must accept null members.
    CreateWindowExW(0, kMainWindowClass, policy_.title, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, size.width,
                    size.height, nullptr, nullptr, instance, this);
    if (window_ == nullptr)
        throw std::runtime_error(kWindowNotCreated);

    // Read only now because the DPI belongs to the monitor the window landed on. Fonts and icons
    // below are sized from it.
    dpi_ = GetDpiForWindow(window_);
    if (dpi_ == 0)
        dpi_ = 96;
    createFonts();
    SetMenu(window_, buildMenuBar());
    createTooltips();
    machineSession_ =
        std::make_unique<MachineSession>(assetsFolder(appFolder_), dataFolder_, mode_ == WindowMode::SelfTest);
    mediaView_ = std::make_unique<MediaManagerWindowsView>(
        window_, dataFolder_,
        MediaViewHooks{[this] { onMediaReleaseInput(); }, [this] { onMediaRestart(); }, mediaPickers_});
    // The callback keeps a plain pointer, so the session must outlive the manager.
    MachineSession* session = machineSession_.get();
    // The last argument tests keepsPreferences first, so a self-test never looks in the data
    // folder for a pending hint.
    mediaManager_ = std::make_unique<MediaManager>(
        *mediaView_, [session](MediaRequest request) { return session->submitMediaRequest(std::move(request)); },
        conflictQuestionNotifier(window_), policy_.keepsPreferences && mediaHintPending(dataFolder_));
    // View and manager need each other: the manager takes the view when constructed, and the view
    // gets the manager afterwards.
    mediaView_->attach(mediaManager_.get());
    setWindowIcons();
    // Needs the session, which receives the saved mute and volume.
    loadPreferences();
    registerDropTarget();
    // Started after everything a tick uses is built: the WM_TIMER handler checks only the session,
    // while tick also uses mediaManager_ unchecked.
    SetTimer(window_, kTickTimer, kTickMs, nullptr);
    if (policy_.attended) {
        ShowWindow(window_, showCommand);
        SetFocus(window_);
    }
}

void MainWindow::createTooltips()
{
    tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    // The window works without tooltips; layout and relayToTooltip test the same handle.
    if (tooltip_ == nullptr)
        return;
    for (int32_t id = 1; id <= kTooltipCount; ++id) {
        // The tool's rectangle is left empty here; the layout call after the loop places all of
        // them.
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = window_;
        tool.uId = static_cast<UINT_PTR>(id);
        // The text is not stored in the tooltip. It asks with TTN_GETDISPINFO when it needs one,
        // and onNotify builds it from the current settings and drives.
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    layout();
}

// Called again after a DPI change. LR_SHARED leaves the icons to the system, so the previous ones
// must not be destroyed here.
void MainWindow::setWindowIcons()
{
    HINSTANCE instance = GetModuleHandleW(nullptr);
    const int small = dpiScaled(16, dpi_);
    const int big = dpiScaled(48, dpi_);
    HANDLE smallIcon = LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, small, small, LR_SHARED);
    HANDLE bigIcon = LoadImageW(instance, MAKEINTRESOURCEW(kProgramIcon), IMAGE_ICON, big, big, LR_SHARED);
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
}

void MainWindow::loadPreferences()
{
    // A self-test therefore runs with the default settings, and the session keeps its own starting
    // volume.
    if (!policy_.keepsPreferences)
        return;
    settings_ = readDisplaySettingsFile(dataFolder_);
    machineSession_->setMuted(settings_.muted);
    machineSession_->setVolume(static_cast<uint32_t>(settings_.volume));
}

void MainWindow::messageLoop()
{
    MSG message;
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; the comparison ends the loop for both.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab, the arrow keys and Esc move through the Drives and Media window as in a dialog.
        MediaWindow* media = mediaView_ ? mediaView_->window() : nullptr;
        // A message that IsDialogMessageW has handled must not be translated or dispatched again.
        if (media != nullptr && media->visible() && IsDialogMessageW(media->hwnd(), &message))
            continue;
        // Key presses for this window go to onKey as key codes. Translating them as well would add
        // a WM_CHAR and type the character twice. VK_PACKET carries injected Unicode text with no
        // real key, so it is translated and arrives through WM_CHAR.
        const bool physicalKey =
            message.message == WM_KEYDOWN && message.hwnd == window_ && message.wParam != VK_PACKET;
        if (!physicalKey)
            TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void MainWindow::createFonts()
{
    // Makes the method repeatable: WM_DPICHANGED calls it to replace the old sizes.
    deleteFonts();
    // A negative height asks for the character height; a positive one would mean the cell height,
    // which includes internal leading.
    labelFont_ = CreateFontW(-dpiScaled(13, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
    bannerFont_ = CreateFontW(-dpiScaled(14, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
    bannerBoldFont_ = CreateFontW(-dpiScaled(16, dpi_), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
}

void MainWindow::deleteFonts()
{
    // Each handle is set to null after deletion, so createFonts and the destructor can both call
    // this, in any order.
    for (HFONT* font : {&labelFont_, &bannerFont_, &bannerBoldFont_}) {
        if (*font != nullptr)
            DeleteObject(*font);
        *font = nullptr;
    }
}

// Also brings the renderer's layout up to date with the client size. Some callers want only that
// effect and ignore the result. Without a window the last layout is used.
PixelRect MainWindow::viewportRect()
{
    if (window_ != nullptr) {
        RECT client{};
        GetClientRect(window_, &client);
        renderer_.setLayout(client.right, client.bottom);
    }
    return renderer_.layout().viewport();
}

void MainWindow::layout()
{
    // WM_SIZE can arrive during creation, before the tooltip exists. The renderer's layout is not
    // lost by returning, as viewportRect sets it on demand.
    if (tooltip_ == nullptr)
        return;
    RECT client{};
    GetClientRect(window_, &client);
    renderer_.setLayout(client.right, client.bottom);
    for (int32_t index = 0; index < kTooltipCount; ++index) {
        const PixelRect rect = renderer_.layout().hotspotRect(index);
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        tool.hwnd = window_;
        // Hotspot 0 belongs to tool 1, and hotspot 5 to tool 6.
        tool.uId = static_cast<UINT_PTR>(index + 1);
        tool.rect = {rect.left, rect.top, rect.right, rect.bottom};
        SendMessageW(tooltip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

// The tools are not subclassed: a subclass would cost every message (every timer tick)
// look-ups of the window's subclass property, so the window relays its mouse messages.
void MainWindow::relayToTooltip(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (tooltip_ != nullptr) {
            MSG relayed{window_, message, wParam, lParam, 0, {}};
            SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        }
        break;
    default:
        break;
    }
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // This is where the object becomes reachable. Earlier messages, such as the first
    // WM_GETMINMAXINFO, find no object and get default handling.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<MainWindow*>(created->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    self->relayToTooltip(message, wParam, lParam);
    // An exception must not travel through the system code that called this procedure, so each one
    // is turned into reportError here.
    try {
        return self->handleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        self->reportError(error.what());
    } catch (...) {
        self->reportError(kUnexpectedInternalError);
    }
    // A conflict question that failed is answered Cancel.
    return message == static_cast<UINT>(AppMessage::ResolveConflict) ? 5 : 0;
}

void MainWindow::reportError(const char* text) noexcept
{
    if (errorShown_)
        return;
    // Set before the message box, which runs its own message loop: another error raised from there
    // returns at the test above.
    errorShown_ = true;
    // No more ticks while the box is up, so error boxes never stack.
    KillTimer(window_, kTickTimer);
    if (!policy_.attended) {
        try {
            std::ofstream failure(std::filesystem::path(selfTestOutputFolder_) / L"failure.txt",
                                  std::ios::binary | std::ios::trunc);
            // The guest's text is added so that the file shows what the machine displayed when the
            // run failed.
            failure << text << '\n' << status_.guestText;
        } catch (...) {
            // The exit code still tells the run failed.
        }
        // Must be set before DestroyWindow, because WM_DESTROY passes it to PostQuitMessage and
        // run returns it.
        exitCode_ = 1;
    } else {
        MessageBoxA(window_, text, kMessageBoxTitle, MB_ICONERROR);
    }
    DestroyWindow(window_);
}

void MainWindow::refusePanelInSelfTest(const std::wstring& text)
{
    // Only the first refusal is kept, so the reported text is that of the panel that ended the
    // run.
    if (errorShown_ || panelRefused_ || window_ == nullptr)
        return;
    panelRefused_ = true;
    refusedPanelText_ = text;
    // No more steps; the failure is written once the caller has taken its cancel.
    KillTimer(window_, kTickTimer);
    // Posted and not called directly, because reportError destroys the window while the code that
    // wanted the panel is still running.
    PostMessageW(window_, static_cast<UINT>(AppMessage::PanelRefused), 0, 0);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        KillTimer(window_, kTickTimer);
        if (selfTestRelease_)
            selfTestRelease_();
        // Also when an error destroys the window without the close sequence.
        RevokeDragDrop(window_);
        // Keeps the system from destroying the menu with the window; menuBar_ still holds its
        // handle.
        SetMenu(window_, nullptr);
        PostQuitMessage(exitCode_);
        return 0;
    // The last message a window gets. The handle is kept in a local because window_ is cleared
    // before the default procedure runs, and the tooltip, owned by this window, goes with it.
    case WM_NCDESTROY: {
        HWND destroyed = window_;
        SetWindowLongPtrW(destroyed, GWLP_USERDATA, 0);
        window_ = nullptr;
        tooltip_ = nullptr;
        return DefWindowProcW(destroyed, message, wParam, lParam);
    }
    case WM_SIZE:
        // The viewport is about to move or scale, so a drag begun in the old geometry is ended.
        releaseMouse();
        layout();
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && IsWindowEnabled(window_))
            SetFocus(window_);
        return 0;
    case WM_SETFOCUS:
        focused_ = true;
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        // Key-up messages now go to another window, so keys still held would stay down in the
        // guest unless released here.
        focused_ = false;
        if (machineSession_)
            releaseInput();
        InvalidateRect(window_, nullptr, FALSE);
        return 0;
    case WM_PAINT:
        paintWindow();
        return 0;
    // Claiming the background is erased stops Windows from clearing it before each paint, which
    // would flicker.
    case WM_ERASEBKGND:
        return 1;
    case WM_CLOSE:
        closeRequested();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        // Windows is logging off: the images are flushed before the process is ended.
        if (wParam != FALSE && machineSession_) {
            releaseInput();
            stopSession();
        }
        return 0;
    case WM_ACTIVATEAPP:
        if (wParam == FALSE && machineSession_)
            releaseInput();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && onSetCursor())
            return TRUE;
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_GETMINMAXINFO: {
        const PixelSize minimum = minimumWindowSize(dpi_);
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {minimum.width, minimum.height};
        return 0;
    }
    case WM_NOTIFY:
        return onNotify(lParam);
    case WM_KEYDOWN:
    case WM_KEYUP:
        if (machineSession_)
            onKey(message, wParam, lParam);
        return 0;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
        // Alt chords reach the guest, except the menu mnemonics and Alt+Space.
        const SystemKeyRoute route = routeSystemKey(static_cast<uint32_t>(wParam), static_cast<uint32_t>(lParam));
        if (route.toMachine && machineSession_)
            onKey(message, wParam, lParam);
        // The two routes are independent: one key may go to the machine, to Windows, or to both.
        return route.toWindows ? DefWindowProcW(window_, message, wParam, lParam) : 0;
    }
    case WM_SYSCHAR:
        if (systemCharGoesToWindows(static_cast<char16_t>(wParam)))
            return DefWindowProcW(window_, message, wParam, lParam);
        // Swallowed, because the default procedure beeps for an Alt character that matches no
        // menu.
        return 0;
    case WM_CHAR:
        if (machineSession_)
            keyboard_.onChar(static_cast<char16_t>(wParam));
        return 0;
    case WM_UNICHAR:
        // A sender probes with UNICODE_NOCHAR, and TRUE says that WM_UNICHAR is understood.
        if (wParam == UNICODE_NOCHAR)
            return TRUE;
        // onChar takes one 16-bit unit, so a code point above 0xFFFF, such as 0x1F600, is dropped
        // and not cut short.
        if (wParam <= 0xFFFF && machineSession_)
            keyboard_.onChar(static_cast<char16_t>(wParam));
        return 0;
    case WM_COMMAND:
        if (machineSession_)
            onCommand(LOWORD(wParam));
        return 0;
    case WM_TIMER:
        if (machineSession_)
            tick();
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        if (onMouse(message, wParam, lParam))
            return 0;
        return DefWindowProcW(window_, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        // onMouse has the first say; only a click it does not take can reach the workstation's
        // controls.
        if (!onMouse(message, wParam, lParam))
            onLeftButtonDown(lParam);
        return 0;
    case WM_MOUSEWHEEL:
        onWheel(wParam, lParam);
        return 0;
    case WM_ENTERMENULOOP:
        inMenu_ = true;
        if (machineSession_)
            releaseInput();
        return 0;
    case WM_EXITMENULOOP:
        inMenu_ = false;
        if (IsWindowEnabled(window_))
            SetFocus(window_);
        return 0;
    case WM_CAPTURECHANGED:
        // Capture taken by another window ends the drag. The flag skips the message that
        // releaseMouse causes itself, since it has already reset everything.
        if (!releasingCapture_ && reinterpret_cast<HWND>(lParam) != window_) {
            mouse_.reset();
            if (machineSession_)
                machineSession_->releaseMouseButtons();
        }
        return 0;
    case WM_DEVICECHANGE:
        if (machineSession_)
            machineSession_->reopenAudio();
        return TRUE;
    case WM_MOUSELEAVE:
        // While the window holds the capture, a drag may leave the client area without letting go
        // of the buttons.
        if (GetCapture() != window_)
            releaseMouse();
        return 0;
    case WM_CANCELMODE:
        releaseMouse();
        return 0;
    case WM_DPICHANGED: {
        // Set first: the fonts and icons use it, and so does the minimum size that SetWindowPos
        // asks for through WM_GETMINMAXINFO. The WM_SIZE that follows a changed size redoes the
        // layout.
        dpi_ = HIWORD(wParam);
        createFonts();
        setWindowIcons();
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case static_cast<UINT>(AppMessage::FinishClose):
        finishClose(wParam == kCloseWithoutSaving);
        return 0;
    case static_cast<UINT>(AppMessage::FilesDropped):
        // The list is emptied before the paths are handled, so another FilesDropped message
        // arriving meanwhile cannot take them twice.
        acceptPaths(std::exchange(droppedPaths_, {}), droppedZone_);
        return 0;
    case static_cast<UINT>(AppMessage::PanelRefused):
        reportError(util_utf8_from_wide(refusedPanelText_).c_str());
        return 0;
    case static_cast<UINT>(AppMessage::ResolveConflict):
        if (mediaManager_)
            mediaManager_->answerConflict();
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}

void MainWindow::closeRequested()
{
    // Disabled, the window has a panel, picker or message box over it: a close that was
    // queued before (a second click, another program's request) is dropped, so closing
    // never starts under them and its refusals never stack.
    if (!IsWindowEnabled(window_))
        return;
    // The drives are flushed first and the window closes when that succeeded (FinishClose);
    // a machine stopped by a fatal error has nothing left to flush.
    if (mediaManager_ && machineSession_->status().fatalError.empty()) {
        mediaManager_->requestClose();
        return;
    }
    finishClose();
}

// Input is released while the session can still receive it, and the session stops before the
// window goes. WM_DESTROY revokes drag-drop again, which then merely fails.
void MainWindow::finishClose(bool withoutSaving)
{
    RevokeDragDrop(window_);
    if (machineSession_)
        releaseInput();
    stopSession(withoutSaving);
    DestroyWindow(window_);
}

// Stops the session without destroying it, so the object remains for later calls, including a
// second stop from run.
void MainWindow::stopSession(bool withoutSaving)
{
    // A conflict question still open is answered Cancel, so the machine thread can end.
    if (mediaManager_)
        mediaManager_->closeConflicts();
    if (!machineSession_)
        return;
    if (withoutSaving)
        machineSession_->stopWithoutSaving();
    else
        machineSession_->stop();
}

void MainWindow::tick()
{
    // Copied first, so that the pause test, the repaint and the media manager all work from the
    // same snapshot.
    machineSession_->copyStatus(status_);
    takeStatus();
    pollControlKey();
    for (uint8_t code : keyboard_.takeForTick(status_.paused))
        machineSession_->postKey(code);
    updateMenu();
    // While minimised, painted_ keeps the old state, so the first tick after restoring still sees
    // the difference and repaints.
    if (!IsIconic(window_))
        invalidateChanges();
    // Last: it may show a panel, whose loop runs nested ticks.
    mediaManager_->onTick(status_);
    // onTick may have let the window close or a panel be refused, so both are tested again before
    // the next self-test step.
    if (mode_ == WindowMode::SelfTest && selfTestTick_ && window_ != nullptr && !panelRefused_)
        selfTestTick_();
}

// release is called from WM_DESTROY and again from the destructor, so it must tolerate running
// twice.
void MainWindow::setSelfTestHooks(std::function<void()> tick, std::function<void()> release)
{
    selfTestTick_ = std::move(tick);
    selfTestRelease_ = std::move(release);
}

void MainWindow::reopenAudio()
{
    if (machineSession_)
        machineSession_->reopenAudio();
}

// The values are taken as given, without a range check, and are not saved.
void MainWindow::setKnobs(int32_t brightness, int32_t contrast)
{
    settings_.brightness = brightness;
    settings_.contrast = contrast;
    if (window_ != nullptr)
        InvalidateRect(window_, nullptr, FALSE);
}

void MainWindow::startMouseTrace()
{
    if (mode_ == WindowMode::SelfTest)
        mouseTrace_.start(selfTestOutputFolder_);
}

void MainWindow::invalidateChanges()
{
    // Repainting an unchanged picture would only cost time: the screen alone needs just
    // the viewport pixels its changed frame pixels reach, anything else the whole window.
    PaintInputs now = paintInputs();
    if (now == painted_)
        return;
    // Evens out the frame number to see whether anything else differs. With frame 7 painted and
    // frame 8 now, an equal rest means only the viewport needs work; a light that also changed
    // makes it unequal and the whole window is repainted.
    now.frameGeneration = painted_.frameGeneration;
    if (now == painted_) {
        const PixelRect viewport = viewportRect();
        // Without a frame there is no changed area to scale, so the whole viewport is taken.
        const PixelRect changed = screen_.empty()
                                      ? viewport
                                      : scaledArea(screen_.changedArea(), static_cast<int32_t>(screen_.width()),
                                                   static_cast<int32_t>(screen_.height()), viewport);
        const RECT area{changed.left, changed.top, changed.right, changed.bottom};
        InvalidateRect(window_, &area, FALSE);
    } else {
        InvalidateRect(window_, nullptr, FALSE);
    }
}

PaintInputs MainWindow::paintInputs() const
{
    PaintInputs inputs;
    inputs.frameGeneration = frameGeneration_;
    inputs.running = status_.running;
    inputs.paused = status_.paused;
    // Lights are judged by the clock and not by the status, so one that runs out changes the
    // inputs and gets repainted even if the machine reports nothing new.
    const uint64_t now = GetTickCount64();
    for (size_t light = 0; light < kActivityLightCount; ++light)
        inputs.lights[light] = now < lights_[light].litUntil;
    inputs.look = screenLook(settings_);
    inputs.dropZone = dropZone_;
    inputs.dpi = dpi_;
    inputs.floppyLabels = status_.floppyLabels;
    inputs.fatalError = status_.fatalError;
    return inputs;
}

void MainWindow::applyStatus(const MachineStatus& status)
{
    status_ = status;
    takeStatus();
}

void MainWindow::takeStatus()
{
    // The number moves only when the screen took a new frame, which lets paintInputs compare
    // pictures without comparing pixels.
    if (screen_.take(status_))
        ++frameGeneration_;
    const uint64_t now = GetTickCount64();
    const std::array<uint64_t, kActivityLightCount> counts{
        status_.drives[0].operationCount, status_.drives[1].operationCount, status_.hardDiskOperations};
    for (size_t light = 0; light < kActivityLightCount; ++light) {
        // A count that moves from 5 to 6 at time 1000 sets litUntil to 1100: lit at 1099, dark at
        // 1100. Counts start at 0, so an idle drive does not flash at start.
        if (counts[light] != lights_[light].lastCount) {
            lights_[light].lastCount = counts[light];
            lights_[light].litUntil = now + kLightMs;
        }
    }
}

void MainWindow::releaseInput()
{
    keyboard_.releaseAll();
    releaseMouse();
}

void MainWindow::releaseMouse()
{
    mouseTrace_.append(mouseReleaseLine(GetTickCount64()));
    mouse_.reset();
    if (machineSession_)
        machineSession_->releaseMouseButtons();
    if (window_ != nullptr && GetCapture() == window_) {
        // ReleaseCapture sends WM_CAPTURECHANGED before it returns; the flag marks that message as
        // our own.
        releasingCapture_ = true;
        ReleaseCapture();
        releasingCapture_ = false;
    }
}

DisplaySettings MainWindow::displaySettings() const
{
    DisplaySettings settings = settings_;
    // The session may have a different volume from the one last loaded or applied, so the status
    // decides.
    settings.volume = static_cast<int32_t>(status_.volume);
    return settings;
}

void MainWindow::writePreferences(const std::vector<ProfileEntry>& entries)
{
    if (policy_.keepsPreferences)
        writeDisplaySettingsEntries(dataFolder_, entries);
}

void MainWindow::saveDisplaySettings()
{
    writePreferences(displaySettingsEntries(displaySettings()));
}

void MainWindow::applyDisplaySettings(const DisplaySettings& settings)
{
    releaseMouse();
    settings_ = settings;
    if (machineSession_) {
        machineSession_->setMuted(settings.muted);
        machineSession_->setVolume(static_cast<uint32_t>(settings.volume));
    }
    saveDisplaySettings();
    // The save above takes its volume from the status of the last tick, which may be older than
    // the change. With 50 there and 80 chosen, this entry is the one that puts 80 in the file.
    writePreferences({volumeEntry(settings.volume)});
    if (window_ != nullptr)
        InvalidateRect(window_, nullptr, FALSE);
}

LRESULT MainWindow::onNotify(LPARAM lParam)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code != TTN_GETDISPINFOW)
        return DefWindowProcW(window_, WM_NOTIFY, 0, lParam);
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    TooltipFacts facts;
    facts.pauseRequest = pauseRequest_;
    facts.brightness = settings_.brightness;
    facts.contrast = settings_.contrast;
    if (mediaView_)
        facts.driveSummary = [this](int32_t drive) { return mediaView_->driveSummary(drive); };
    // Kept in a member because the tooltip reads the text through the pointer after this method
    // has returned.
    tooltipText_ = hotspotTooltipText(static_cast<int32_t>(header->idFrom), facts);
    info->lpszText = tooltipText_.data();
    return 0;
}

bool MainWindow::onSetCursor()
{
    POINT point{};
    // WM_SETCURSOR carries no position, so it is asked for here.
    GetCursorPos(&point);
    ScreenToClient(window_, &point);
    const PixelRect viewport = viewportRect();
    // The Windows pointer is hidden only while the guest has a mouse driver, runs unpaused and
    // this window has the focus; otherwise the user would have no pointer to see.
    if (settings_.dosMouse && status_.mouseDriverPresent && !status_.paused && viewport.contains(point.x, point.y) &&
        GetFocus() == window_) {
        SetCursor(nullptr);
        return true;
    }
    if (renderer_.layout().hitTest(point.x, point.y) != Hotspot::None) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return true;
    }
    return false;
}

void MainWindow::onWheel(WPARAM wParam, LPARAM lParam)
{
    // Wheel messages give screen coordinates, unlike the other mouse messages, hence the
    // conversion. They can be negative on a monitor left of the primary one, so the macros keep
    // the sign.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(window_, &point);
    // Called only to refresh the layout that knobAt reads.
    viewportRect();
    const int32_t delta = GET_WHEEL_DELTA_WPARAM(wParam);
    switch (knobAt(renderer_.layout(), point.x, point.y)) {
    case Knob::Brightness:
        settings_.brightness = knobAfterWheel(settings_.brightness, delta, kBrightnessMax);
        break;
    case Knob::Contrast:
        settings_.contrast = knobAfterWheel(settings_.contrast, delta, kContrastMax);
        break;
    case Knob::None:
        return;
    }
    // No repaint is requested here: the next tick finds the changed look in paintInputs and
    // invalidates the window.
    saveDisplaySettings();
}

void MainWindow::onLeftButtonDown(LPARAM lParam)
{
    SetFocus(window_);
    viewportRect();
    const int32_t command = clickCommand(renderer_.layout(), GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // Takes the same path as a menu command; 0 means that the click hit nothing that has one.
    if (command != 0 && machineSession_)
        onCommand(static_cast<uint32_t>(command));
}
