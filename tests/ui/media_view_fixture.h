// A media manager and its Windows view over a test owner window: the session is the test
// (every request is recorded and answered by hand), the pickers are scripted.
#pragma once
#ifdef _WIN32

#include "tests/ui/window_test_support.h"
#include "ui/media/media_manager_view_win32.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace windowtest {

class MediaViewFixture : public ::testing::Test {
protected:
    MediaViewFixture()
        : view(owner.hwnd, L"", MediaViewHooks{{}, {}, scriptedPickers(), countedClassifier(), recordedPathType()}),
          manager(
              view,
              [this](MediaRequest request) {
                  if (std::optional<MediaResult> result = respondAtOnce ? respondAtOnce(request) : std::nullopt) {
                      answeredAtOnce.push_back(request);
                      std::promise<MediaResult> ready;
                      ready.set_value(std::move(*result));
                      return ready.get_future();
                  }
                  requests.push_back(request);
                  promises.emplace_back();
                  return promises.back().get_future();
              },
              [this] { return notifyConflict && notifyConflict(); }, false)
    {
        view.attach(&manager);
        status.drives[0] = {u'A', DriveKind::Floppy, L"C:\\disks\\a.img", L"GAMES", L"360 KB floppy", true, true};
        status.drives[2] = {u'C', DriveKind::HardDisk, L"C:\\data\\HardDisk.img", L"HardDisk", L"FAT16", true};
        status.running = true;
    }

    // Answers the outstanding request and lets the manager take the result.
    void answer(MediaResult result)
    {
        promises.back().set_value(std::move(result));
        manager.onTick(status);
    }

    MediaPickers scriptedPickers()
    {
        MediaPickers pickers;
        pickers.openFiles = [this](HWND, const std::wstring& title, const std::wstring& filter, bool multiSelect) {
            pickerCalls.push_back(title + (multiSelect ? L" (several)" : L""));
            pickerFilters.push_back(filter);
            if (pickerHook)
                pickerHook();
            return openFilesAnswer;
        };
        pickers.folder = [this](HWND, const std::wstring& title) {
            pickerCalls.push_back(title);
            if (pickerHook)
                pickerHook();
            return folderAnswer;
        };
        pickers.saveImage = [this](HWND, const std::wstring& title, const std::wstring& defaultName) {
            pickerCalls.push_back(title + L" [" + defaultName + L"]");
            if (pickerHook)
                pickerHook();
            return saveAnswer;
        };
        return pickers;
    }

    // Counts every classification and hands it to `classifier` (a worker thread may call it).
    MediaClassifier countedClassifier()
    {
        return [this](const std::filesystem::path& path) {
            ++classifications;
            return classifier(path);
        };
    }

    // Records the thread of every remembered-path check and hands it to `pathType`.
    PathTypeCheck recordedPathType()
    {
        return [this](const std::filesystem::path& path) {
            pathCheckThreads.push_back(GetCurrentThreadId());
            return pathType(path);
        };
    }

    OwnerWindow owner;
    // What the scripted pickers answer, and the titles they were opened with.
    std::vector<std::wstring> openFilesAnswer;
    std::optional<std::wstring> folderAnswer;
    std::optional<std::wstring> saveAnswer;
    std::vector<std::wstring> pickerCalls;
    std::vector<std::wstring> pickerFilters;
    // Runs inside every picker while it is open.
    std::function<void()> pickerHook;
    std::atomic<int> classifications{0};
    MediaClassifier classifier = [](const std::filesystem::path& path) { return classifyMediaFile(path); };
    PathTypeCheck pathType = [](const std::filesystem::path& path) { return hostStatus(path).type(); };
    std::vector<DWORD> pathCheckThreads;  // read once the check has ended
    // Tells the user-interface side that a conflict question waits (machine thread); set it
    // before any import runs. None: every question is answered Cancel.
    std::function<bool()> notifyConflict;
    // Answers a request at once (a check that a dialog waits for) instead of leaving it in
    // `requests`; none, or no result: the request waits for the test.
    std::function<std::optional<MediaResult>(const MediaRequest&)> respondAtOnce;
    std::vector<MediaRequest> answeredAtOnce;
    std::vector<MediaRequest> requests;
    std::deque<std::promise<MediaResult>> promises;
    MachineStatus status;
    MediaManagerWindowsView view;
    MediaManager manager;
};

}  // namespace windowtest

#endif
