// The program's one top-level window and the object behind it: it owns the machine
// session, copies its status on a 16 ms timer, sends queued key codes, keeps the
// display settings and activity lights, and paints the workstation with the screen.
#pragma once

#include "session/backend/machine_status.h"
#include "session/machine_session.h"
#include "ui/artwork_renderer_win32.h"
#include "ui/display_settings.h"
#include "ui/keyboard_input.h"
#include "ui/media/media_manager.h"
#include "ui/media/media_manager_view_win32.h"
#include "ui/menu_bar_win32.h"
#include "ui/mouse_trace.h"
#include "ui/mouse_tracker.h"
#include "ui/screen_frame.h"
#include "ui/screen_layer.h"
#include "ui/workstation_controls.h"

#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class AppMessage : UINT {
    FinishClose = WM_APP + 0x4D,
    FilesDropped = WM_APP + 0x4E,
    ResolveConflict = WM_APP + 0x5A,
    PanelRefused = WM_APP + 0x5B,
};

// AppMessage::FinishClose's wParam when the writes that could not be saved are dropped.
inline constexpr WPARAM kCloseWithoutSaving = 1;

inline constexpr wchar_t kMainWindowClass[] = L"Oxbrin5150PrivateDesktop";
inline constexpr wchar_t kMainWindowTitle[] = L"Oxbrin Free - Version 1.0.3";
inline constexpr wchar_t kSelfTestWindowTitle[] = L"Oxbrin AUTOMATED TEST - isolated machine";
inline constexpr char kMessageBoxTitle[] = "Oxbrin Free";
inline constexpr char kWindowNotCreated[] = "Windows could not create the application window.";
inline constexpr UINT_PTR kTickTimer = 1;
inline constexpr UINT kTickMs = 16;
inline constexpr int kProgramIcon = 101;

// The two ways the window runs: for the user, or driven by the self-test with nobody at it.
enum class WindowMode { Normal, SelfTest };

// What the window mode decides, chosen once when the window is made.
struct WindowModePolicy {
    const wchar_t* title = kMainWindowTitle;
    // display.ini is read at start and written on every change; the first-run media hint shows.
    bool keepsPreferences = true;
    // Somebody is at the window: it is shown, a reset or processor change asks first, panels
    // open and a fatal error shows in a message box. Unattended, questions are skipped, a
    // panel ends the run with its text and a fatal error goes to failure.txt in the run folder.
    bool attended = true;
};

// The activity lights, in drive order: A:, B:, C:.
inline constexpr size_t kActivityLightCount = 3;

// One activity light: lit for a while after its drive's operation count moved.
struct ActivityLight {
    uint64_t lastCount = 0;
    uint64_t litUntil = 0;  // GetTickCount64 time
};

// The display settings a paint shows.
struct ScreenLook {
    int32_t brightness = 100;
    int32_t contrast = 100;
    bool greenPhosphor = true;
    bool scanlines = true;
    bool operator==(const ScreenLook&) const = default;
};

// Everything a paint shows besides the artwork itself; a tick repaints only when it changed.
struct PaintInputs {
    uint64_t frameGeneration = 0;
    bool running = false;
    bool paused = false;
    std::array<bool, kActivityLightCount> lights{};
    ScreenLook look;
    DropZone dropZone = DropZone::None;
    uint32_t dpi = 96;
    std::array<std::wstring, 2> floppyLabels;
    std::wstring fatalError;
    bool operator==(const PaintInputs&) const = default;
};

