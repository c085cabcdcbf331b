/*
 * Sends input and records which virtual keys it leaves down. send notes keys after Windows accepts
 * them, and releaseAll, also run by the destructor, turns that record into key-ups.
 */
#include "selftest/os_input_win32.h"

#include "selftest/self_test_failure.h"

namespace {

HeldKey heldKeyOf(const KEYBDINPUT& key)
{
    return {key.wVk, (key.dwFlags & KEYEVENTF_EXTENDEDKEY) != 0};
}

}  // namespace

UINT OsInput::send(std::vector<INPUT> inputs)
{
    if (inputs.empty())
        return 0;
    HWND window = window_();
    if (window == nullptr || GetForegroundWindow() != window)
        throw SelfTestFailure(kInputWithoutForeground);
    const UINT accepted = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    // SendInput may accept only the first few inputs; keys past that point never went down and are
    // not noted.
    for (UINT i = 0; i < accepted && i < inputs.size(); ++i) {
        const INPUT& input = inputs[i];
        // Mouse input and Unicode packets have no virtual key to release.
        if (input.type != INPUT_KEYBOARD || (input.ki.dwFlags & KEYEVENTF_UNICODE) != 0 || input.ki.wVk == 0)
            continue;
        held_.note(heldKeyOf(input.ki), (input.ki.dwFlags & KEYEVENTF_KEYUP) == 0);
    }
    return accepted;
}

void OsInput::releaseAll()
{
    std::vector<INPUT> ups;
    // takeAll empties the record, so a second call sends nothing.
    for (const HeldKey& key : held_.takeAll()) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key.virtualKey;
        input.ki.dwFlags = KEYEVENTF_KEYUP | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0);
        ups.push_back(input);
    }
    if (!ups.empty())
        SendInput(static_cast<UINT>(ups.size()), ups.data(), sizeof(INPUT));
}
