/*
 * Runs the Drives and Media window: it creates the controls, places them, copies the manager's
 * state into them and hands button presses and list double-clicks to onCommand_. Messages enter
 * through windowProc, which finds the object in the window's user data and calls handleMessage.
 * The handles in buttons_ and the rows of mediaButtons() are matched by index, so their order must
 * stay the same. The constructor leaves status and list unfilled; refreshStatus and fillList bring
 * them up to date with the manager when called. window_ is null once the window is gone.
 */
#include "ui/media/media_window_win32.h"

#include "host/utf8.h"
#include "session/machine_session.h"
#include "ui/media/media_command.h"
#include "ui/media/media_item_texts.h"
#include "ui/media/media_window_state.h"
#include "ui/panels/choice_panel_win32.h"
#include "ui/panels/panel_colours.h"
#include "ui/panels/panel_theme_win32.h"
#include "ui/panels/panel_win32.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <utility>

namespace {

constexpr int32_t kClientWidth = 800;
constexpr int32_t kClientHeight = 560;
constexpr int32_t kMinimumWidth = 780;
constexpr int32_t kMinimumHeight = 480;
constexpr UINT kMarqueeMs = 35;
constexpr int kTabWidth = 150;  // fixed tabs, wide enough for "Mount & import"
constexpr int kTabHeight = 28;
constexpr int kHeaderTextChars = 128;
constexpr int kHeaderTextInset = 8;
constexpr wchar_t kMediaErrorTitle[] = L"Oxbrin Media";
constexpr char kMediaErrorBoxTitle[] = "Oxbrin Media";

constexpr std::array<const wchar_t*, 3> kTabNames{L"Mount & import", L"Files", L"Disk tools"};
constexpr std::array<const wchar_t*, 4> kColumns{L"Name", L"Type", L"Size", L"Modified / source"};
// These widths last until the constructor's layout() call sets them from the client width.
constexpr std::array<int, 4> kInitialColumnWidths{260, 120, 120, 260};

void place(HWND control, const PixelRect& rect)
{
    MoveWindow(control, rect.left, rect.top, rect.width(), rect.height(), TRUE);
}

void registerClass()
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &MediaWindow::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = themeBrush(themeColour(theme::Panel));
    windowClass.lpszClassName = kMediaWindowClass;
    // The result is not checked, because a second window finds the class already registered. If
    // the class is really missing, window creation fails and the constructor throws.
    RegisterClassExW(&windowClass);
}

// The error being handled (called inside a catch block) in a message panel, or in a plain
// message box when the panel itself fails. Never throws; an error while one is shown is
// dropped, so a failing paint cannot stack panels.
void showCaughtError(HWND owner) noexcept
{
    // A panel can dispatch messages while it is open, so another error may arrive here before the
    // first call returns. The flag is static and thus shared by all windows.
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    const char* text = kUnexpectedInternalError;
    try {
        // Rethrowing gives access to the type of the exception in flight. The text may point into
        // that exception, which stays alive because the caller's catch block is still handling it.
        throw;
    } catch (const std::exception& error) {
        text = error.what();
    } catch (...) {
    }
    try {
        showMessagePanel(owner, kMediaErrorTitle, util_wide_from_utf8(text));
    } catch (...) {
        MessageBoxA(owner, text, kMediaErrorBoxTitle, MB_ICONERROR);
    }
    showing = false;
}

}  // namespace

