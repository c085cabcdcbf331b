/*
 * Draws the panels' controls in flat colours by taking over their painting. applyTheme sets a
 * control's font and marks and attaches themedControlProc to the classes it paints itself, with
 * the kind of control as reference data; that procedure then sends each paint to the button, tab
 * or header painter. Looks that change at run time are held as window properties, which the
 * painters read afresh, so a change needs a property update and an invalidate. Controls that keep
 * their own painting are coloured through their parent, which passes its messages to
 * handleThemeMessage. Brushes and fonts come from shared caches that callers must not delete from.
 */
#include "ui/panels/panel_theme_win32.h"

#include <commctrl.h>
#include <uxtheme.h>

#include <map>
#include <utility>

namespace {

// Travels as the subclass reference data, so the procedure knows what to paint without asking for
// the class name again.
enum ThemedKind : DWORD_PTR { KindButton = 0, KindComboBox = 1, KindTab = 2, KindHeader = 3 };

constexpr UINT_PTR kThemeSubclass = 1;
constexpr int kMaxItemText = 128;

// The stored value only has to be non-null, because hasProperty tests for presence. Off removes
// the property instead of storing a zero.
void setProperty(HWND window, const wchar_t* name, bool on)
{
    if (on)
        SetPropW(window, name, reinterpret_cast<HANDLE>(1));
    else
        RemovePropW(window, name);
}

void fill(HDC dc, const RECT& rect, ThemeColour colour)
{
    FillRect(dc, &rect, themeBrush(themeColour(colour)));
}

void frame(HDC dc, const RECT& rect, ThemeColour colour)
{
    FrameRect(dc, &rect, themeBrush(themeColour(colour)));
}

// Works on a copy, so the caller's rectangle is unchanged: {0, 0, 100, 30} with 10 and 3 gives
// {10, 3, 90, 27}.
RECT inset(RECT rect, int32_t x, int32_t y)
{
    InflateRect(&rect, -x, -y);
    return rect;
}

// One tab or header item: face, raised bevel, one line of text.
void paintItem(HDC dc, RECT rect, const std::wstring& text, bool selected, UINT align)
{
    fill(dc, rect, selected ? theme::Selected : theme::Field);
    drawBevel(dc, rect, false);
    SetTextColor(dc, themeColour(selected ? theme::Light : theme::Text));
    RECT textRect = inset(rect, 6, 0);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

// Paints the whole client area, background first, because the control's own painting is skipped.
// Item rectangles and texts are still asked of the control, which keeps doing the layout.
void paintTabs(HWND control, HDC dc)
{
    RECT client{};
    GetClientRect(control, &client);
    fill(dc, client, theme::Panel);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const int count = TabCtrl_GetItemCount(control);
    const int current = TabCtrl_GetCurSel(control);
    for (int i = 0; i < count; ++i) {
        RECT rect{};
        TabCtrl_GetItemRect(control, i, &rect);
        // The control is told of 128 characters while the zeroed buffer has 129, so the last one
        // stays a terminator.
        wchar_t text[kMaxItemText + 1] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = kMaxItemText;
        TabCtrl_GetItem(control, i, &item);
        paintItem(dc, rect, text, i == current, DT_CENTER);
        if (i == current && GetFocus() == control) {
            RECT focus = inset(rect, 3, 3);
            DrawFocusRect(dc, &focus);
        }
    }
    // The device context may belong to a caller, as with WM_PRINTCLIENT, so it gets its own font
    // back.
    SelectObject(dc, oldFont);
}

void paintHeader(HWND control, HDC dc)
{
    RECT client{};
    GetClientRect(control, &client);
    fill(dc, client, theme::Panel);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    const int count = Header_GetItemCount(control);
    for (int i = 0; i < count; ++i) {
        RECT rect{};
        Header_GetItemRect(control, i, &rect);
        wchar_t text[kMaxItemText + 1] = {};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = kMaxItemText;
        Header_GetItem(control, i, &item);
        paintItem(dc, rect, text, false, DT_LEFT);
    }
    SelectObject(dc, oldFont);
}

void paintThemed(HWND control, HDC dc, DWORD_PTR kind)
{
    switch (kind) {
    case KindButton:
        paintThemedButton(control, dc, false);
        break;
    case KindComboBox:
        paintThemedButton(control, dc, true);
        break;
    case KindTab:
        paintTabs(control, dc);
        break;
    default:
        paintHeader(control, dc);
        break;
    }
}

// Messages that change something the painters show, such as focus, check mark, pushed state or
// accelerator underlines. The control may also draw itself in its standard look while handling
// them, so the themed look has to be painted over it afterwards.
bool repaintsAfter(UINT message)
{
    switch (message) {
    case WM_ENABLE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case BM_SETCHECK:
    case BM_SETSTATE:
    case WM_UPDATEUISTATE:
    case CB_SETCURSEL:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Creates one brush per colour on first use and hands the same one out from then on. Callers must
// not delete it, since later paints use the same handle. The map has no lock, so calls belong on
// one thread.
HBRUSH themeBrush(COLORREF colour)
{
    static std::map<COLORREF, HBRUSH> brushes;
    auto found = brushes.find(colour);
    if (found == brushes.end())
        found = brushes.emplace(colour, CreateSolidBrush(colour)).first;
    return found->second;
}

HFONT themeFont(int32_t dpi, bool bold)
{
    static std::map<std::pair<int32_t, bool>, HFONT> fonts;
    const auto key = std::make_pair(dpi, bold);
    auto found = fonts.find(key);
    if (found == fonts.end()) {
        // A negative height asks for a character height rather than a cell height. The normal font
        // at 144 dpi gives -MulDiv(14, 144, 96) = -21.
        const int height = -MulDiv(bold ? 16 : 14, dpi, 96);
        HFONT font = CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Tahoma");
        found = fonts.emplace(key, font).first;
    }
    return found->second;
}

// Names longer than 63 characters are cut, and a failed call leaves the buffer zeroed and gives an
// empty string.
std::wstring windowClassName(HWND window)
{
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

bool hasProperty(HWND window, const wchar_t* name)
{
    return GetPropW(window, name) != nullptr;
}

// Without a window the system's dpi is used. GetDpiForWindow returns 0 for an invalid handle,
// which becomes 96, so callers can scale by the result without testing it.
int32_t windowDpi(HWND window)
{
    const UINT dpi = window != nullptr ? GetDpiForWindow(window) : GetDpiForSystem();
    return dpi == 0 ? 96 : static_cast<int32_t>(dpi);
}

int32_t scaleForDpi(HWND window, int32_t value)
{
    return MulDiv(value, windowDpi(window), 96);
}

// The two flags only add marks: passing false does not clear one set earlier. The font is chosen
// for the window's dpi at the time of the call, so a later dpi change needs another call. Calling
// again does not stack subclasses, because the same procedure and id only update the reference
// data. Classes not tested below, such as edits and statics, get the font and marks and take their
// colours from handleThemeMessage.
void applyTheme(HWND control, bool field, bool primary)
{
    if (field)
        setProperty(control, kFieldProperty, true);
    if (primary)
        setProperty(control, kPrimaryProperty, true);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(themeFont(windowDpi(control), false)), TRUE);
    SetWindowTheme(control, L"", L"");
    const std::wstring name = windowClassName(control);
    if (name == WC_BUTTONW)
        SetWindowSubclass(control, themedControlProc, kThemeSubclass, KindButton);
    else if (name == WC_COMBOBOXW)
        SetWindowSubclass(control, themedControlProc, kThemeSubclass, KindComboBox);
    else if (name == WC_TABCONTROLW)
        SetWindowSubclass(control, themedControlProc, kThemeSubclass, KindTab);
    else if (name == WC_LISTVIEWW) {
        ListView_SetBkColor(control, themeColour(theme::Field));
        ListView_SetTextBkColor(control, themeColour(theme::Field));
        ListView_SetTextColor(control, themeColour(theme::Text));
        // The header is a separate child window of the list view, so it needs its own font and
        // subclass.
        HWND header = ListView_GetHeader(control);
        if (header != nullptr) {
            SetWindowTheme(header, L"", L"");
            SendMessageW(header, WM_SETFONT, reinterpret_cast<WPARAM>(themeFont(windowDpi(control), false)), TRUE);
            SetWindowSubclass(header, themedControlProc, kThemeSubclass, KindHeader);
        }
    }
}

// Call it after applyTheme, which would otherwise put the normal font back over the bold one.
void makeHeader(HWND control)
{
    setProperty(control, kHeaderProperty, true);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(themeFont(windowDpi(control), true)), TRUE);
}

LRESULT CALLBACK themedControlProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR kind)
{
    switch (message) {
    case WM_PAINT: {
        // BeginPaint and EndPaint are needed even though the control's own painting is skipped:
        // they validate the update region, without which WM_PAINT would keep coming.
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(control, &paint);
        paintThemed(control, dc, kind);
        EndPaint(control, &paint);
        return 0;
    }
    // The caller supplies the device context here, so the same painters run without BeginPaint.
    case WM_PRINTCLIENT:
        paintThemed(control, reinterpret_cast<HDC>(wParam), kind);
        return 0;
    case WM_MOUSEMOVE:
        // A leave request is used up by one WM_MOUSELEAVE. The property limits the work to the
        // first move after entering, so the control is not invalidated and tracked again on every
        // move.
        if (!hasProperty(control, kHotProperty)) {
            setProperty(control, kHotProperty, true);
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, control, 0};
            TrackMouseEvent(&track);
            InvalidateRect(control, nullptr, FALSE);
        }
        return DefSubclassProc(control, message, wParam, lParam);
    case WM_MOUSELEAVE:
        setProperty(control, kHotProperty, false);
        InvalidateRect(control, nullptr, FALSE);
        return DefSubclassProc(control, message, wParam, lParam);
    case WM_NCDESTROY:
        // The subclass must come off before the window is gone; DefSubclassProc still passes this
        // message on to the procedures below.
        RemoveWindowSubclass(control, themedControlProc, id);
        return DefSubclassProc(control, message, wParam, lParam);
    default:
        break;
    }
    // The control handles the message first, so the repaint reads its new state and covers
    // whatever it drew itself.
    const LRESULT result = DefSubclassProc(control, message, wParam, lParam);
    if (repaintsAfter(message))
        InvalidateRect(control, nullptr, FALSE);
    return result;
}

// Paints in layers: face, bevel or check square, drive slot, text, then the focus frame. Each
// later step relies on the text rectangle as the earlier ones left it.
void paintThemedButton(HWND control, HDC dc, bool comboBox)
{
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const LONG type = style & BS_TYPEMASK;
    const bool drive = hasProperty(control, kDriveProperty);
    // The low style bits mean something else on a combo box, so they are read as a button type
    // only when it is not one. The drive mark also rules this out, so a marked radio button is
    // drawn as a full bevelled button.
    const bool plain = !comboBox && !drive;
    const bool checkBox = plain && (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX);
    const bool radio = plain && (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON);
    const bool pushed = !comboBox && (SendMessageW(control, BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    const bool selected = hasProperty(control, kSelectedProperty);
    const bool hot = hasProperty(control, kHotProperty);
    const bool enabled = IsWindowEnabled(control) != FALSE;

    RECT client{};
    GetClientRect(control, &client);
    ThemeColour face = theme::Field;
    // The order sets which look wins: selected beats the check box or radio face, and that beats
    // hot.
    if (selected)
        face = theme::Selected;
    else if (checkBox || radio)
        face = theme::Panel;
    else if (hot)
        face = theme::Light;
    fill(dc, client, face);

    RECT textRect = inset(client, 10, 3);
    if (checkBox || radio) {
        // Centres a 16-pixel square: with a client height of 28 the top is 6, so the square runs
        // from 6 to 22 and its mark, inset by 4, from 10 to 18.
        const int32_t top = (client.bottom - 16) / 2;
        const RECT box{2, top, 18, top + 16};
        fill(dc, box, theme::Box);
        drawBevel(dc, box, true);
        // Only the checked state gets a mark; an indeterminate one leaves the square empty.
        if (SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED)
            fill(dc, inset(box, 4, 4), enabled ? theme::Mark : theme::Disabled);
        textRect.left = 26;
    } else {
        drawBevel(dc, client, comboBox || pushed);
        if (hot || hasProperty(control, kPrimaryProperty))
            frame(dc, inset(client, 2, 2), theme::Selected);
    }
    if (drive) {
        // With a client height of 40 the slot runs from 9 to 31 and the line across its middle
        // from 18 to 22.
        const RECT slot{12, 9, 36, client.bottom - 9};
        fill(dc, slot, theme::Frame);
        const RECT line{slot.left + 4, (slot.top + slot.bottom) / 2 - 2, slot.right - 4,
                        (slot.top + slot.bottom) / 2 + 2};
        fill(dc, line, theme::Field);
        textRect.left = 46;
    }
    if (pushed)
        OffsetRect(&textRect, 1, 1);

    // Disabled is tested first, so a control that is both disabled and selected still shows
    // disabled text.
    SetTextColor(dc, themeColour(!enabled ? theme::Disabled : selected ? theme::Light : theme::Text));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    std::wstring text;
    UINT align = DT_CENTER;
    if (comboBox) {
        const LRESULT current = SendMessageW(control, CB_GETCURSEL, 0, 0);
        // With no item chosen the text stays empty, and only the face, bevel and arrow show.
        if (current != CB_ERR) {
            const LRESULT length = SendMessageW(control, CB_GETLBTEXTLEN, static_cast<WPARAM>(current), 0);
            if (length != CB_ERR) {
                // CB_GETLBTEXT also writes a terminating null, so the buffer takes one character
                // more than the length and is cut back afterwards.
                text.resize(static_cast<size_t>(length) + 1);
                SendMessageW(control, CB_GETLBTEXT, static_cast<WPARAM>(current),
                             reinterpret_cast<LPARAM>(text.data()));
                text.resize(static_cast<size_t>(length));
            }
        }
        textRect.right = client.right - 20;
        RECT arrow{client.right - 24, client.top, client.right, client.bottom};
        DrawTextW(dc, L"\u25BE", 1, &arrow, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        align = DT_LEFT;
    } else {
        text = getWindowText(control);
        if (checkBox || radio)
            align = DT_LEFT;
    }
    // Follows the window's keyboard cue state: the ampersand is still taken out of the label, but
    // its underline is not drawn while cues are hidden. WM_UPDATEUISTATE triggers the repaint that
    // shows it.
    const UINT prefix = (SendMessageW(control, WM_QUERYUISTATE, 0, 0) & UISF_HIDEACCEL) ? DT_HIDEPREFIX : 0;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect,
              align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | prefix);
    SelectObject(dc, oldFont);

    if (GetFocus() == control) {
        const RECT outer = inset(client, 4, 4);
        frame(dc, outer, theme::Selected);
        const RECT inner = inset(outer, 1, 1);
        DrawFocusRect(dc, &inner);
    }
}

// Draws an outline and, inside it, one-pixel edges whose light and shadow swap when sunken. The
// bottom and right edges come last, so they own the two corners shared with the top and left
// edges.
void drawBevel(HDC dc, const RECT& rect, bool sunken)
{
    frame(dc, rect, theme::Frame);
    const RECT in = inset(rect, 1, 1);
    // A rectangle two pixels wide or high has nothing left inside the outline, so only the outline
    // is drawn.
    if (in.right <= in.left || in.bottom <= in.top)
        return;
    const ThemeColour topLeft = sunken ? theme::Shadow : theme::Light;
    const ThemeColour bottomRight = sunken ? theme::Light : theme::Shadow;
    fill(dc, RECT{in.left, in.top, in.right, in.top + 1}, topLeft);
    fill(dc, RECT{in.left, in.top, in.left + 1, in.bottom}, topLeft);
    fill(dc, RECT{in.left, in.bottom - 1, in.right, in.bottom}, bottomRight);
    fill(dc, RECT{in.right - 1, in.top, in.right, in.bottom}, bottomRight);
}

// For a parent's window procedure: when it returns true, the parent should return result as its
// answer. On false, result is untouched and the message still needs its usual handling.
bool handleThemeMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    switch (message) {
    case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        // Other owner-drawn controls are left to the caller.
        if (item->CtlType != ODT_TAB)
            return false;
        wchar_t text[kMaxItemText + 1] = {};
        TCITEMW tab{};
        tab.mask = TCIF_TEXT;
        tab.pszText = text;
        tab.cchTextMax = kMaxItemText;
        TabCtrl_GetItem(item->hwndItem, static_cast<int>(item->itemID), &tab);
        SetBkMode(item->hDC, TRANSPARENT);
        paintItem(item->hDC, item->rcItem, text, (item->itemState & ODS_SELECTED) != 0, DT_CENTER);
        if (item->itemState & ODS_FOCUS)
            DrawFocusRect(item->hDC, &item->rcItem);
        result = 1;
        return true;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        HWND control = reinterpret_cast<HWND>(lParam);
        ThemeColour background = theme::Panel;
        ThemeColour text = theme::Text;
        // The header mark is tested before the field mark, so it wins when a control has both.
        // Disabled and read-only edits send WM_CTLCOLORSTATIC, so only the field mark keeps them
        // in the field colour; list boxes get it from their message alone.
        if (hasProperty(control, kHeaderProperty)) {
            background = theme::Selected;
            text = theme::Light;
        } else if (hasProperty(control, kFieldProperty) || message == WM_CTLCOLORLISTBOX) {
            background = theme::Field;
        }
        SetTextColor(dc, themeColour(text));
        SetBkColor(dc, themeColour(background));
        // The system does not delete the brush returned here, so handing out the cached one is
        // correct and creates nothing per message.
        result = reinterpret_cast<LRESULT>(themeBrush(themeColour(background)));
        return true;
    }
    default:
        return false;
    }
}

void setSelectedLook(HWND control, bool on)
{
    // Leaving early when nothing changes lets callers set the look repeatedly without causing a
    // repaint.
    if (hasProperty(control, kSelectedProperty) == on)
        return;
    setProperty(control, kSelectedProperty, on);
    InvalidateRect(control, nullptr, TRUE);
}

// Setting the same text again would still repaint the control and, for an edit, notify its parent
// of a change.
void setTextIfChanged(HWND window, const std::wstring& text)
{
    if (getWindowText(window) != text)
        SetWindowTextW(window, text.c_str());
}

std::wstring getWindowText(HWND window)
{
    // The reported length may be larger than the real text, so it only sizes the buffer, with one
    // more for the null. The count actually copied sets the final size, and a failed or empty read
    // gives an empty string.
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
    return text;
}
