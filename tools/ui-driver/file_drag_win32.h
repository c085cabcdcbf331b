// A real OLE drag and drop of Windows files from this process onto a point of the screen:
// the pointer is put there, DoDragDrop carries a file-drop list to whatever drop target
// is under it (in any process) and lets go after the target has seen it for a moment.
#pragma once

#include <ole2.h>
#include <windows.h>

#include <string>
#include <vector>

namespace uidriver {

struct DragOutcome {
    HRESULT result = E_FAIL;         // DRAGDROP_S_DROP when the files were dropped
    DWORD effect = DROPEFFECT_NONE;  // what the target did with them
};

// OLE must be initialised on the calling thread.
DragOutcome dragFilesTo(POINT screenPoint, const std::vector<std::wstring>& paths);

}  // namespace uidriver