HWND makeChildWindow(DWORD extendedStyle, const wchar_t* className, const std::wstring& text, DWORD style, HWND parent,
                     int32_t id)
{
    // Created with no size, since layout() places the controls later. For a child window the menu
    // argument carries the control id, which comes back in the low word of WM_COMMAND.
    return CreateWindowExW(extendedStyle, className, text.c_str(), style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

MediaWindow::MediaWindow(HWND owner, const MediaManager& manager, std::function<void(int32_t id)> onCommand,
                         ChildWindowMaker makeChild)
    : owner_(owner), manager_(manager), onCommand_(std::move(onCommand)), makeChild_(std::move(makeChild))
{
    dpi_ = owner != nullptr ? static_cast<int32_t>(GetDpiForWindow(owner)) : 96;
    // GetDpiForWindow returns 0 for an invalid handle, and a dpi of 0 would scale every size to
    // nothing.
    if (dpi_ == 0)
        dpi_ = 96;
    registerClass();
    // The returned handle is not needed: windowProc stores it in window_ during WM_NCCREATE, so
    // that messages sent while the window is being created already find it. If creation fails
    // after that, WM_NCDESTROY sets window_ back to null for the test below.
    CreateWindowExW(WS_EX_CONTROLPARENT, kMediaWindowClass, kMediaWindowTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                    CW_USEDEFAULT, 890, 700, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error(kMediaWindowNotCreated);
    // No destructor runs for a constructor that throws: the window goes here, before this object.
    try {
        // The controls must exist before layout(), which moves them and reads the selected tab.
        createControls();
        setWindowIcons(window_);
        centerOnMonitor(window_, owner_, kClientWidth, kClientHeight);
        layout();
    } catch (...) {
        destroyWindow();
        throw;
    }
}

MediaWindow::~MediaWindow()
{
    destroyWindow();
}

void MediaWindow::destroyWindow()
{
    if (window_ == nullptr)
        return;
    HWND window = window_;
    // The link to the object is cut before DestroyWindow, so the messages sent during destruction
    // go to DefWindowProcW and not to an object that is half built or ending. The child controls
    // go with their parent. A second call finds window_ null and does nothing.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    window_ = nullptr;
    DestroyWindow(window);
}

HWND MediaWindow::createControl(const wchar_t* className, const std::wstring& text, DWORD style, int32_t id)
{
    const DWORD extended = id == media_control::List ? WS_EX_CLIENTEDGE : 0;
    HWND control = makeChild_(extended, className, text, WS_CHILD | WS_VISIBLE | style, window_, id);
    // The throw reaches the constructor's catch block, which destroys the window with the controls
    // made so far.
    if (control == nullptr)
        throw std::runtime_error(kMediaWindowNotCreated);
    applyTheme(control, id == media_control::Location || id == media_control::Hint,
               id == mediaCommandId(MediaCommand::MountOrImport));
    return control;
}

void MediaWindow::createControls()
{
    for (const MediaButton& button : mediaButtons()) {
        DWORD style = WS_TABSTOP;
        const bool drive = button.tab == MediaTab::DriveRow;
        // BS_PUSHLIKE makes a radio button look like a push button that stays down while it is
        // checked.
        style |= drive ? BS_AUTORADIOBUTTON | BS_PUSHLIKE : BS_PUSHBUTTON;
        // WS_GROUP starts a new group that runs to the next control with that style in creation
        // order. An automatic radio button clears the others of its own group, so these borders
        // decide which drive buttons exclude one another.
        if (button.id == mediaCommandId(MediaCommand::DriveA) || button.id == mediaCommandId(MediaCommand::DriveD))
            style |= WS_GROUP;
        HWND control = createControl(WC_BUTTONW, button.caption, style, button.id);
        // Serves as a mark: the value just has to be non-null, because a missing property reads as
        // null.
        if (drive)
            SetPropW(control, kDriveProperty, reinterpret_cast<HANDLE>(1));
        // Added in table order, as button(), layout() and refreshStatus() use one index for both
        // lists.
        buttons_.push_back(control);
    }
    header_ = createControl(WC_STATICW, L"  Oxbrin  /  Drives and media", SS_CENTERIMAGE, media_control::Header);
    makeHeader(header_);
    tabs_ = createControl(WC_TABCONTROLW, L"Media commands", WS_TABSTOP | TCS_OWNERDRAWFIXED | TCS_FIXEDWIDTH,
                          media_control::Tabs);
    // The tab order must match the first three values of MediaTab, because tab() casts the
    // selected index to that type.
    for (size_t i = 0; i < kTabNames.size(); ++i) {
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        // The field is not const because the same structure is used to read text back; inserting
        // does not write to it.
        item.pszText = const_cast<wchar_t*>(kTabNames[i]);
        TabCtrl_InsertItem(tabs_, static_cast<int>(i), &item);
    }
    status_ = createControl(WC_STATICW, L"", 0, media_control::Status);
    location_ = createControl(WC_EDITW, L"", WS_TABSTOP | ES_READONLY | ES_AUTOHSCROLL, media_control::Location);
    list_ = createControl(WC_LISTVIEWW, L"", WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                          media_control::List);
    hint_ = createControl(WC_STATICW, L"", 0, media_control::Hint);
    progress_ = createControl(PROGRESS_CLASSW, L"", PBS_MARQUEE, media_control::Progress);
    // The animation is started once here; refreshStatus later just shows or hides the bar.
    SendMessageW(progress_, PBM_SETMARQUEE, TRUE, kMarqueeMs);
    ListView_SetExtendedListViewStyle(list_,
                                      LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP | LVS_EX_DOUBLEBUFFER);
    for (size_t i = 0; i < kColumns.size(); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(kColumns[i]);
        column.cx = kInitialColumnWidths[i];
        ListView_InsertColumn(list_, static_cast<int>(i), &column);
    }
}

void MediaWindow::show()
{
    ShowWindow(window_, SW_SHOW);
    SetForegroundWindow(window_);
}

void MediaWindow::hide()
{
    ShowWindow(window_, SW_HIDE);
    if (owner_ != nullptr) {
        SetForegroundWindow(owner_);
        SetFocus(owner_);
    }
}

MediaTab MediaWindow::tab() const
{
    const int selected = TabCtrl_GetCurSel(tabs_);
    // No selection is reported as -1 and falls back to the first page.
    return selected >= 0 && selected < 3 ? static_cast<MediaTab>(selected) : MediaTab::MountImport;
}

void MediaWindow::selectTab(MediaTab tab)
{
    // TabCtrl_SetCurSel sends no TCN_SELCHANGE, so the layout and repaint done for a user's click
    // have to be done here as well.
    TabCtrl_SetCurSel(tabs_, static_cast<int>(tab));
    layout();
    InvalidateRect(window_, nullptr, TRUE);
}

HWND MediaWindow::button(int32_t id) const
{
    for (size_t i = 0; i < buttons_.size(); ++i) {
        if (mediaButtons()[i].id == id)
            return buttons_[i];
    }
    return nullptr;
}

void MediaWindow::layout()
{
    RECT client{};
    GetClientRect(window_, &client);
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    const MediaWindowLayout placed = mediaWindowLayout(client.right, client.bottom, static_cast<uint32_t>(dpi_), tab());
    place(header_, placed.header);
    place(tabs_, placed.tabs);
    // The tab size is fixed, so it must follow the dpi: at 144 dpi a tab is 225 by 42 pixels.
    TabCtrl_SetItemSize(tabs_, MulDiv(kTabWidth, dpi_, 96), MulDiv(kTabHeight, dpi_, 96));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        // An empty rectangle marks a button of another tab. It is hidden where it stands, and gets
        // a new place when its tab is shown.
        const bool shown = placed.buttons[i].width() > 0;
        if (shown)
            place(buttons_[i], placed.buttons[i]);
        ShowWindow(buttons_[i], shown ? SW_SHOWNA : SW_HIDE);
    }
    place(status_, placed.status);
    place(location_, placed.location);
    place(list_, placed.list);
    place(hint_, placed.hint);
    place(progress_, placed.progress);
    for (size_t i = 0; i < placed.columns.size(); ++i)
        ListView_SetColumnWidth(list_, static_cast<int>(i), placed.columns[i]);
}

void MediaWindow::refreshStatus()
{
    const bool busy = manager_.busy();
    const int32_t drive = manager_.currentDrive();
    const MachineStatus& status = manager_.status();
    // Here and below a control is changed only when its state differs, so a refresh without news
    // causes no repainting. Comparing with FALSE turns the BOOL into a bool, as its true value
    // need not be 1.
    if ((IsWindowVisible(progress_) != FALSE) != busy)
        ShowWindow(progress_, busy ? SW_SHOWNA : SW_HIDE);
    setTextIfChanged(status_, mediaStatusText(drive, status));
    setTextIfChanged(location_, mediaLocationText(drive, status, manager_.currentDosFolder(), manager_.recentMode()));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const int32_t id = mediaButtons()[i].id;
        const bool enabled = mediaButtonEnabled(id, drive, status, busy);
        if ((IsWindowEnabled(buttons_[i]) != FALSE) != enabled)
            EnableWindow(buttons_[i], enabled ? TRUE : FALSE);
        const std::optional<MediaCommand> command = mediaCommandOf(id);
        // A button outside the drive row gets -1, which keeps it from being checked or drawn as
        // selected, whatever opensDrive says in its row.
        const int32_t driveOfButton = command && mediaCommandInfo(*command).tab == MediaTab::DriveRow
                                          ? mediaCommandInfo(*command).opensDrive
                                          : -1;
        const bool selected = driveOfButton >= 0 && driveOfButton == drive;
        if (driveOfButton >= 0) {
            const WPARAM check = selected ? BST_CHECKED : BST_UNCHECKED;
            if (static_cast<WPARAM>(SendMessageW(buttons_[i], BM_GETCHECK, 0, 0)) != check)
                SendMessageW(buttons_[i], BM_SETCHECK, check, 0);
        }
        // The selected look is kept apart from the check state as a window property, so both have
        // to be brought into step with the current drive.
        if (hasProperty(buttons_[i], kSelectedProperty) != selected)
            setSelectedLook(buttons_[i], selected);
        setTextIfChanged(buttons_[i], mediaButtonCaption(id, drive, status));
    }
}

void MediaWindow::fillList()
{
    // Drawing is off while the list is rebuilt, which avoids flicker; it must be turned on again
    // before the final repaint.
    SendMessageW(list_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(list_);
    std::vector<MediaListRow> rows;
    if (manager_.recentMode())
        rows = recentRows(manager_.recentItems());
    else if (manager_.currentDrive() == 2)
        rows = folderRows(manager_.entries());
    for (size_t row = 0; row < rows.size(); ++row) {
        const std::array<const std::wstring*, 4> cells{&rows[row].name, &rows[row].type, &rows[row].size,
                                                       &rows[row].modified};
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        // Rows go in at their index in the manager's list. The selection functions depend on this,
        // so the control must not sort or filter them.
        item.iItem = static_cast<int>(row);
        item.pszText = const_cast<wchar_t*>(cells[0]->c_str());
        const int index = ListView_InsertItem(list_, &item);
        // Column 0 is the item itself, set on insertion; the other three are subitems of the
        // returned index.
        for (int column = 1; column < 4; ++column)
            ListView_SetItemText(list_, index, column, const_cast<wchar_t*>(cells[column]->c_str()));
    }
    SendMessageW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list_, nullptr, TRUE);
}

void MediaWindow::setHint(const std::wstring& text)
{
    setTextIfChanged(hint_, text);
}

int MediaWindow::selectedRow() const
{
    // Searching from -1 starts before the first row. The list allows a single selection, so the
    // first hit is the selected row, and -1 means there is none.
    return ListView_GetNextItem(list_, -1, LVNI_SELECTED);
}

// Gives null in recent mode, without a selection, or when the list still shows a row that the
// manager's entries no longer reach. The pointer leads into the manager's entries, so use it
// before they change.
const DosDirEntry* MediaWindow::selectedEntry() const
{
    const int selected = selectedRow();
    if (manager_.recentMode() || selected < 0 || static_cast<size_t>(selected) >= manager_.entries().size())
        return nullptr;
    return &manager_.entries()[static_cast<size_t>(selected)];
}

// The counterpart of selectedEntry for recent mode. In a given mode at most one of the two returns
// an item, so the same row number is not looked up in the wrong list.
const RecentItem* MediaWindow::selectedRecentItem() const
{
    const int selected = selectedRow();
    if (!manager_.recentMode() || selected < 0 || static_cast<size_t>(selected) >= manager_.recentItems().size())
        return nullptr;
    return &manager_.recentItems()[static_cast<size_t>(selected)];
}

// Custom drawing comes in stages. The first answer asks for a notification per item; each item is
// then painted completely, and CDRF_SKIPDEFAULT keeps the control from painting over it.
LRESULT MediaWindow::drawListHeader(const NMCUSTOMDRAW& draw) const
{
    if (draw.dwDrawStage == CDDS_PREPAINT)
        return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT)
        return CDRF_DODEFAULT;
    // One element longer than the limit given to the control and zeroed, so the text ends in a NUL
    // even when a caption fills all 128 characters.
    wchar_t text[kHeaderTextChars + 1] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = kHeaderTextChars;
    Header_GetItem(draw.hdr.hwndFrom, static_cast<int>(draw.dwItemSpec), &item);
    FillRect(draw.hdc, &draw.rc, themeBrush(themeColour(theme::Field)));
    FrameRect(draw.hdc, &draw.rc, themeBrush(themeColour(theme::Frame)));
    SetTextColor(draw.hdc, themeColour(theme::Text));
    SetBkMode(draw.hdc, TRANSPARENT);
    RECT textRect = draw.rc;
    textRect.left += MulDiv(kHeaderTextInset, dpi_, 96);
    DrawTextW(draw.hdc, text, -1, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    return CDRF_SKIPDEFAULT;
}

LRESULT CALLBACK MediaWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
        // The constructor passed its this pointer as the creation parameter. Storing it in the
        // user data lets later messages find the object.
        auto* self = static_cast<MediaWindow*>(created->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MediaWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Some messages have no object: WM_GETMINMAXINFO arrives before WM_NCCREATE, and others follow
    // after the pointer has been cleared.
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // No exception may cross the system's dispatch.
    try {
        return self->handleMessage(message, wParam, lParam);
    } catch (...) {
        showCaughtError(window);
    }
    // A message whose handler threw counts as handled; it is not passed on to DefWindowProcW.
    return 0;
}

LRESULT MediaWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT themed = 0;
    // The theme sees each message first, and what it handles does not reach the switch below.
    if (handleThemeMessage(message, wParam, lParam, themed))
        return themed;
    switch (message) {
    // Reached when something other than destroyWindow ends the window, for example the destruction
    // of its owner. Clearing window_ keeps the destructor from destroying it again, and the local
    // copy still lets the default handling finish.
    case WM_NCDESTROY: {
        HWND destroyed = window_;
        SetWindowLongPtrW(destroyed, GWLP_USERDATA, 0);
        window_ = nullptr;
        return DefWindowProcW(destroyed, message, wParam, lParam);
    }
    case WM_CLOSE:
        // Closing just hides the window, so its controls and the selected tab are kept for the
        // next show().
        hide();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {MulDiv(kMinimumWidth, dpi_, 96), MulDiv(kMinimumHeight, dpi_, 96)};
        return 0;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->hwndFrom == tabs_ && header->code == TCN_SELCHANGE) {
            // The control has already switched when this notification arrives, so layout() reads
            // the new tab.
            layout();
            InvalidateRect(window_, nullptr, TRUE);
            return 0;
        }
        if (header->hwndFrom == list_ && header->code == NM_DBLCLK) {
            // A double-click below the last row is reported too, so the receiver has to cope with
            // no row being selected.
            onCommand_(mediaCommandId(MediaCommand::OpenFolder));
            return 0;
        }
        if (header->hwndFrom == ListView_GetHeader(list_) && header->code == NM_CUSTOMDRAW)
            return drawListHeader(*reinterpret_cast<const NMCUSTOMDRAW*>(lParam));
        return DefWindowProcW(window_, message, wParam, lParam);
    }
    case WM_COMMAND: {
        const int32_t id = LOWORD(wParam);
        // Dialog keyboard handling sends IDCANCEL for Escape, which hides the window just as
        // closing it does.
        if (id == IDCANCEL) {
            hide();
            return 0;
        }
        // The high word is the notification code, and BN_CLICKED is 0. Other codes, such as focus
        // changes in the location field, are dropped here.
        if (HIWORD(wParam) != 0)
            return 0;
        if (mediaCommandOf(id))
            onCommand_(id);
        return 0;
    }
    case WM_DPICHANGED: {
        const int32_t newDpi = HIWORD(wParam);
        // Needs the old dpi as well as the new one, so dpi_ is updated after it. The update must
        // still come before SetWindowPos, whose WM_SIZE runs layout() with dpi_.
        rescaleWindowForDpi(window_, dpi_, newDpi);
        dpi_ = newDpi;
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        // Needed even after SetWindowPos, because no WM_SIZE comes when the suggested size equals
        // the current one.
        layout();
        return 0;
    }
    case WM_SIZE:
        layout();
        return 0;
    default:
        return DefWindowProcW(window_, message, wParam, lParam);
    }
}
