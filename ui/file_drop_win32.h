// The main window as an OLE drop target for Windows files and folders: while a drag with
// a file-drop list is over the window it reports the zone under the pointer, and a drop
// hands the paths and the zone on. The window decides what the zones and paths mean.
#pragma once

#include "ui/workstation_controls.h"

#include <windows.h>

#include <ole2.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

// At most this many entries per drop; a larger drop hands on an empty list.
constexpr UINT kMaxDroppedPaths = 4096;

// The paths of a file-drop list in order; empty when it holds more than kMaxDroppedPaths.
std::vector<std::wstring> readDroppedPaths(HDROP drop);

class FileDrop final : public IDropTarget {
public:
    // The zone under a client point; called on every move of an accepted drag and on the
    // drop (the window stores it and repaints its overlay).
    using HoverHandler = std::function<DropZone(POINT client)>;
    // The drag left the window or was dropped.
    using LeaveHandler = std::function<void()>;
    // The dropped paths (possibly empty) and the zone they were dropped on.
    using DropHandler = std::function<void(std::vector<std::wstring> paths, DropZone zone)>;

    // A new target with a reference count of 1: register it with RegisterDragDrop, then
    // Release the creator's reference; RevokeDragDrop releases the last one.
    static FileDrop* create(HWND target, HoverHandler hover, LeaveHandler leave, DropHandler drop);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

private:
    FileDrop(HWND target, HoverHandler hover, LeaveHandler leave, DropHandler drop);
    ~FileDrop() = default;
    POINT toClient(POINTL point) const;
    HRESULT hoverAt(POINTL point, DWORD* effect);

    std::atomic<LONG> refCount_{1};
    HWND target_ = nullptr;
    bool accept_ = false;
    HoverHandler hover_;
    LeaveHandler leave_;
    DropHandler drop_;
};
