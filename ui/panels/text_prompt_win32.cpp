/*
 * Asks for one line of text in a modal panel and returns it, or nothing unless OK ended the panel.
 * The command callback copies the text out of the edit before finishing the panel, so the result
 * does not depend on the control afterwards.
 */
#include "ui/panels/text_prompt_win32.h"

#include "ui/panels/panel_keys.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"

#include <commctrl.h>

std::optional<std::wstring> promptText(HWND owner, const std::wstring& title, const std::wstring& explanation,
                                       const std::wstring& defaultText)
{
    constexpr int32_t width = 560;
    Panel panel(owner, title, width, 220);
    panel.addHeader(title, explanation, width);
    HWND edit = panel.addControl(WC_EDITW, defaultText, WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, {20, 102, 540, 132},
                                 kPromptEditId);
    applyTheme(edit, true, false);
    applyTheme(panel.addControl(WC_BUTTONW, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, {312, 168, 420, 200}, IDOK), false,
               true);
    applyTheme(panel.addControl(WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, {432, 168, 540, 200}, IDCANCEL),
               false, false);
    // Selects the whole default text, so that typing replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);

    std::wstring typed;
    // Captures locals by reference, which works because runModal returns before they go out of
    // scope.
    panel.onCommand = [&](int32_t id, int32_t) {
        if (id == IDOK) {
            typed = getWindowText(edit);
            panel.finish(kPanelOk);
        }
    };
    if (panel.runModal(edit) != kPanelOk)
        return std::nullopt;
    return typed;
}
