/*
 * Receives OLE drags and passes them to three window callbacks. Entering decides whether the data
 * offers a file list and remembers it for the moves that follow; each accepted move reports the
 * pointer's client position. A drop asks for the zone once more, ends the hover, copies the paths
 * out and hands them on. Exceptions from the callbacks become E_UNEXPECTED.
 */
#include "ui/file_drop_win32.h"

namespace {

FORMATETC fileDropFormat()
{
    return {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

}  // namespace

std::vector<std::wstring> readDroppedPaths(HDROP drop)
{
    std::vector<std::wstring> paths;
    // The index 0xFFFFFFFF asks for the number of entries instead of a path.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    if (count > kMaxDroppedPaths)
        return paths;
    for (UINT i = 0; i < count; ++i) {
        // The length leaves out the terminator, so a path of 4 characters needs a buffer of 5.
        const UINT length = DragQueryFileW(drop, i, nullptr, 0);
        std::wstring buffer(static_cast<size_t>(length) + 1, L'\0');
        DragQueryFileW(drop, i, buffer.data(), length + 1);
        paths.emplace_back(buffer.c_str());
    }
    return paths;
}

FileDrop* FileDrop::create(HWND target, HoverHandler hover, LeaveHandler leave, DropHandler drop)
{
    return new FileDrop(target, std::move(hover), std::move(leave), std::move(drop));
}

FileDrop::FileDrop(HWND target, HoverHandler hover, LeaveHandler leave, DropHandler drop)
    : target_(target), hover_(std::move(hover)), leave_(std::move(leave)), drop_(std::move(drop))
{
}

HRESULT FileDrop::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDropTarget))
        return E_NOINTERFACE;
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
}

ULONG FileDrop::AddRef()
{
    return static_cast<ULONG>(++refCount_);
}

ULONG FileDrop::Release()
{
    // The count is kept in a local because refCount_ no longer exists after the delete.
    const LONG count = --refCount_;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

POINT FileDrop::toClient(POINTL point) const
{
    POINT client{point.x, point.y};
    ScreenToClient(target_, &client);
    return client;
}

// No exception may cross into the drag loop of OLE.
HRESULT FileDrop::hoverAt(POINTL point, DWORD* effect)
{
    // A refused drag never reaches the hover callback, and the effect stays at the NONE its caller
    // has set.
    if (!accept_)
        return S_OK;
    try {
        hover_(toClient(point));
    } catch (...) {
        return E_UNEXPECTED;
    }
    *effect = DROPEFFECT_COPY;
    return S_OK;
}

HRESULT FileDrop::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    FORMATETC format = fileDropFormat();
    // Stored because DragOver receives no data object to ask again.
    accept_ = data != nullptr && data->QueryGetData(&format) == S_OK;
    return hoverAt(point, effect);
}

HRESULT FileDrop::DragOver(DWORD, POINTL point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    return hoverAt(point, effect);
}

HRESULT FileDrop::DragLeave()
{
    try {
        leave_();
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}

HRESULT FileDrop::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect)
{
    if (effect == nullptr)
        return E_INVALIDARG;
    *effect = DROPEFFECT_NONE;
    try {
        const DropZone zone = hover_(toClient(point));
        // OLE does not call DragLeave after a drop, so the hover is ended here, before the drop
        // callback runs.
        leave_();
        FORMATETC format = fileDropFormat();
        STGMEDIUM medium{};
        if (data == nullptr || data->GetData(&format, &medium) != S_OK)
            return S_OK;
        std::vector<std::wstring> paths;
        try {
            if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal != nullptr)
                paths = readDroppedPaths(static_cast<HDROP>(medium.hGlobal));
        } catch (...) {
            // The medium belongs to this method after GetData, so it is released on the failing
            // path as well.
            ReleaseStgMedium(&medium);
            throw;
        }
        // The paths are copies by now, so the medium can go before the callback runs.
        ReleaseStgMedium(&medium);
        *effect = DROPEFFECT_COPY;
        drop_(std::move(paths), zone);
    } catch (...) {
        return E_UNEXPECTED;
    }
    return S_OK;
}
