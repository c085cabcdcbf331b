// Opening C: folders in the Drives and Media window, request to painted list (plain
// timing, no pass/fail): a media store on a copy of a C: image answers the manager's
// ListFolder requests at once, the manager fills the window's list, and the window is
// painted. Walks the root, every folder of the root and every folder below those, then
// back up, ROUNDS times.
//   media_window_listing_bench WORK IMAGE ROUNDS
#include "host/host_fs.h"
#include "media/media_store.h"
#include "tools/media-run/file_backend.h"
#include "ui/gdiplus_win32.h"
#include "ui/media/media_manager.h"
#include "ui/media/media_window_win32.h"

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The manager's view: the real window's list, nothing else.
class ListOnlyView final : public MediaManagerView {
public:
    // Null until run() has built the window: the manager needs a view first, and the window needs
    // the manager. fillList does nothing until then.
    MediaWindow* window = nullptr;
    void showMessage(const std::wstring&) override {}
    void showFirstRunHint() override {}
    void setHint(const std::wstring&) override {}
    void refresh() override {}
    void fillList() override
    {
        if (window)
            window->fillList();
    }
    bool windowOpen() const override { return true; }
    void finishClose() override {}
    bool askCloseWithoutSaving(const std::wstring&) override { return false; }
    void closeWithoutSaving() override {}
    void releaseInput() override {}
    void afterRestart() override {}
    ConflictAnswer askConflict(const std::wstring&) override { return {}; }
    void previewZip(const std::wstring&, const std::vector<std::wstring>&) override {}
};

// Rounds to the nearest rank: for 10 values, 0.9 gives 8.1 + 0.5, so index 8, and 1.0 gives the
// last value. The list must not be empty, since size() - 1 would wrap.
double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5)];
}

int run(const fs::path& work, const fs::path& image, int rounds)
{
    fs::path data = work / "data";
    // Clears what an earlier run left in WORK/data; copy_file would otherwise fail on the existing
    // HardDisk.img. The bench works on the copy, so IMAGE itself is only read.
    fs::remove_all(data);
    fs::create_directories(data);
    fs::copy_file(image, data / "HardDisk.img");
    MachineStatus status;
    FileBackend backend;
    MediaStoreServices services;
    services.backend = &backend;
    services.startupPasses = [](DiskImageView, const fs::path&, const fs::path&) { return std::optional<DiskImage>(); };
    MediaStore store(L"", hostWideText(data), &status, services);

    ListOnlyView view;
    std::vector<double> requestTimes;
    // Handles the request on the calling thread and returns a future that is already filled, so
    // the onTick call that follows in open need not wait. The time spent in the store is kept
    // apart from the whole opening.
    MediaSubmit submit = [&](MediaRequest request) {
        Clock::time_point start = Clock::now();
        std::promise<MediaResult> answer;
        answer.set_value(store.handleRequest(request));
        requestTimes.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        return answer.get_future();
    };
    MediaManager manager(
        view, submit, [] { return true; }, false);
    MediaWindow window(nullptr, manager, [](int32_t) {});
    view.window = &window;
    window.show();
    status.running = true;

    std::vector<double> times;
    // Times one opening: the action sends the request, onTick lets the manager take the result,
    // and the redraw paints the list. This order is what makes the figure run from request to
    // painted list.
    auto open = [&](const std::function<void()>& action) {
        Clock::time_point start = Clock::now();
        action();
        manager.onTick(status);
        // RDW_UPDATENOW paints before the call returns instead of waiting for the message loop,
        // and RDW_ALLCHILDREN includes the list control. No invalidate flag is given, so only
        // areas already marked as changed are painted.
        RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        // Nothing else pumps messages here, so the queue is emptied after each opening, once its
        // time has been taken.
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    };
    // The first opening is reported on its own. Both lists are then cleared so that its cost stays
    // out of the later figures.
    open([&] { manager.refreshFolder(); });
    double first = times.front();
    times.clear();
    requestTimes.clear();
    size_t largest = 0;
    for (int round = 0; round < rounds; ++round) {
        // The names are copied first because entries() follows the folder the manager is in, which
        // changes with the first opening below.
        std::vector<std::string> top;
        for (const DosDirEntry& entry : manager.entries())
            if (entry.isFolder)
                top.push_back(entry.name);
        for (const std::string& name : top) {
            open([&] { manager.openFolder(name); });
            largest = std::max(largest, manager.entries().size());
            std::vector<std::string> inner;
            // FAT subfolders hold the entries "." and "..", which would lead back to the same
            // folder or its parent. The root has neither, so the loop over it needs no such test.
            for (const DosDirEntry& entry : manager.entries())
                if (entry.isFolder && entry.name != "." && entry.name != "..")
                    inner.push_back(entry.name);
            // openFolder takes a name within the current folder, so each opening is paired with a
            // return to the parent. Ten folders with ten subfolders each make 10 * (2 + 20) = 220
            // openings a round.
            for (const std::string& innerName : inner) {
                open([&] { manager.openFolder(innerName); });
                open([&] { manager.openParentFolder(); });
            }
            open([&] { manager.openParentFolder(); });
        }
    }
    std::printf("Drives and Media window, request to painted list: %zu openings (largest %zu rows)\n", times.size(),
                largest);
    std::printf("  first %.2f ms; later: median %.3f ms, p90 %.3f ms, max %.3f ms\n", first, percentile(times, 0.5),
                percentile(times, 0.9), percentile(times, 1.0));
    std::printf("  of which the request to its result: median %.3f ms, p90 %.3f ms\n", percentile(requestTimes, 0.5),
                percentile(requestTimes, 0.9));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4) {
        std::fputs("usage: media_window_listing_bench WORK IMAGE ROUNDS\n", stderr);
        return 2;
    }
    // The structure starts with its own size, which the system checks. The list view class must be
    // registered before the window creates its list.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR gdiplus = 0;
    // GDI+ must run before the window exists and may stop only after run() has returned and
    // destroyed it.
    if (Gdiplus::GdiplusStartup(&gdiplus, &input, nullptr) != Gdiplus::Ok)
        return 1;
    // Stays 1 when run() throws; catching the exception here still lets GDI+ shut down.
    int code = 1;
    try {
        code = run(fs::path(argv[1]), fs::path(argv[2]), _wtoi(argv[3]));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "media_window_listing_bench: %s\n", error.what());
    }
    Gdiplus::GdiplusShutdown(gdiplus);
    return code;
}
