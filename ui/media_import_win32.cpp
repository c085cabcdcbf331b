// The import flow into C: and the ZIP preview that leads to it.
#include "ui/media_manager_view_win32.h"

#include "ui/choice_panel_win32.h"

void MediaManagerWindowsView::runImportFlow(std::vector<std::wstring>, bool) {}

void MediaManagerWindowsView::previewZip(const std::wstring& listing, const std::vector<std::wstring>&)
{
    showChoicePanel(dialogOwner(), kZipPreviewTitle, listing, {});
}
