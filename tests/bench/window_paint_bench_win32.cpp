// Paint cost of the main window: the median milliseconds of one complete picture at
// 1440 x 1080 into a 32-bit DIB, as WM_PAINT draws it, with a running 80 x 25 text
// screen, scanlines and green phosphor: the same frame on every paint (the DOS prompt
// between cursor blinks), one changed character cell per paint (a blinking cursor), and
// every line changed per paint (scrolling text).
// Runs under Wine:
//   window_paint_bench.exe BUILD_DIR [PAINTS]
#include "ui/dib_surface_win32.h"
#include "ui/gdiplus_win32.h"
#include "ui/main_window_win32.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

MachineStatus textScreen()
{
    MachineStatus status;
    status.running = true;
    status.frameWidth = 640;
    status.frameHeight = 200;
    status.framePixels.assign(640 * 200, 0);
    // Character-sized blocks of light grey on every other cell of every row.
    for (uint32_t y = 0; y < 200; ++y)
        for (uint32_t x = 0; x < 640; ++x)
            if ((x / 8) % 2 == 0 && (y % 8) < 7 && (x % 8) < 7)
                status.framePixels[y * 640 + x] = 0xAAAAAA;
    return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: window_paint_bench BUILD_DIR [PAINTS]\n");
        return 2;
    }
    const int paints = argc > 2 ? std::max(1, _wtoi(argv[2])) : 300;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartup(&token, &input, nullptr);
    {
        const std::filesystem::path data = std::filesystem::temp_directory_path() / L"oxb-paint-bench";
        MainWindow window(argv[1], data.wstring(), L"");
        window.createFonts();
        constexpr int32_t width = 1440;
        constexpr int32_t height = 1080;
        void* bits = nullptr;
        HBITMAP bitmap = createDib32(nullptr, width, height, &bits);
        HDC memory = CreateCompatibleDC(nullptr);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        MachineStatus frames[3] = {textScreen(), textScreen(), textScreen()};
        for (uint32_t x = 632; x < 640; ++x)
            frames[1].framePixels[198 * 640 + x] = 0xAAAAAA;  // a cursor cell
        std::rotate(frames[2].framePixels.begin(), frames[2].framePixels.begin() + 8, frames[2].framePixels.end());
        window.applyStatus(frames[0]);
        window.paint(memory, width, height);  // builds the cached background once

        const char* names[3] = {"same frame", "cursor cell changes every paint", "every line changes every paint"};
        for (int mode = 0; mode < 3; ++mode) {
            std::vector<double> ms;
            for (int i = 0; i < paints; ++i) {
                if (mode > 0)
                    window.applyStatus(frames[i % 2 == 0 ? 0 : mode]);
                const auto start = std::chrono::steady_clock::now();
                window.paint(memory, width, height);
                GdiFlush();
                ms.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            }
            std::sort(ms.begin(), ms.end());
            std::printf("paint 1440x1080, %s: median %.2f ms, p10 %.2f ms, p90 %.2f ms over %d paints\n", names[mode],
                        ms[ms.size() / 2], ms[ms.size() / 10], ms[ms.size() * 9 / 10], paints);
        }
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
