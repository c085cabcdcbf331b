// Operating-system input for the self-test: every SendInput call first checks that the
// test's window has the foreground (input must never reach another program), and every
// key it leaves down is noted so that releaseAll can lift it on any way out.
#pragma once

#include "selftest/held_inputs.h"

#include <windows.h>

#include <functional>
#include <vector>

inline constexpr char kInputWithoutForeground[] = "Self-test input refused: the test window lost the foreground";

class OsInput {
public:
    // window: the test window, asked for at every send.
    explicit OsInput(std::function<HWND()> window) : window_(std::move(window)) {}
    ~OsInput() { releaseAll(); }
    OsInput(const OsInput&) = delete;
    OsInput& operator=(const OsInput&) = delete;

    // Sends the inputs when the window is the foreground window (else throws
    // SelfTestFailure(kInputWithoutForeground) and sends nothing); returns how many were
    // accepted. Key-downs and key-ups of virtual keys are noted.
    UINT send(std::vector<INPUT> inputs);
    // Key-ups for every key still noted as down; sent whatever has the foreground, since a
    // key left down would reach every program.
    void releaseAll();
    const HeldInputs& held() const { return held_; }

private:
    std::function<HWND()> window_;
    HeldInputs held_;
};
