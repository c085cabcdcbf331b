// The text prompt: its text selected and focused at the start, OK or Enter give the
// typed text (empty included), Esc gives nothing.
#ifdef _WIN32
#include "ui/panels/text_prompt_win32.h"

#include "tests/ui/panel_script.h"

#include <gtest/gtest.h>

TEST(TextPrompt, EnterGivesTheTypedTextAndEscNothing)
{
    windowtest::PanelScript typed({[](HWND panel) {
        HWND edit = GetDlgItem(panel, kPromptEditId);
        EXPECT_EQ(GetFocus(), edit);
        DWORD start = 1;
        DWORD end = 0;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 7u) << "the default text is selected";
        SetWindowTextW(edit, L"");
        windowtest::postKey(edit, VK_RETURN);
    }});
    EXPECT_EQ(promptText(nullptr, L"New DOS folder", L"Use a DOS 8.3 name.", L"NEWFOLD"), std::wstring());

    windowtest::PanelScript cancelled({[](HWND panel) {
        SetWindowTextW(GetDlgItem(panel, kPromptEditId), L"GAMES");
        windowtest::postKey(GetFocus(), VK_ESCAPE);
    }});
    EXPECT_EQ(promptText(nullptr, L"Rename DOS item", L"Use a DOS 8.3 name.", L"OLD"), std::nullopt);
}
#endif
