// The self-test's checks on the real main window: its Processor menu (then the command
// chosen through it), its normal window chrome and 4:3 viewport, its sizing without the
// retired full-screen mode; the synthetic clicks on the artwork's hotspots; and window
// captures. A failed check throws SelfTestFailure with its message.
#pragma once

#include "ui/artwork_layout.h"

#include <cstdint>
#include <filesystem>

class MainWindow;

inline constexpr char kChromeLost[] = "Normal window controls or menu disappeared";
inline constexpr char kFullscreenChangedWindow[] = "Retired fullscreen command changed the window";
inline constexpr char kMaximizeFailed[] = "Normal maximize failed";
inline constexpr char kRestoreFailed[] = "Normal restore failed";
inline constexpr char kCaptureFailed[] = "Cannot capture window bitmap";

class SelfTestChecks {
public:
    explicit SelfTestChecks(MainWindow& window) : window_(window) {}

    // The Processor submenu of the window's menu bar against the running processor; then,
    // when command is not 0, WM_COMMAND with it as the menu would send it.
    void checkProcessorMenu(int32_t command);
    // The window's own menu bar, every WS_OVERLAPPEDWINDOW style bit, a 4:3 viewport.
    void checkWindowChrome();
    // No full-screen item; Alt+Enter and command 107 leave the window as it was; maximise
    // and restore work as in any window.
    void checkWindowSizing();
    // A left-button press (only the press) at the centre of the hotspot.
    void clickHotspot(Hotspot hotspot);
    // The window painted into a 32-bit DIB of its client size and written as a bitmap
    // file; nothing is written when the guest frame it shows is blank.
    void captureWindowBitmap(const std::filesystem::path& path);

private:
    MainWindow& window_;
};
