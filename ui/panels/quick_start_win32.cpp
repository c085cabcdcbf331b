/*
 * Builds the help panel from the topic table, runs it until it is closed, and swaps the text when
 * the list selection changes. List items are added in table order, so a list index is also a topic
 * index. The first topic is written straight into the controls; later ones go through the
 * onCommand callback to showTopic.
 */
#include "ui/panels/quick_start_win32.h"

#include "ui/panels/panel_keys.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"
#include "ui/panels/quick_start_topics.h"

#include <commctrl.h>

namespace {

// The index is not checked here; the caller must have compared it with the topic count.
void showTopic(HWND panel, size_t index)
{
    const QuickStartTopic& topic = quickStartTopics()[index];
    setTextIfChanged(GetDlgItem(panel, quick_start_id::Title), topic.title);
    HWND body = GetDlgItem(panel, quick_start_id::Body);
    SetWindowTextW(body, topic.body.c_str());
    // A new topic reads from its first line.
    SendMessageW(body, EM_SETSEL, 0, 0);
    SendMessageW(body, EM_SCROLLCARET, 0, 0);
    SendMessageW(body, WM_VSCROLL, SB_TOP, 0);
}

}  // namespace

// Blocks until the panel closes. The panel is a local, so its window and controls are destroyed on
// return.
void showQuickStart(HWND owner)
{
    const std::vector<QuickStartTopic>& topics = quickStartTopics();
    Panel panel(owner, L"Oxbrin Free - Quick Start Help", 720, 438);
    const auto add = [&panel](const wchar_t* className, const std::wstring& text, DWORD style, PixelRect units,
                              int32_t id, bool primary = false) {
        HWND control = panel.addControl(className, text, style, units, id);
        applyTheme(control, false, primary);
        return control;
    };

    makeHeader(add(WC_STATICW, L"Oxbrin Free Quick Start", SS_LEFT | SS_CENTERIMAGE, {8, 8, 712, 38}, -1));
    // Created just before the list, so its Alt+T mnemonic moves the focus on to the list, the next
    // tab stop.
    add(WC_STATICW, L"&Topics", SS_LEFT, {20, 88, 196, 110}, -1);
    HWND list =
        add(WC_LISTBOXW, L"Quick Start topics", WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT,
            {20, 114, 196, 378}, quick_start_id::Topics);
    for (const QuickStartTopic& topic : topics)
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(topic.title.c_str()));
    // Selecting by message sends no LBN_SELCHANGE, which is why the title and body below are
    // created with topic 0 already in them.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    makeHeader(add(WC_STATICW, topics[0].title, SS_LEFT | SS_CENTERIMAGE, {212, 88, 700, 110}, quick_start_id::Title));
    HWND body = add(WC_EDITW, topics[0].body, WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_MULTILINE,
                    {212, 114, 700, 378}, quick_start_id::Body);
    const int margin = scaleForDpi(panel.hwnd, 8);
    SendMessageW(body, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(margin, margin));
    add(WC_STATICW, L"Tab: move between controls     Up / Down: choose a topic", SS_LEFT, {20, 396, 570, 420}, -1);
    add(WC_BUTTONW, L"Close", BS_DEFPUSHBUTTON | WS_TABSTOP, {592, 390, 700, 422}, quick_start_id::Close, true);

    // Capturing the panel by reference is sound because the callback is a member of that same
    // panel and runs while it exists.
    panel.onCommand = [&panel, list](int32_t id, int32_t code) {
        if (id == quick_start_id::Close) {
            panel.finish(kPanelOk);
            return;
        }
        if (id == quick_start_id::Topics && code == LBN_SELCHANGE) {
            const LRESULT index = SendMessageW(list, LB_GETCURSEL, 0, 0);
            // Without a selection the list answers LB_ERR, which is -1, and the text stays as it
            // was.
            if (index >= 0 && static_cast<size_t>(index) < quickStartTopics().size())
                showTopic(panel.hwnd, static_cast<size_t>(index));
        }
    };
    panel.runModal(list);
}
