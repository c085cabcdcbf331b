/*
 * Shows a modal panel with a header, a text, a column of choices, an optional check box and
 * Cancel, and returns the id that ended it. The text's height is measured with a hidden edit
 * control, because it depends on how the text wraps at the panel's font and dpi. That height
 * decides the layout of the other controls, both when the panel opens and after a dpi change. The
 * message and confirm panels are the same panel with a single choice.
 */
#include "ui/panels/choice_panel_win32.h"

#include "ui/panels/panel_layout.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"

#include <commctrl.h>

namespace {

// Shared by the hidden probe and the visible box, so that both wrap lines the same way.
constexpr DWORD kTextStyle = ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
// Left, top, right and bottom in 96-dpi units: 520 wide and 180 high.
constexpr PixelRect kTallestTextBox{20, 54, 540, 54 + 180};

// The height in pixels of the text as the text box wraps it at the panel's font and dpi:
// a hidden box of the same width and style counts the lines.
int32_t measureText(const Panel& panel, const std::wstring& shown)
{
    const PixelRect box = scaledRect(kTallestTextBox, static_cast<uint32_t>(panel.dpi));
    HWND probe = CreateWindowExW(0, WC_EDITW, L"", WS_CHILD | kTextStyle, 0, 0, box.width(), box.height(), panel.hwnd,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    if (probe == nullptr)
        return INT32_MAX;
    HFONT font = themeFont(panel.dpi, false);
    SendMessageW(probe, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SetWindowTextW(probe, shown.c_str());
    // Counts wrapped lines, not just those ended by CR LF, so the font and the text must be set
    // first.
    const auto lines = static_cast<int32_t>(SendMessageW(probe, EM_GETLINECOUNT, 0, 0));
    RECT format{};
    SendMessageW(probe, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    DestroyWindow(probe);

    HDC dc = GetDC(nullptr);
    // The line height comes from the same font as the probe's. The old font is selected back
    // before the screen's device context is released.
    HGDIOBJ previous = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    // The top margin plus the lines: a margin of 1 and three lines of 16 pixels give 49.
    return format.top + lines * metrics.tmHeight;
}

struct ChoiceControls {
    HWND text = nullptr;
    std::vector<HWND> choices;
    HWND checkBox = nullptr;
    HWND cancel = nullptr;
};

void place(HWND control, const PixelRect& units, int32_t dpi)
{
    const PixelRect rect = scaledRect(units, static_cast<uint32_t>(dpi));
    SetWindowPos(control, nullptr, rect.left, rect.top, rect.width(), rect.height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// A text box that holds the text at the panel's dpi, and the controls below it.
void fitToText(Panel& panel, const ChoiceControls& controls, const std::wstring& shown, bool withCheckBox)
{
    // Measured again instead of scaled, because the text may wrap into a different number of lines
    // at the new dpi.
    const int32_t textHeight = choiceTextHeight(measureText(panel, shown), static_cast<uint32_t>(panel.dpi));
    const ChoicePanelLayout layout = choicePanelLayout(controls.choices.size(), textHeight, withCheckBox);
    place(controls.text, layout.text, panel.dpi);
    // The layout is made for this number of choices, so both lists share their indices.
    for (size_t i = 0; i < controls.choices.size(); ++i)
        place(controls.choices[i], layout.choices[i], panel.dpi);
    if (controls.checkBox != nullptr)
        place(controls.checkBox, layout.checkBox, panel.dpi);
    place(controls.cancel, layout.cancel, panel.dpi);
    panel.resizeClient(layout.clientWidth, layout.clientHeight);
}

}  // namespace

int32_t showChoicePanel(HWND owner, const std::wstring& title, const std::wstring& text,
                        const std::vector<ChoiceEntry>& choices, bool* applyToRemaining)
{
    // The pointer doubles as the switch for the check box: null means that there is none.
    const bool withCheckBox = applyToRemaining != nullptr;
    const std::wstring shown = editControlText(text);
    // Measured at the panel's own dpi, then sized and centred for the text.
    const ChoicePanelLayout first = choicePanelLayout(choices.size(), choiceTextHeight(0, 96), withCheckBox);
    Panel panel(owner, title, first.clientWidth, first.clientHeight);
    if (!text.empty())
        panel.refusalText = text;
    const int32_t textPixels = measureText(panel, shown);
    const uint32_t dpi = static_cast<uint32_t>(panel.dpi);
    const ChoicePanelLayout layout = choicePanelLayout(choices.size(), choiceTextHeight(textPixels, dpi), withCheckBox);
    centerOnMonitor(panel.hwnd, owner, layout.clientWidth, layout.clientHeight);

    HWND header = panel.addControl(WC_STATICW, title, SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, layout.header, -1);
    applyTheme(header, false, false);
    makeHeader(header);
    // Only a text taller than the tallest box gets a scroll bar.
    ChoiceControls controls;
    // The probe has no scroll bar, which would narrow the lines; its count therefore holds for the
    // box without one.
    controls.text =
        panel.addControl(WC_EDITW, shown, kTextStyle | (choiceTextScrolls(textPixels, dpi) ? WS_VSCROLL : 0),
                         layout.text, kChoiceTextId);
    applyTheme(controls.text, true, false);
    for (size_t i = 0; i < choices.size(); ++i) {
        HWND button = panel.addControl(WC_BUTTONW, choices[i].label, BS_PUSHBUTTON | WS_TABSTOP, layout.choices[i],
                                       choices[i].id);
        applyTheme(button, false, false);
        // Kept in the order of the choices, which fitToText needs to match them with the layout.
        controls.choices.push_back(button);
    }
    if (withCheckBox) {
        controls.checkBox = panel.addControl(WC_BUTTONW, kApplyToRemaining, BS_AUTOCHECKBOX | WS_TABSTOP,
                                             layout.checkBox, kChoiceCheckBoxId);
        applyTheme(controls.checkBox, false, false);
    }
    controls.cancel = panel.addControl(WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, layout.cancel, IDCANCEL);
    applyTheme(controls.cancel, false, false);

    // The handlers capture locals by reference, which holds because runModal returns before this
    // function ends.
    panel.onCommand = [&](int32_t id, int32_t) {
        for (const ChoiceEntry& choice : choices) {
            // Ids that match no choice, such as Cancel or the check box, do nothing here.
            if (choice.id != id)
                continue;
            // Written only when a choice is made, so the caller's value is not changed here on
            // Cancel. It is read before finish, while the check box still exists.
            if (applyToRemaining != nullptr)
                *applyToRemaining = SendMessageW(controls.checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED;
            panel.finish(id);
            return;
        }
    };
    panel.onDpiChanged = [&] { fitToText(panel, controls, shown, withCheckBox); };
    // Passes the first choice's button, or null when there are no choices.
    return panel.runModal(controls.choices.empty() ? nullptr : controls.choices.front());
}

int32_t showMessagePanel(HWND owner, const std::wstring& title, const std::wstring& text)
{
    return showChoicePanel(owner, title, text, {{kPanelOk, L"OK"}});
}

bool showConfirmPanel(HWND owner, const std::wstring& title, const std::wstring& text, const std::wstring& choice)
{
    // Any result other than the choice itself, such as Cancel, counts as no.
    return showChoicePanel(owner, title, text, {{kPanelOk, choice}}) == kPanelOk;
}
