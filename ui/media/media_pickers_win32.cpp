/*
 * Shows the common open and save dialogs and the shell's folder dialog, and turns their results
 * into paths. Each picker first passes its title to refusePanel and returns an empty result if
 * that says yes, so a refusal looks like a cancel to the caller. pickersOverDisabledOwners wraps a
 * set of pickers so that their calls go through runOverDisabledOwners.
 */
#include "ui/media/media_pickers_win32.h"

#include "ui/panels/owner_chain_win32.h"
#include "ui/panels/unattended_panels.h"

#include <cderr.h>
#include <commdlg.h>
#include <shobjidl.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace {

// The dialog's buffer holds the folder, then each name, each ended by a NUL, then one more
// NUL; a single file comes back as one whole path.
std::vector<std::wstring> splitOpenFilesBuffer(const std::vector<wchar_t>& buffer)
{
    std::vector<std::wstring> parts;
    size_t at = 0;
    while (at < buffer.size() && buffer[at] != L'\0') {
        // Reads up to the next NUL, so the text in the buffer must be terminated; the step of size
        // + 1 then skips the name and its NUL.
        std::wstring part(&buffer[at]);
        at += part.size() + 1;
        parts.push_back(std::move(part));
    }
    // A single part is already a whole path, and no part means an empty buffer.
    if (parts.size() <= 1)
        return parts;
    std::wstring folder = parts.front();
    if (!folder.empty() && folder.back() != L'\\')
        folder.push_back(L'\\');
    std::vector<std::wstring> paths;
    for (size_t index = 1; index < parts.size(); ++index)
        paths.push_back(folder + parts[index]);
    return paths;
}

// Keeps COM initialised for the object's lifetime. Every successful CoInitializeEx, S_FALSE
// included, needs its own CoUninitialize; a failed one must not be balanced.
struct ComApartment {
    ComApartment() : result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ~ComApartment()
    {
        if (SUCCEEDED(result))
            CoUninitialize();
    }
    HRESULT result;
};

}  // namespace

std::wstring allFilesFilter()
{
    static constexpr wchar_t kFilter[] = L"All files (*.*)\0*.*\0";
    // The length is given because the text contains NULs. std::size also counts the literal's own
    // terminator, which supplies the extra NUL that ends the list.
    return std::wstring(kFilter, std::size(kFilter));
}

std::vector<std::wstring> chooseOpenFiles(HWND owner, const std::wstring& title, const std::wstring& filter,
                                          bool multiSelect)
{
    if (refusePanel(title))
        return {};
    std::vector<wchar_t> buffer(kOpenFilesBufferChars, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = title.c_str();
    // With multiple selection, OFN_EXPLORER is what makes the dialog separate the names by NULs,
    // the form splitOpenFilesBuffer expects.
    dialog.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
    if (multiSelect)
        dialog.Flags |= OFN_ALLOWMULTISELECT;
    // FALSE means a cancel or a failure. The too-small buffer is the one failure reported by a
    // throw; others return the same empty list as a cancel.
    if (GetOpenFileNameW(&dialog) == FALSE) {
        if (CommDlgExtendedError() == FNERR_BUFFERTOOSMALL)
            throw std::runtime_error(kTooManyFilesPicked);
        return {};
    }
    return splitOpenFilesBuffer(buffer);
}

std::optional<std::wstring> chooseFolder(HWND owner, const std::wstring& title)
{
    if (refusePanel(title))
        return std::nullopt;
    ComApartment com;
    IFileOpenDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
        return std::nullopt;
    std::optional<std::wstring> chosen;
    FILEOPENDIALOGOPTIONS options = 0;
    // Reads the options first so that the dialog's defaults survive the added flags.
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(title.c_str());
    if (SUCCEEDED(dialog->Show(owner))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
            PWSTR path = nullptr;
            if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
                // The shell allocated this string, so it is copied before CoTaskMemFree releases
                // it.
                chosen = std::wstring(path);
                CoTaskMemFree(path);
            }
            item->Release();
        }
    }
    // Released by hand before com goes out of scope, since the dialog must not outlive its
    // apartment.
    dialog->Release();
    return chosen;
}

std::optional<std::wstring> chooseSaveImage(HWND owner, const std::wstring& title, const std::wstring& defaultName)
{
    if (refusePanel(title))
        return std::nullopt;
    std::vector<wchar_t> buffer(kSaveImageBufferChars, L'\0');
    // One character stays free so that the zeroed buffer still ends in a NUL: a name of 40000
    // characters is cut to 32767.
    defaultName.copy(buffer.data(), std::min(defaultName.size(), buffer.size() - 1));
    static constexpr wchar_t kFilter[] = L"Disk images (*.img)\0*.img\0All files\0*.*\0";
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = kFilter;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrTitle = title.c_str();
    dialog.lpstrDefExt = L"img";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (GetSaveFileNameW(&dialog) == FALSE)
        return std::nullopt;
    return std::wstring(buffer.data());
}

MediaPickers pickersOverDisabledOwners(MediaPickers pickers)
{
    MediaPickers wrapped;
    wrapped.openFiles = [open = std::move(pickers.openFiles)](HWND owner, const std::wstring& title,
                                                              const std::wstring& filter, bool multiSelect) {
        std::vector<std::wstring> chosen;
        // The result comes back through a captured reference, so this relies on the callable
        // having run by the time the call returns.
        runOverDisabledOwners(owner, [&] { chosen = open(owner, title, filter, multiSelect); });
        return chosen;
    };
    wrapped.folder = [folder = std::move(pickers.folder)](HWND owner, const std::wstring& title) {
        std::optional<std::wstring> chosen;
        runOverDisabledOwners(owner, [&] { chosen = folder(owner, title); });
        return chosen;
    };
    wrapped.saveImage = [save = std::move(pickers.saveImage)](HWND owner, const std::wstring& title,
                                                              const std::wstring& defaultName) {
        std::optional<std::wstring> chosen;
        runOverDisabledOwners(owner, [&] { chosen = save(owner, title, defaultName); });
        return chosen;
    };
    return wrapped;
}
