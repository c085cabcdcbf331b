// Windows test helpers: GDI+ for in-process painting, a 32-bit DIB to paint into and
// sample, message pumping with a bound, and running the program as another process.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace windowtest {

// Starts GDI+ once for the test process.
void ensureGdiplus();

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

class PaintTarget {
public:
    // A top-down DIB unless bottomUp.
    PaintTarget(int32_t width, int32_t height, bool bottomUp = false);
    ~PaintTarget();
    PaintTarget(const PaintTarget&) = delete;
    PaintTarget& operator=(const PaintTarget&) = delete;

    HDC dc() const { return dc_; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    Rgb at(int32_t x, int32_t y) const;
    // Copies the window's client area as it is on the display (from its top-left corner).
    bool capture(HWND window);
    bool savePng(const std::filesystem::path& file) const;

private:
    int32_t width_;
    int32_t height_;
    bool bottomUp_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// A plain visible top-level window (owned by `owner` when given) standing in for the main
// window in tests of the windows and panels it owns.
class OwnerWindow {
public:
    explicit OwnerWindow(HWND owner = nullptr);
    ~OwnerWindow() { DestroyWindow(hwnd); }
    OwnerWindow(const OwnerWindow&) = delete;
    OwnerWindow& operator=(const OwnerWindow&) = delete;
    HWND hwnd = nullptr;
};

// Dispatches this thread's messages until done() or the bound; true when done.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);

std::filesystem::path programPath();
// <build>/artifacts, made when missing: pictures the tests leave for people to look at.
std::filesystem::path artifactsDir();

struct ChildProcess {
    HANDLE process = nullptr;
    DWORD id = 0;
    ~ChildProcess();
    // The exit code, or -1 when it did not end within the bound.
    int wait(std::chrono::milliseconds bound) const;
};
// Starts program with the arguments (each quoted).
bool startProgram(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                  ChildProcess& child);

// A top-level window of the process with the class name, waited for with a bound.
HWND waitForWindow(DWORD processId, const wchar_t* className, std::chrono::milliseconds bound);

}  // namespace windowtest

#endif
