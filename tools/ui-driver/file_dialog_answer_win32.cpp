/*
 * Fills in an open dialog purely by window messages: it finds the name edit, sets its text, sends
 * the IDOK command and polls until the dialog is hidden or destroyed. One path is typed whole in a
 * single round. Several paths take two rounds through the same edit, the folder first and the
 * names after it. The first step that fails ends the attempt with a message in the caller's error
 * string.
 */
#include "tools/ui-driver/file_dialog_answer_win32.h"

#include "tools/ui-driver/program_windows_win32.h"

#include <cwchar>

namespace uidriver {

namespace {

// The explorer-style dialog's file name box (cmb13), an edit or a combo box with one.
constexpr int32_t kFileNameBox = 0x47C;
constexpr UINT kMessageTimeoutMs = 10000;
constexpr double kDialogCloseSeconds = 15;

// FindWindowExW looks at direct children only, so an edit nested deeper in the box is left to the
// last loop, which takes the first usable edit among all descendants.
HWND fileNameEdit(HWND dialog)
{
    HWND box = controlById(dialog, kFileNameBox);
    if (box != nullptr && _wcsicmp(className(box).c_str(), L"Edit") == 0)
        return box;
    if (box != nullptr) {
        if (HWND edit = FindWindowExW(box, nullptr, L"Edit", nullptr))
            return edit;
    }
    for (const ControlInfo& control : controlsOf(dialog)) {
        if (control.visible && control.enabled && _wcsicmp(control.className.c_str(), L"Edit") == 0)
            return control.hwnd;
    }
    return nullptr;
}

// Open, as the button does; returns once the dialog has handled it.
bool pressOpen(HWND dialog)
{
    // The dialog's answer is not looked at; only a timeout or a failed send counts as failure.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                               reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)), SMTO_NORMAL, kMessageTimeoutMs,
                               &result) != 0;
}

std::wstring folderOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring nameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

// paths must not be empty, because front() is called without a check. error is written only on
// failure.
bool answerOpenDialog(HWND dialog, const std::vector<std::wstring>& paths, std::wstring& error)
{
    HWND edit = fileNameEdit(dialog);
    if (edit == nullptr) {
        error = L"the dialog has no file name box";
        return false;
    }
    std::wstring typed = paths.front();
    if (paths.size() > 1) {
        const std::wstring folder = folderOf(paths.front());
        typed.clear();
        for (const std::wstring& path : paths) {
            // The comparison is exact, so a difference in case or slash direction counts as
            // another folder. It runs before anything is typed, leaving the dialog untouched on a
            // mismatch.
            if (folderOf(path) != folder) {
                error = L"the files are not in one folder";
                return false;
            }
            // C:\img\a.img and C:\img\b.img become "a.img" "b.img" with a trailing space.
            typed += L"\"" + nameOf(path) + L"\" ";
        }
        if (!setControlText(edit, folder) || !pressOpen(dialog)) {
            error = L"the dialog did not open the folder " + folder;
            return false;
        }
    }
    if (!setControlText(edit, typed) || !pressOpen(dialog)) {
        error = L"the dialog did not take " + typed;
        return false;
    }
    if (!waitUntil(kDialogCloseSeconds, [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) {
        error = L"the dialog stayed open after " + typed;
        return false;
    }
    return true;
}

}  // namespace uidriver
