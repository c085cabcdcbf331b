// What the self-test's step engine acts on: the clock, the main window's status copy, and
// the window itself as a user or another program would drive it. The program's host
// drives the real main window; tests drive a fake.
#pragma once

#include "selftest/self_test_keys.h"
#include "session/backend/machine_status.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class SelfTestHost {
public:
    virtual ~SelfTestHost() = default;

    // Milliseconds of a steady clock (GetTickCount64).
    virtual uint64_t nowMs() = 0;
    // The status copy the current tick took.
    virtual const MachineStatus& status() = 0;

    // A queued key event as a scan-code-only WM_KEYDOWN or WM_KEYUP.
    virtual void sendKey(const SelfTestKeyEvent& event) = 0;
    // A menu command, as the menu would send it.
    virtual void command(int32_t id) = 0;
    virtual void reopenAudio() = 0;

    // The first checks: the Processor menu (no command), a click into the screen, a key
    // left down, then a focus loss; true when the keyboard translator still counts a key
    // as held afterwards.
    virtual bool focusLossKeepsKey() = 0;
    // The display and window checks; returns the DPI layouts that kept the 4:3 viewport.
    // A failed check throws its message.
    virtual int32_t checkDisplayAndWindow() = 0;
    // Captures the window into the run folder file; throws when the guest frame is blank.
    virtual void captureWindow(std::string_view fileName) = 0;
    // Writes the bytes as a run folder file; throws when it could not be written in full.
    virtual void writeRunFile(std::string_view fileName, std::string_view bytes) = 0;

    // A media request is running.
    virtual bool mediaBusy() = 0;
    // The Drives and Media window on C: shows real files, the A: and B: bays open their
    // own controls, D: advertises no optical mount; then the hard-disk light is clicked.
    virtual void checkDriveBays() = 0;
    virtual void closeMediaWindow() = 0;
    // One WM_CHAR per character, as another program would send text.
    virtual void sendChars(std::string_view text) = 0;

    // No key code waits in the main window's queue.
    virtual bool scanQueueEmpty() = 0;
    // Each character as the virtual key of its key, posted down and up.
    virtual void postVirtualKeys(std::string_view text) = 0;
    // Remembers the foreground window and takes the foreground (showing the window first
    // when asked); true when the window then has it.
    virtual bool takeForeground(bool show) = 0;
    // Gives the foreground back to the window it was taken from, once.
    virtual void giveForegroundBack() = 0;
    // The text as Unicode key packets in one operating-system input call; true when every
    // input was accepted. Refused (throws) when the window lost the foreground.
    virtual bool sendUnicodePackets(std::string_view text) = 0;

    // Focus and a released mouse, the cursor (remembered first) over the screen, pointer
    // movement, then a left and a right click, as mouse messages to the window.
    virtual void driveMouse() = 0;
    // The cursor back where it was.
    virtual void restoreCursor() = 0;
    // The window traces its mouse messages and releases from now on (mouse-trace.txt).
    virtual void startMouseTrace() = 0;

    // The Processor menu checked against the running processor; then the command, when
    // not 0, sent as the menu sends it.
    virtual void checkProcessorMenu(int32_t command) = 0;
    // "machine.ini" [Machine] CPU in the data folder, none when absent or not a model.
    virtual std::optional<ProcessorModel> savedProcessor() = 0;
    // Ctrl key as window messages: VK_CONTROL down or up.
    virtual void sendCtrlMessage(bool down) = 0;
    // One WM_CHAR of the character.
    virtual void sendChar(char16_t ch) = 0;
    // The main window releases the keys and buttons it counts as held.
    virtual void releaseWindowInput() = 0;
    // Ctrl key messages to the window are ignored, or not.
    virtual void ignoreCtrlMessages(bool ignored) = 0;
    // Right Ctrl through operating-system input (foreground-checked); true when accepted.
    virtual bool sendRightCtrl(bool down) = 0;

    // Releases every key and button the self-test pressed (safe to call at any time).
    virtual void releaseHeldInput() = 0;
    // The run passed: the window closes, the program exits 0.
    virtual void closeWindow() = 0;
};
