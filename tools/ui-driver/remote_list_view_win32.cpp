/*
 * Reads and selects rows of a list view that belongs to another process. Windows does not
 * translate the pointers inside these list view messages, so the records they point to must lie in
 * the list's own address space. The constructor borrows one block there for the object's lifetime;
 * calls write a record into it, send the message with the block's address and read the answer
 * back. All calls reuse that block, so they must not overlap.
 */
#include "tools/ui-driver/remote_list_view_win32.h"

#include <commctrl.h>

#include <stdexcept>

namespace uidriver {

namespace {

constexpr size_t kRemoteBytes = 4096;
// The record sits at the start of the borrowed block, the text buffer after it.
constexpr size_t kTextOffset = 512;
// With 2-byte characters this is (4096 - 512) / 2 = 1792, terminator included.
constexpr int kTextChars = static_cast<int>((kRemoteBytes - kTextOffset) / sizeof(wchar_t));
constexpr UINT kMessageTimeoutMs = 5000;

}  // namespace

RemoteListView::RemoteListView(HWND list) : list_(list)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(list, &processId);
    process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (process_ == nullptr)
        throw std::runtime_error("cannot open the list view's process");
    remote_ = static_cast<char*>(VirtualAllocEx(process_, nullptr, kRemoteBytes, MEM_COMMIT, PAGE_READWRITE));
    if (remote_ == nullptr) {
        // The destructor does not run when the constructor throws, so the handle is closed here.
        CloseHandle(process_);
        throw std::runtime_error("cannot borrow memory in the list view's process");
    }
}

RemoteListView::~RemoteListView()
{
    // MEM_RELEASE requires a size of 0 and frees the whole allocation.
    VirtualFreeEx(process_, remote_, 0, MEM_RELEASE);
    CloseHandle(process_);
}

bool RemoteListView::write(const void* data, size_t bytes, size_t offset) const
{
    return WriteProcessMemory(process_, remote_ + offset, data, bytes, nullptr) != FALSE;
}

bool RemoteListView::read(void* data, size_t bytes, size_t offset) const
{
    return ReadProcessMemory(process_, remote_ + offset, data, bytes, nullptr) != FALSE;
}

// A timeout gives 0, which callers cannot tell from a FALSE or zero-length answer.
LRESULT RemoteListView::send(UINT message, WPARAM wParam, size_t offset) const
{
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(list_, message, wParam, reinterpret_cast<LPARAM>(remote_ + offset), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &result))
        return 0;
    return static_cast<LRESULT>(result);
}

int RemoteListView::rowCount() const
{
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list_, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &count);
    return static_cast<int>(count);
}

// Returns fewer texts than asked if copying to or from the other process fails. The record is laid
// out as in this process, so both must have the same pointer size.
std::vector<std::wstring> RemoteListView::row(int index, int columns) const
{
    std::vector<std::wstring> texts;
    for (int column = 0; column < columns; ++column) {
        LVITEMW item{};
        item.iSubItem = column;
        // An address in the list's process: it is only passed along and must not be dereferenced
        // here.
        item.pszText = reinterpret_cast<LPWSTR>(remote_ + kTextOffset);
        item.cchTextMax = kTextChars;
        std::wstring text(static_cast<size_t>(kTextChars), L'\0');
        if (!write(&item, sizeof(item)))
            break;
        const LRESULT length = send(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), 0);
        if (length > 0 && !read(text.data(), static_cast<size_t>(length) * sizeof(wchar_t), kTextOffset))
            break;
        text.resize(static_cast<size_t>(length));
        texts.push_back(std::move(text));
    }
    return texts;
}

// Matches the first column exactly, case included, and returns the first such row.
std::optional<int> RemoteListView::find(const std::wstring& name) const
{
    const int count = rowCount();
    for (int index = 0; index < count; ++index) {
        const std::vector<std::wstring> texts = row(index, 1);
        if (!texts.empty() && texts.front() == name)
            return index;
    }
    return std::nullopt;
}

bool RemoteListView::select(int index) const
{
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // A zero state under this mask clears both flags, and index -1 below applies that to every
    // row, so only the chosen row ends up selected.
    item.state = 0;
    if (!write(&item, sizeof(item)))
        return false;
    send(LVM_SETITEMSTATE, static_cast<WPARAM>(-1), 0);
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    if (!write(&item, sizeof(item)) || send(LVM_SETITEMSTATE, static_cast<WPARAM>(index), 0) == FALSE)
        return false;
    // Scrolling is best effort: its result does not affect the return value.
    DWORD_PTR result = 0;
    SendMessageTimeoutW(list_, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE, SMTO_ABORTIFHUNG,
                        kMessageTimeoutMs, &result);
    return true;
}

std::optional<POINT> RemoteListView::rowCentre(int index) const
{
    RECT rect{};
    // LVM_GETITEMRECT takes the wanted part of the row in left, then overwrites the whole RECT
    // with client coordinates.
    rect.left = LVIR_LABEL;
    if (!write(&rect, sizeof(rect)) || send(LVM_GETITEMRECT, static_cast<WPARAM>(index), 0) == FALSE ||
        !read(&rect, sizeof(rect)))
        return std::nullopt;
    // A label from 4 to 104 across and 20 to 38 down gives (54, 29), before the shift to screen
    // coordinates.
    POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    ClientToScreen(list_, &centre);
    return centre;
}

}  // namespace uidriver
