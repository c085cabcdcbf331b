// MainWindow as the target of files dragged from Windows: the zone under the pointer
// drives the drop overlay, and a drop is handed on once the drag loop has returned.
#include "ui/main_window_win32.h"

#include "ui/file_drop_win32.h"
#include "ui/media/media_path_route.h"

void MainWindow::registerDropTarget()
{
    FileDrop* target = FileDrop::create(
        window_, [this](POINT client) { return dropZoneAt(client); }, [this] { onDropLeave(); },
        [this](std::vector<std::wstring> paths, DropZone zone) { onFilesDropped(std::move(paths), zone); });
    // OLE keeps its own reference; without registration this release frees the target.
    RegisterDragDrop(window_, target);
    target->Release();
}

DropZone MainWindow::dropZoneAt(POINT client)
{
    viewportRect();  // the layout of the current client size
    // Under a running panel the window is disabled and takes no drops.
    dropZone_ = IsWindowEnabled(window_) ? ::dropZoneAt(renderer_.layout(), client.x, client.y) : DropZone::None;
    InvalidateRect(window_, nullptr, FALSE);
    return dropZone_;
}

void MainWindow::onDropLeave()
{
    dropZone_ = DropZone::None;
    InvalidateRect(window_, nullptr, FALSE);
}

void MainWindow::onFilesDropped(std::vector<std::wstring> paths, DropZone zone)
{
    if (!IsWindowEnabled(window_))
        return;
    droppedPaths_ = std::move(paths);
    droppedZone_ = zone;
    PostMessageW(window_, static_cast<UINT>(AppMessage::FilesDropped), 0, 0);
}

void MainWindow::acceptPaths(std::vector<std::wstring> paths, DropZone zone)
{
    // The screen is no particular drive: the media manager decides by what the files are.
    if (mediaView_)
        mediaView_->acceptDrop(std::move(paths), zone == DropZone::Screen ? kTargetNone : static_cast<int32_t>(zone));
}
