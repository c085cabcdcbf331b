#include "ui/media/background_wait_win32.h"

#include "ui/panels/owner_chain_win32.h"

#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>

namespace {

// Shared by the waiting thread and the worker; whichever lets go last frees it.
struct Job {
    explicit Job(std::function<void()> work) : work(std::move(work)), done(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~Job()
    {
        if (done != nullptr)
            CloseHandle(done);
    }
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    std::function<void()> work;
    HANDLE done;
};

// False when WM_QUIT arrived; its exit code is left in exitCode.
bool dispatchUntilSignalled(HANDLE done, int& exitCode)
{
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0) {
        MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                exitCode = static_cast<int>(message.wParam);
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

}  // namespace

bool runWhileDispatching(HWND owner, std::function<void()> work)
{
    auto job = std::make_shared<Job>(std::move(work));
    if (job->done == nullptr)
        throw std::runtime_error("Windows could not start the background check.");
    // The owners are disabled before the work starts, so the work sees them disabled.
    HWND previousFocus = GetFocus();
    DisabledOwnerChain disabled(owner);
    std::thread([job] {
        try {
            job->work();
        } catch (...) {
        }
        SetEvent(job->done);
    }).detach();

    int exitCode = 0;
    const bool finished = dispatchUntilSignalled(job->done, exitCode);
    disabled.restore();
    if (previousFocus != nullptr && IsWindow(previousFocus) && IsWindowEnabled(previousFocus))
        SetFocus(previousFocus);
    if (!finished)
        PostQuitMessage(exitCode);
    return finished;
}
