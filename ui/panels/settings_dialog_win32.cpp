/*
 * Builds a tabbed modal dialog on a Panel and converts between its controls and a DisplaySettings
 * value. The constructor creates the controls, fills them from the current settings and then
 * installs the panel's callbacks; run stays in the modal loop. Commands arriving there either
 * compare the controls with the settings applied last, to enable or disable Apply, or pass the new
 * settings to the caller's function. The controls of the three tabs exist from the start, and
 * changing tabs only shows and hides them.
 */
#include "ui/panels/settings_dialog_win32.h"

#include "ui/panels/panel_keys.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"
#include "ui/panels/settings_choices.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"Oxbrin Settings";
// A left-aligned static wraps at word ends by itself, so only the blank line between the
// paragraphs is written into the text.
constexpr wchar_t kInputText[] =
    L"Move the pointer over the CRT to control a DOS mouse. Left and right buttons and dragging work locally and "
    L"over remote access.\n\nMove outside the CRT to use Windows. A DOS mouse driver loads automatically on "
    L"writable C: disks.";

// The callbacks installed on panel_ capture this, so the object has to stay at one address for as
// long as the panel can call them.
class SettingsDialog {
public:
    SettingsDialog(HWND owner, const DisplaySettings& current, const SettingsApplyFunction& apply)
        : panel_(owner, kTitle, 520, 360), applied_(current), apply_(apply)
    {
        build();
        // Needs the handles and combo items that build creates. Setting a selection or check mark
        // by message sends no change notification, so filling the controls does not count as an
        // edit.
        show(controlsFor(current));
        panel_.onCommand = [this](int32_t id, int32_t code) { onCommand(id, code); };
        panel_.onNotify = [this](NMHDR* header) { return onTabChange(header); };
    }

    // The modal result is not needed: onCommand has already applied the settings by the time OK
    // finishes the panel.
    void run() { panel_.runModal(tabs_); }

private:
    // The first three values serve both as tab indexes and as indexes into pages_. All lies one
    // past the end of that array and must never be used to index it.
    enum Page { Display = 0, Audio = 1, Input = 2, All = 3 };

    // Creates a control and files it under its page, which is what lets showPage hide it later.
    // Controls added with All are not filed, so they stay visible on every tab.
    HWND add(Page page, const wchar_t* className, const std::wstring& text, DWORD style, PixelRect units,
             int32_t id = -1)
    {
        HWND control = panel_.addControl(className, text, style, units, id);
        applyTheme(control, false, id == settings_id::Ok);
        if (page != All)
            pages_[page].push_back(control);
        return control;
    }

    // For a drop-down list the height in units includes the opened list, not just the closed
    // field. That is why the brightness rectangle, 140 to 320, may reach past the contrast field
    // that starts at 183.
    HWND addCombo(Page page, int32_t id, const wchar_t* name, const std::vector<std::wstring>& items, PixelRect units,
                  bool scrolls)
    {
        HWND combo =
            add(page, WC_COMBOBOXW, name, CBS_DROPDOWNLIST | WS_TABSTOP | (scrolls ? WS_VSCROLL : 0), units, id);
        // Items keep the order given, since CB_ADDSTRING appends when the combo has no CBS_SORT;
        // show and read rely on these positions.
        for (const std::wstring& item : items)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        return combo;
    }

