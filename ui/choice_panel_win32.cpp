/*
 * Shows a modal panel made from a list of choices and returns the picked id. The layout is
 * computed first from the number of choices, the text length and the check box; the controls are
 * then created, the command handler is installed, and the modal loop runs until a result is set. A
 * message takes the same path with a single choice.
 */
#include "ui/choice_panel_win32.h"

#include "ui/panel_layout.h"
#include "ui/panel_theme_win32.h"
#include "ui/panel_win32.h"

#include <commctrl.h>

// Choice ids should differ from 2, the cancel result, and from the text and check box ids, since
// the handler matches on the id alone.
int32_t showChoicePanel(HWND owner, const std::wstring& title, const std::wstring& text,
                        const std::vector<ChoiceEntry>& choices, bool* applyToRemaining)
{
    const bool withCheckBox = applyToRemaining != nullptr;
    const ChoicePanelLayout layout = choicePanelLayout(choices.size(), text.size(), withCheckBox);
    Panel panel(owner, title, layout.clientWidth, layout.clientHeight);
    if (!text.empty())
        panel.refusalText = text;

    HWND header = panel.addControl(WC_STATICW, title, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, layout.header, -1);
    applyTheme(header, false, false);
    makeHeader(header);
    HWND body = panel.addControl(WC_EDITW, editControlText(text),
                                 ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL, layout.text, kChoiceTextId);
    applyTheme(body, true, false);
    HWND firstChoice = nullptr;
    for (size_t i = 0; i < choices.size(); ++i) {
        HWND button = panel.addControl(WC_BUTTONW, choices[i].label, BS_PUSHBUTTON | WS_TABSTOP, layout.choices[i],
                                       choices[i].id);
        applyTheme(button, false, false);
        if (firstChoice == nullptr)
            firstChoice = button;
    }
    HWND checkBox = nullptr;
    if (withCheckBox) {
        checkBox = panel.addControl(WC_BUTTONW, kApplyToRemaining, BS_AUTOCHECKBOX | WS_TABSTOP, layout.checkBox,
                                    kChoiceCheckBoxId);
        applyTheme(checkBox, false, false);
    }
    HWND cancel = panel.addControl(WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, layout.cancel, IDCANCEL);
    applyTheme(cancel, false, false);

    // The handler captures locals by reference, which holds because runModal returns before they
    // go. Commands that match no choice are left alone.
    panel.onCommand = [&](int32_t id, int32_t) {
        for (const ChoiceEntry& choice : choices) {
            if (choice.id != id)
                continue;
            // Read before finish, while the panel is still open.
            if (applyToRemaining != nullptr)
                *applyToRemaining = SendMessageW(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
            panel.finish(id);
            return;
        }
    };
    return panel.runModal(firstChoice);
}

int32_t showMessagePanel(HWND owner, const std::wstring& title, const std::wstring& text)
{
    return showChoicePanel(owner, title, text, {{1, L"OK"}});
}
