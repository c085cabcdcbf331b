// Offered paths and the Mount Drive dialog.
#include "ui/media_manager_view_win32.h"

#include "diskfs/media_classification.h"
#include "ui/choice_panel_win32.h"
#include "ui/media_path_route.h"

#include <filesystem>
#include <utility>

// Sends offered paths to a message, the mount dialog, a ZIP preview or the import, as
// routeMediaPaths() decides. Branches that move `paths` or its first element return at once, so
// nothing reads them afterwards.
void MediaManagerWindowsView::acceptPaths(std::vector<std::wstring> paths, int32_t target)
{
    // While an operation runs, the offer is dropped without a message.
    if (paths.empty() || manager_->busy())
        return;
    try {
        MediaClassification classified;
        // Only a single path is classified; several are routed with the default kind, so their
        // number and the target must decide.
        if (paths.size() == 1)
            classified = classifyMediaFile(std::filesystem::path(paths.front()));
        switch (routeMediaPaths(paths.size(), target, classified.kind)) {
        case PathRoute::Nothing:
            return;
        case PathRoute::OneFloppyAtATime:
            showMessage(pathroutetext::kOneFloppyAtATime);
            return;
        case PathRoute::NotAFloppy:
            showMessage(pathroutetext::kNotAFloppy);
            return;
        case PathRoute::MountFloppyOnBay:
            showMountDialog(target, std::move(paths.front()));
            return;
        case PathRoute::Describe:
            showMessage(classified.description);
            return;
        case PathRoute::PreviewZip: {
            MediaRequest request;
            request.kind = MediaRequestKind::PreviewZip;
            request.paths = std::move(paths);
            manager_->startOperation(std::move(request));
            return;
        }
        case PathRoute::AskHardDisk:
        case PathRoute::AskFloppy:
            return;
        case PathRoute::Import:
            runImportFlow(std::move(paths), false);
            return;
        }
    } catch (const std::exception& error) {
        // Reports exceptions from the classification as well as from the steps started in the
        // switch.
        showMessage(errorText(error));
    }
}

void MediaManagerWindowsView::showMountDialog(int32_t, std::optional<std::wstring>) {}