    void build()
    {
        HWND header = add(All, WC_STATICW, L"Machine settings", SS_LEFT | SS_CENTERIMAGE, {8, 8, 512, 38});
        makeHeader(header);
        add(All, WC_STATICW, L"Tune your display, PC speaker and mouse.", SS_LEFT, {20, 48, 500, 90});
        tabs_ = add(All, WC_TABCONTROLW, L"Settings categories", TCS_OWNERDRAWFIXED | WS_TABSTOP | WS_CLIPSIBLINGS,
                    {20, 90, 500, 124}, settings_id::Tabs);
        for (const wchar_t* name : {L"Display", L"Audio", L"Input"}) {
            TCITEMW item{};
            item.mask = TCIF_TEXT;
            // TCITEMW has a non-const text pointer because it is also used to fetch text;
            // inserting only reads it.
            item.pszText = const_cast<wchar_t*>(name);
            // Inserting at the current count appends, so Display, Audio and Input get indexes 0, 1
            // and 2, matching Page.
            TabCtrl_InsertItem(tabs_, TabCtrl_GetItemCount(tabs_), &item);
        }

        // A static cannot take focus, and dialog keyboard handling passes its Alt key on to the
        // next control, so a label must be created directly before its combo.
        add(Display, WC_STATICW, L"&Brightness", SS_LEFT, {24, 147, 154, 171});
        brightness_ = addCombo(Display, settings_id::Brightness, L"Brightness",
                               percentItems(kBrightnessMin, kBrightnessMax), {166, 140, 354, 320}, true);
        add(Display, WC_STATICW, L"&Contrast", SS_LEFT, {24, 190, 154, 214});
        contrast_ = addCombo(Display, settings_id::Contrast, L"Contrast", percentItems(kContrastMin, kContrastMax),
                             {166, 183, 354, 383}, true);
        green_ = add(Display, WC_BUTTONW, L"&Green phosphor (off uses original color)", BS_AUTOCHECKBOX | WS_TABSTOP,
                     {24, 230, 496, 256}, settings_id::GreenPhosphor);
        scanlines_ = add(Display, WC_BUTTONW, L"CRT &scanlines", BS_AUTOCHECKBOX | WS_TABSTOP, {24, 266, 496, 292},
                         settings_id::Scanlines);

        mute_ = add(Audio, WC_BUTTONW, L"&Mute PC speaker", BS_AUTOCHECKBOX | WS_TABSTOP, {24, 145, 496, 175},
                    settings_id::Mute);
        add(Audio, WC_STATICW, L"&Volume", SS_LEFT, {24, 200, 154, 224});
        volume_ = addCombo(Audio, settings_id::Volume, L"Volume", {kVolumeItems[0], kVolumeItems[1], kVolumeItems[2]},
                           {166, 193, 354, 373}, false);
        add(Audio, WC_STATICW, L"Emulated PC speaker output through Windows audio.", SS_LEFT, {24, 245, 496, 289});

        mouse_ = add(Input, WC_BUTTONW, L"Enable DOS &mouse", BS_AUTOCHECKBOX | WS_TABSTOP, {24, 145, 496, 175},
                     settings_id::DosMouse);
        add(Input, WC_STATICW, kInputText, SS_LEFT, {24, 190, 496, 298});

        add(All, WC_BUTTONW, L"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, {160, 312, 264, 344}, settings_id::Ok);
        add(All, WC_BUTTONW, L"Cancel", BS_PUSHBUTTON | WS_TABSTOP, {276, 312, 380, 344}, settings_id::Cancel);
        applyButton_ =
            add(All, WC_BUTTONW, L"Apply", BS_PUSHBUTTON | WS_TABSTOP, {392, 312, 500, 344}, settings_id::Apply);
        // Nothing has been edited yet, so there is nothing to apply.
        EnableWindow(applyButton_, FALSE);
        // Comes after the last add, because only controls already filed in pages_ can be hidden.
        showPage(Display);
    }

    void show(const SettingsControls& controls)
    {
        SendMessageW(brightness_, CB_SETCURSEL, static_cast<WPARAM>(controls.brightnessItem), 0);
        SendMessageW(contrast_, CB_SETCURSEL, static_cast<WPARAM>(controls.contrastItem), 0);
        SendMessageW(volume_, CB_SETCURSEL, static_cast<WPARAM>(controls.volumeItem), 0);
        const auto check = [](HWND box, bool on) {
            SendMessageW(box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
        };
        check(green_, controls.greenPhosphor);
        check(scanlines_, controls.scanlines);
        check(mute_, controls.muted);
        check(mouse_, controls.dosMouse);
    }

    // Collects the state of all controls, including those on hidden tabs. The result also depends
    // on applied_, which goes into the conversion.
    DisplaySettings read() const
    {
        const auto ticked = [](HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; };
        SettingsControls controls;
        controls.brightnessItem = static_cast<int32_t>(SendMessageW(brightness_, CB_GETCURSEL, 0, 0));
        controls.contrastItem = static_cast<int32_t>(SendMessageW(contrast_, CB_GETCURSEL, 0, 0));
        controls.volumeItem = static_cast<int32_t>(SendMessageW(volume_, CB_GETCURSEL, 0, 0));
        controls.greenPhosphor = ticked(green_);
        controls.scanlines = ticked(scanlines_);
        controls.muted = ticked(mute_);
        controls.dosMouse = ticked(mouse_);
        return settingsFromControls(controls, applied_);
    }

    void onCommand(int32_t id, int32_t code)
    {
        if (id == settings_id::Ok || id == settings_id::Apply) {
            const DisplaySettings settings = read();
            // Pressing Apply and then OK without another edit calls the function once: the second
            // time the settings equal applied_ and only the panel is finished.
            if (settings != applied_) {
                // Recorded before the call, so a command handled while apply_ runs is already
                // compared with the new settings.
                applied_ = settings;
                if (apply_)
                    apply_(settings);
            }
            EnableWindow(applyButton_, FALSE);
            if (id == settings_id::Ok)
                panel_.finish(kPanelOk);
            return;
        }
        // Compares again on each click or selection instead of remembering that something was
        // touched, so ticking a box and unticking it can disable Apply again.
        if (code == BN_CLICKED || code == CBN_SELCHANGE)
            EnableWindow(applyButton_, read() != applied_);
    }

    LRESULT onTabChange(NMHDR* header)
    {
        if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
            showPage(static_cast<Page>(TabCtrl_GetCurSel(tabs_)));
            // Hiding and showing siblings exposes areas that other controls covered, so the panel
            // is repainted with all its children.
            RedrawWindow(panel_.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
        }
        return 0;
    }

    // Expects one of the three real pages; All would match none of them and hide every filed
    // control.
    void showPage(Page page)
    {
        for (int32_t each = Display; each <= Input; ++each) {
            for (HWND control : pages_[each])
                ShowWindow(control, each == page ? SW_SHOW : SW_HIDE);
        }
    }

    Panel panel_;
    // The baseline for deciding whether there is something to apply: the opening settings at
    // first, then those handed over last.
    DisplaySettings applied_;
    SettingsApplyFunction apply_;
    std::vector<HWND> pages_[3];
    HWND tabs_ = nullptr;
    HWND brightness_ = nullptr;
    HWND contrast_ = nullptr;
    HWND green_ = nullptr;
    HWND scanlines_ = nullptr;
    HWND mute_ = nullptr;
    HWND volume_ = nullptr;
    HWND mouse_ = nullptr;
    HWND applyButton_ = nullptr;
};

}  // namespace

void showSettingsDialog(HWND owner, const DisplaySettings& current, const SettingsApplyFunction& apply)
{
    SettingsDialog dialog(owner, current, apply);
    dialog.run();
}
