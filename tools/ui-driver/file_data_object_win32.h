// A data object as a drag source offers it, for driving drop targets in-process.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <ole2.h>
#include <shlobj.h>

#include <cstring>
#include <string>
#include <vector>

namespace windowtest {

// A minimal data object offering one HGLOBAL in one clipboard format; GetData hands out
// copies that the receiver frees.
class TestDataObject final : public IDataObject {
public:
    TestDataObject(CLIPFORMAT format, std::vector<char> bytes) : format_(format), bytes_(std::move(bytes)) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
            *object = static_cast<IDataObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The count only supplies COM's return values. Reaching zero deletes nothing, so the object
    // must outlive the pointers handed to receivers.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the test's stack

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        // Every call makes a fresh block, so a receiver that changes or frees its copy leaves
        // bytes_ as it was for the next one.
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, bytes_.size());
        if (copy == nullptr)
            return E_OUTOFMEMORY;
        std::memcpy(GlobalLock(copy), bytes_.data(), bytes_.size());
        GlobalUnlock(copy);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // A null pUnkForRelease makes ReleaseStgMedium free the block itself, which passes
        // ownership to the receiver.
        medium->pUnkForRelease = nullptr;
        ++handedOut;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override
    {
        // tymed is a bit mask: a request for TYMED_HGLOBAL | TYMED_ISTREAM is accepted too, and is
        // answered with an HGLOBAL.
        return format->cfFormat == format_ && (format->tymed & TYMED_HGLOBAL) && format->dwAspect == DVASPECT_CONTENT
                   ? S_OK
                   : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override
    {
        // COM wants ptd cleared even when the call fails.
        out->ptd = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override
    {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

    // Successful GetData calls only; a refused format or a failed allocation leaves it unchanged.
    int handedOut = 0;

private:
    CLIPFORMAT format_;
    std::vector<char> bytes_;
    // Starts at one for the creator's own reference.
    ULONG refs_ = 1;
};

// A DROPFILES block: the header, then the wide paths, each ending in a zero, and one more zero.
inline std::vector<char> dropFiles(const std::vector<std::wstring>& paths)
{
    // Appending a wstring does not bring its terminator along, so each zero is added by hand. C:\a
    // and C:\b give 5 + 5 + 1 = 11 characters, or 22 bytes after the header.
    std::wstring list;
    for (const std::wstring& path : paths)
        list += path + L'\0';
    list += L'\0';
    std::vector<char> bytes(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
    DROPFILES header{};
    // Byte offset from the start of the block to the first path, which is why the list is copied
    // right behind the header.
    header.pFiles = sizeof(DROPFILES);
    header.fWide = TRUE;
    std::memcpy(bytes.data(), &header, sizeof(header));
    std::memcpy(bytes.data() + sizeof(header), list.data(), list.size() * sizeof(wchar_t));
    return bytes;
}

}  // namespace windowtest

#endif
