// Operating-system input from the self-test: refused unless the test window has the
// foreground, and a key it left down is released by releaseAll and by its end.
#ifdef _WIN32
#include "selftest/os_input_win32.h"
#include "tests/selftest/check_failure.h"
#include "tests/ui/window_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

INPUT rightCtrl(bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = VK_RCONTROL;
    input.ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (down ? 0 : KEYEVENTF_KEYUP);
    return input;
}

bool rightCtrlDown()
{
    return (GetAsyncKeyState(VK_RCONTROL) & 0x8000) != 0;
}

// A visible window that took the foreground; null when the desktop would not give it.
bool takeForeground(HWND window)
{
    SetForegroundWindow(window);
    return windowtest::pumpUntil([&] { return GetForegroundWindow() == window; }, 3s);
}

TEST(OsInput, NothingIsSentWithoutTheForeground)
{
    windowtest::OwnerWindow shown;
    ASSERT_TRUE(takeForeground(shown.hwnd));
    HWND hidden = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    for (HWND target : {static_cast<HWND>(nullptr), hidden}) {
        OsInput input([target] { return target; });
        EXPECT_EQ(checkFailure([&] { input.send({rightCtrl(true)}); }), kInputWithoutForeground);
        EXPECT_FALSE(input.held().any());
        windowtest::pumpUntil([] { return false; }, 50ms);
        EXPECT_FALSE(rightCtrlDown());
    }
    DestroyWindow(hidden);
}

TEST(OsInput, AKeyLeftDownIsReleasedOnEveryWayOut)
{
    windowtest::OwnerWindow window;
    ASSERT_TRUE(takeForeground(window.hwnd));
    {
        OsInput input([&] { return window.hwnd; });
        ASSERT_EQ(input.send({rightCtrl(true)}), 1u);
        EXPECT_TRUE(input.held().holds({VK_RCONTROL, true}));
        EXPECT_TRUE(windowtest::pumpUntil(rightCtrlDown, 2s));
        input.releaseAll();
        EXPECT_FALSE(input.held().any());
        EXPECT_TRUE(windowtest::pumpUntil([] { return !rightCtrlDown(); }, 2s));
        ASSERT_EQ(input.send({rightCtrl(true)}), 1u);
        EXPECT_TRUE(windowtest::pumpUntil(rightCtrlDown, 2s));
    }
    EXPECT_TRUE(windowtest::pumpUntil([] { return !rightCtrlDown(); }, 2s)) << "the end of the input released it";
}

}  // namespace
#endif  // _WIN32
