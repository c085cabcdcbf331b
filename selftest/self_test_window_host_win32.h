// The step engine's host in the program: the real main window, driven with window
// messages, menu commands and (through OsInput) operating-system input; files go to the
// run folder.
#pragma once

#include "selftest/os_input_win32.h"
#include "selftest/self_test_checks_win32.h"
#include "selftest/self_test_host.h"

#include <filesystem>

class MainWindow;

// These texts become SelfTestFailure messages when a check in this host fails.
inline constexpr char kMonitorControlsMissed[] = "Monitor control hit targets failed";
inline constexpr char kColourCommandFailed[] = "Color display command failed";
inline constexpr char kScanlineToggleFailed[] = "Scanline toggle failed";
inline constexpr char kScaledViewportLost[] = "Viewport lost 4:3 at scaled layout";
inline constexpr char kBrowserWithoutFiles[] = "C browser did not display real files";
inline constexpr char kBayAWrong[] = "A bay opened wrong media controls";
inline constexpr char kBayBWrong[] = "B bay opened wrong media controls";
inline constexpr char kOpticalMountAdvertised[] = "Unsupported optical mount was advertised";
// A prefix: the file name is appended, so "a.txt" ends the message after the colon and space.
inline constexpr char kRunFileNotWritten[] = "Run file could not be written: ";

// Keeps only what must outlast a single call: the window reference, the run folder, the two
// helpers, and the foreground window and cursor position to put back. The step order belongs to
// the caller.
class SelfTestWindowHost : public SelfTestHost {
public:
    // The window is held by reference and must outlive the host; its handle may still be null.
    SelfTestWindowHost(MainWindow& window, std::filesystem::path runFolder);

    uint64_t nowMs() override;
    const MachineStatus& status() override;
    void sendKey(const SelfTestKeyEvent& event) override;
    void command(int32_t id) override;
    void reopenAudio() override;
    bool focusLossKeepsKey() override;
    // Returns how many DPI layouts passed; a failed check throws instead.
    int32_t checkDisplayAndWindow() override;
    void captureWindow(std::string_view fileName) override;
    // Throws if the file cannot be written, unlike captureWindow.
    void writeRunFile(std::string_view fileName, std::string_view bytes) override;
    bool mediaBusy() override;
    void checkDriveBays() override;
    void closeMediaWindow() override;
    void sendChars(std::string_view text) override;
    bool scanQueueEmpty() override;
    void postVirtualKeys(std::string_view text) override;
    // True only if the window really came to the front; show first makes it visible without
    // activating it.
    bool takeForeground(bool show) override;
    void giveForegroundBack() override;
    // True only if the system accepted all events, down and up.
    bool sendUnicodePackets(std::string_view text) override;
    void driveMouse() override;
    void restoreCursor() override;
    void startMouseTrace() override;
    void checkProcessorMenu(int32_t command) override;
    // Read from the run's machine.ini at each call, never cached.
    std::optional<ProcessorModel> savedProcessor() override;
    void sendCtrlMessage(bool down) override;
    void sendChar(char16_t ch) override;
    void releaseWindowInput() override;
    void ignoreCtrlMessages(bool ignored) override;
    bool sendRightCtrl(bool down) override;
    void releaseHeldInput() override;
    void closeWindow() override;

    // The same object that sends the Unicode packets and right Ctrl, and that releaseHeldInput
    // releases.
    OsInput& osInput() { return osInput_; }

private:
    void checkMonitorControls();
    int32_t checkScaledLayouts();
    HWND mediaWindow();
    // The first letter of the Drives and Media window's status line, or 0.
    wchar_t mediaStatusLetter();

    MainWindow& window_;
    std::filesystem::path runFolder_;
    SelfTestChecks checks_;
    // Declared after window_, matching the order in which the constructor sets them up.
    OsInput osInput_;
    // Null when there is nothing to give back.
    HWND savedForeground_ = nullptr;
    // Valid only after driveMouse; before that it is the screen origin.
    POINT savedCursor_{};
};