class MainWindow {
public:
    // Loads the artwork from appFolder\assets\artwork; throws when it cannot. An empty
    // selfTestOutputFolder makes a Normal window, any other a SelfTest window whose failure
    // and traces go to that folder.
    MainWindow(std::wstring appFolder, std::wstring dataFolder, std::wstring selfTestOutputFolder);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window and what it owns, runs the message loop, returns the exit code.
    int32_t run(HINSTANCE instance, int showCommand);
    // The steps of run before the message loop: class, window, fonts, menu, tooltips,
    // machine session, icons, saved preferences, timer, showing.
    void open(HINSTANCE instance, int showCommand);

    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void relayToTooltip(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // One timer tick: the status copied from the session, keys sent, lights, repaint.
    void tick();
    // Takes a status as the tick does (frame, activity lights); painting reads it.
    void applyStatus(const MachineStatus& status);
    // One complete picture of a client area of width x height into dc.
    void paint(HDC dc, int32_t width, int32_t height);
    // The same picture, drawn only inside area of dc (dc clips to it).
    void paint(HDC dc, int32_t width, int32_t height, const PixelRect& area);
    void createFonts();
    PixelRect viewportRect();
    void layout();

    void releaseInput();
    void releaseMouse();
    void onMediaRestart() { pauseRequest_ = false; }
    void onMediaReleaseInput() { releaseInput(); }
    void saveDisplaySettings();
    void applyDisplaySettings(const DisplaySettings& settings);
    void onSettingsApplied(const DisplaySettings& settings) { applyDisplaySettings(settings); }

    HWND window() const { return window_; }
    // The menu bar the window was built with (the self-test compares it with GetMenu).
    HMENU menuBar() const { return menuBar_ ? menuBar_->handle() : nullptr; }
    const MachineStatus& status() const { return status_; }
    // The guest frame the screen shows: the last one whose pixel count matched its size.
    const ScreenFrame& screenFrame() const { return screen_; }
    int32_t exitCode() const { return exitCode_; }
    uint32_t dpi() const { return dpi_; }
    DisplaySettings displaySettings() const;
    DropZone dropZone() const { return dropZone_; }
    MediaManager* mediaManager() { return mediaManager_.get(); }
    // The file and folder pickers the media commands use; set before open.
    void setMediaPickers(MediaPickers pickers) { mediaPickers_ = std::move(pickers); }
    MediaManagerWindowsView* mediaView() { return mediaView_.get(); }

    // Self-test hooks: tick runs at the end of every timer tick in self-test mode; release
    // lifts every key and button the self-test pressed, and runs when the window goes away.
    void setSelfTestHooks(std::function<void()> tick, std::function<void()> release);
    // A menu command as the menu sends it.
    void runCommand(uint32_t id) { onCommand(id); }
    void reopenAudio();
    const KeyboardState& keyboardState() const { return keyboard_.state(); }
    bool scanQueueEmpty() const { return keyboard_.queue().empty(); }
    // Ctrl key messages reach the keyboard translator, or not (the held-Ctrl steps).
    void setCtrlMessagesIgnored(bool ignored) { ctrlMessagesIgnored_ = ignored; }
    // The knobs put back without a click.
    void setKnobs(int32_t brightness, int32_t contrast);
    // From now on mouse messages and releases are traced into the run folder.
    void startMouseTrace();

private:
    void takeStatus();
    void createTooltips();
    void setWindowIcons();
    // display.ini into the settings, and its audio to the session.
    void loadPreferences();
    void messageLoop();
    void closeRequested();
    void finishClose(bool withoutSaving = false);
    void stopSession(bool withoutSaving = false);
    // Shows a fatal error (or writes it when unattended) and destroys the window; never throws.
    void reportError(const char* text) noexcept;
    // Unattended: a panel that would have opened ends the run with its text.
    void refusePanelInSelfTest(const std::wstring& text);
    // Writes display.ini entries when the window keeps the user's preferences.
    void writePreferences(const std::vector<ProfileEntry>& entries);
    LRESULT onNotify(LPARAM lParam);
    bool onSetCursor();
    void onWheel(WPARAM wParam, LPARAM lParam);
    void onLeftButtonDown(LPARAM lParam);
    void paintWindow();
    void paintScreen(HDC dc, const PixelRect& viewport, const PixelRect& area);
    void paintOverlays(HDC dc, const PixelRect& viewport);
    void drawText(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, PixelRect rect, UINT format);
    void deleteFonts();
    PaintInputs paintInputs() const;
    void invalidateChanges();

    // Keyboard, mouse and menus.
    void onKey(UINT message, WPARAM wParam, LPARAM lParam);
    bool onMouse(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(uint32_t command);
    void ownCommand(int32_t id);
    void changeProcessor(ProcessorModel model);
    void resetMachine();
    // Asks with a choice panel; an unattended window goes ahead without asking.
    bool confirm(const wchar_t* title, const wchar_t* text, const wchar_t* choice);
    void openLocation(const std::wstring& path);
    HMENU buildMenuBar();
    MenuBarState menuState() const;
    void updateMenu();

    // Files dragged from Windows.
    void registerDropTarget();
    DropZone dropZoneAt(POINT client);
    void onDropLeave();
    void onFilesDropped(std::vector<std::wstring> paths, DropZone zone);
    void acceptPaths(std::vector<std::wstring> paths, DropZone zone);
    void pollControlKey();

    HWND window_ = nullptr;
    HWND tooltip_ = nullptr;
    std::wstring tooltipText_;
    HFONT labelFont_ = nullptr;
    HFONT bannerBoldFont_ = nullptr;
    HFONT bannerFont_ = nullptr;
    uint32_t dpi_ = 96;
    bool focused_ = false;
    bool pauseRequest_ = false;
    std::wstring appFolder_;
    std::wstring dataFolder_;
    std::wstring selfTestOutputFolder_;
    WindowMode mode_;
    WindowModePolicy policy_;
    // The volume in force is the session's (status_.volume), not settings_.volume.
    DisplaySettings settings_;
    std::unique_ptr<MachineSession> machineSession_;
    MachineStatus status_;
    ScreenFrame screen_;
    uint64_t frameGeneration_ = 0;
    PaintInputs painted_;  // what the last paint showed
    ScreenLayer screenLayer_;
    std::vector<uint32_t> screenPixels_;  // the processed copy of the screen (GDI+ road)
    // The memory bitmap that WM_PAINT draws into, kept while the client size stays.
    // Outside the area a paint clips to, it holds the picture of the paints before.
    HBITMAP paintBitmap_ = nullptr;
    int32_t paintWidth_ = 0;
    int32_t paintHeight_ = 0;
    DropZone dropZone_ = DropZone::None;
    std::vector<std::wstring> droppedPaths_;
    DropZone droppedZone_ = DropZone::Screen;
    std::array<ActivityLight, kActivityLightCount> lights_{};
    bool releasingCapture_ = false;
    bool inMenu_ = false;
    KeyboardInput keyboard_;
    MouseTracker mouse_;
    MouseTrace mouseTrace_;
    ArtworkRenderer renderer_;
    bool errorShown_ = false;
    bool panelRefused_ = false;
    std::wstring refusedPanelText_;  // the text of the panel that ended the self-test
    int32_t exitCode_ = 0;
    std::unique_ptr<MenuBar> menuBar_;
    MenuBarState menuShown_;  // the state the menu bar shows
    MediaPickers mediaPickers_;
    std::unique_ptr<MediaManagerWindowsView> mediaView_;
    std::unique_ptr<MediaManager> mediaManager_;  // destroyed before the session
    std::function<void()> selfTestTick_;
    std::function<void()> selfTestRelease_;
    bool ctrlMessagesIgnored_ = false;
};
