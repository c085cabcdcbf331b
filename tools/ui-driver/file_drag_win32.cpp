#include "tools/ui-driver/file_drag_win32.h"

#include "tools/ui-driver/file_data_object_win32.h"

#include <ole2.h>

namespace uidriver {

namespace {

// DoDragDrop asks every 50 ms; the target gets DragEnter and a few DragOver before the drop.
constexpr int kQueriesBeforeDrop = 6;

class TimedDropSource final : public IDropSource {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropSource)) {
            *object = static_cast<IDropSource*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override { return --refs_; }  // lives on the caller's stack

    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escapePressed, DWORD) override
    {
        if (escapePressed)
            return DRAGDROP_S_CANCEL;
        return ++queries_ < kQueriesBeforeDrop ? S_OK : DRAGDROP_S_DROP;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }

private:
    ULONG refs_ = 1;
    int queries_ = 0;
};

}  // namespace

DragOutcome dragFilesTo(POINT screenPoint, const std::vector<std::wstring>& paths)
{
    SetCursorPos(screenPoint.x, screenPoint.y);
    windowtest::TestDataObject data(CF_HDROP, windowtest::dropFiles(paths));
    TimedDropSource source;
    DragOutcome outcome;
    outcome.result = DoDragDrop(&data, &source, DROPEFFECT_COPY, &outcome.effect);
    // The target's process may still hold the data object: cut it off before it goes.
    CoDisconnectObject(&data, 0);
    return outcome;
}

}  // namespace uidriver
