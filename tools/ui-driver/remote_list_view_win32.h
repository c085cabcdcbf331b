// A list view of another process: its rows' texts, selecting a row and the row's place on
// the screen. List-view messages carry pointers, so their records live in memory borrowed
// from the list's own process.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace uidriver {

class RemoteListView {
public:
    // Throws std::runtime_error when the list's process cannot be opened.
    explicit RemoteListView(HWND list);
    ~RemoteListView();
    RemoteListView(const RemoteListView&) = delete;
    RemoteListView& operator=(const RemoteListView&) = delete;

    int rowCount() const;
    // The texts of one row, one per column.
    std::vector<std::wstring> row(int index, int columns) const;
    // The first row whose first column reads `name`.
    std::optional<int> find(const std::wstring& name) const;
    // Selects and focuses the row (and only it) and scrolls it into view.
    bool select(int index) const;
    // The centre of the row's label on the screen.
    std::optional<POINT> rowCentre(int index) const;

private:
    bool write(const void* data, size_t bytes, size_t offset = 0) const;
    bool read(void* data, size_t bytes, size_t offset = 0) const;
    LRESULT send(UINT message, WPARAM wParam, size_t offset) const;

    HWND list_;
    HANDLE process_ = nullptr;
    char* remote_ = nullptr;  // in the list's process
};

}  // namespace uidriver
