// The media manager's windows: its messages and questions as themed panels owned by the
// Drives and Media window when it shows, else by the main window; the first-run hint.
#pragma once

#include "ui/media_manager.h"
#include "ui/media_window_win32.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

inline constexpr wchar_t kMediaMessageTitle[] = L"Oxbrin Media";
inline constexpr wchar_t kFirstRunHintTitle[] = L"Put software into Oxbrin";
inline constexpr wchar_t kConflictTitle[] = L"An item already exists on C:";
inline constexpr wchar_t kZipPreviewTitle[] = L"ZIP contents preview";

struct MediaViewHooks {
    std::function<void()> releaseInput;
    std::function<void()> afterRestart;
    // The window's commands that the view does not carry out itself.
    std::function<void(int32_t id)> command;
};

class MediaManagerWindowsView : public MediaManagerView {
public:
    MediaManagerWindowsView(HWND ownerWindow, std::wstring dataFolder, MediaViewHooks hooks);

    void showMessage(const std::wstring& text) override;
    void showFirstRunHint() override;
    void setHint(const std::wstring& text) override;
    void refresh() override;
    void fillList() override;
    bool windowOpen() const override { return window_ != nullptr; }
    void finishClose() override;
    void releaseInput() override;
    void afterRestart() override;
    ConflictAnswer askConflict(const std::wstring& name) override;
    void previewZip(const std::wstring& listing, const std::vector<std::wstring>& archive) override;

    // The manager this view shows; set once, right after the manager is made.
    void attach(MediaManager* manager) { manager_ = manager; }
    // Shows the Drives and Media window on a drive (0 A: to 3 D:), made on first use.
    void open(int32_t drive);
    // A drive button or the list's commands; others go to the command hook.
    void onCommand(int32_t id);
    // The Drives and Media window when it shows, else the main window.
    HWND dialogOwner() const;
    MediaWindow* window() const { return window_.get(); }
    const std::wstring& hint() const { return hint_; }

private:
    HWND ownerWindow_;
    std::wstring dataFolder_;
    MediaViewHooks hooks_;
    std::wstring hint_;
    MediaManager* manager_ = nullptr;
    std::unique_ptr<MediaWindow> window_;
};

// [Media] HintSeen of "display.ini" in the data folder is 0 or missing.
bool mediaHintPending(const std::wstring& dataFolder);
// Tells the window that a conflict question waits; false when it is gone. Safe on any thread.
std::function<bool()> conflictQuestionNotifier(HWND window);
