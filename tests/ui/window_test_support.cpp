/*
 * Gives window tests their surroundings: an owner window, a bitmap to paint into and read back, a
 * bounded message loop and control of a second process. PaintTarget keeps one 32-bit bitmap
 * selected into one memory DC for its whole life; painting and capture go in through the DC, while
 * at reads the pixel memory directly. savePng works through GDI+, so ensureGdiplus has to be
 * called before it. startProgram fills a ChildProcess, whose id lets waitForWindow find the
 * program's window and whose destructor ends the process if it is still running.
 */
#ifdef _WIN32
#include "tests/ui/window_test_support.h"

#include "tests/support/test_paths.h"
#include "ui/dib_surface_win32.h"
#include "ui/gdiplus_win32.h"

#include <string>
#include <thread>
#include <vector>

namespace windowtest {

OwnerWindow::OwnerWindow(HWND owner)
{
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"OxbrinTestOwner";
    // The result is not looked at: for a second owner window the class is already registered, and
    // the first registration serves.
    RegisterClassW(&windowClass);
    hwnd = CreateWindowExW(0, L"OxbrinTestOwner", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 600, 400, owner,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
}

void ensureGdiplus()
{
    // The initialiser of a local static runs on the first call only, so later calls do not start
    // GDI+ again.
    static ULONG_PTR token = [] {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR started = 0;
        Gdiplus::GdiplusStartup(&started, &input, nullptr);
        return started;
    }();
    (void)token;
}

PaintTarget::PaintTarget(int32_t width, int32_t height, bool bottomUp)
    : width_(width), height_(height), bottomUp_(bottomUp)
{
    void* bits = nullptr;
    bitmap_ = createDib32(nullptr, width, height, &bits, bottomUp);
    // The pixels belong to the bitmap, so this pointer is good only until the bitmap is deleted.
    bits_ = static_cast<uint32_t*>(bits);
    dc_ = CreateCompatibleDC(nullptr);
    previous_ = SelectObject(dc_, bitmap_);
}

PaintTarget::~PaintTarget()
{
    // The order matters: a bitmap cannot be deleted while it is selected into a DC, so the earlier
    // object goes back in first.
    SelectObject(dc_, previous_);
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

Rgb PaintTarget::at(int32_t x, int32_t y) const
{
    // GDI may hold drawing calls back in a batch; they have to be finished before the memory is
    // read directly.
    GdiFlush();
    // A bottom-up bitmap stores its last row first: with a height of 10, y = 0 is read from row 9.
    const int32_t row = bottomUp_ ? height_ - 1 - y : y;
    // x and y must lie inside the bitmap. A pixel is laid out as 0x00RRGGBB, so 0x00FF8000 gives
    // red 255, green 128 and blue 0.
    const uint32_t pixel = bits_[static_cast<size_t>(row) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
}

bool PaintTarget::capture(HWND window)
{
    HDC source = GetDC(window);
    if (source == nullptr)
        return false;
    const BOOL copied = BitBlt(dc_, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    ReleaseDC(window, source);
    GdiFlush();
    return copied != FALSE;
}

bool PaintTarget::savePng(const std::filesystem::path& file) const
{
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0)
        return false;
    // The size comes from GDI+ in bytes, not as count times the structure size, because the block
    // also holds the strings the entries point to. It has to live as long as the encoders are
    // used.
    std::vector<uint8_t> buffer(bytes);
    auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, encoders) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i) {
        if (std::wstring(encoders[i].MimeType) != L"image/png")
            continue;
        GdiFlush();
        Gdiplus::Bitmap picture(bitmap_, nullptr);
        return picture.Save(file.wstring().c_str(), &encoders[i].Clsid, nullptr) == Gdiplus::Ok;
    }
    return false;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    // done() is asked before the clock, so a condition that already holds succeeds even with a
    // bound of zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Wakes for a message or after 10 ms, so a condition that changes without any message is
        // still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            // A quit message left in the queue is dropped, so it does not end the wait early.
            if (message.message == WM_QUIT)
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

std::filesystem::path programPath()
{
    return testsupport::binaryDir() / "Oxbrin5150.exe";
}

std::filesystem::path artifactsDir()
{
    const std::filesystem::path folder = testsupport::binaryDir() / "artifacts";
    std::error_code error;
    // The error_code form does not throw; a folder that could not be made shows up when a picture
    // is saved into it.
    std::filesystem::create_directories(folder, error);
    return folder;
}

ChildProcess::~ChildProcess()
{
    if (process != nullptr) {
        // A wait of zero only asks whether the process is still running. One that is gets ended
        // with exit code 99.
        if (WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
            TerminateProcess(process, 99);
        CloseHandle(process);
    }
}

int ChildProcess::wait(std::chrono::milliseconds bound) const
{
    // Running out of time leaves the process alone; only the destructor ends it.
    if (WaitForSingleObject(process, static_cast<DWORD>(bound.count())) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    return static_cast<int>(code);
}

bool startProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments, ChildProcess& child)
{
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const std::wstring& argument : arguments)
        commandLine += L" \"" + argument + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(program.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info))
        return false;
    // The thread handle is not needed and is closed at once. The process handle passes to child,
    // which closes it.
    CloseHandle(info.hThread);
    child.process = info.hProcess;
    child.id = info.dwProcessId;
    return true;
}

HWND waitForWindow(DWORD processId, const wchar_t* className, std::chrono::milliseconds bound)
{
    // Carried through the LPARAM, since a lambda used as a Windows callback cannot capture
    // anything.
    struct Search {
        DWORD processId;
        const wchar_t* className;
        HWND found;
    } search{processId, className, nullptr};
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < deadline) {
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                auto* s = reinterpret_cast<Search*>(context);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t name[64] = {};
                GetClassNameW(window, name, 64);
                // Visibility is part of the match, so a window that exists but is not shown yet is
                // waited for further.
                if (owner == s->processId && wcscmp(name, s->className) == 0 && IsWindowVisible(window)) {
                    s->found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        if (search.found != nullptr)
            return search.found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return nullptr;
}

}  // namespace windowtest
#endif
