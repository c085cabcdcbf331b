#include "ui/dib_surface_win32.h"

std::optional<PixelSurface> dibSurface(HDC dc)
{
    DIBSECTION dib{};
    HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
    if (bitmap == nullptr || GetObjectW(bitmap, sizeof(dib), &dib) != sizeof(dib) || dib.dsBm.bmBits == nullptr ||
        dib.dsBm.bmBitsPixel != 32 || dib.dsBm.bmWidth <= 0 || dib.dsBm.bmHeight <= 0)
        return std::nullopt;
    // GetObject reports a top-down DIB's height as positive, so the row order is found
    // by marking the top-left pixel and looking where it lands in memory.
    // A clip that leaves out that pixel is lifted meanwhile.
    auto* first = static_cast<uint32_t*>(dib.dsBm.bmBits);
    HRGN clip = CreateRectRgn(0, 0, 0, 0);
    const bool clipped = clip != nullptr && GetClipRgn(dc, clip) == 1;
    SelectClipRgn(dc, nullptr);
    const COLORREF previous = GetPixel(dc, 0, 0);
    SetPixelV(dc, 0, 0, RGB(1, 2, 3));
    GdiFlush();
    const bool topDown = (*first & 0x00FFFFFFu) == 0x00010203u;
    SetPixelV(dc, 0, 0, previous);
    GdiFlush();
    if (clipped)
        SelectClipRgn(dc, clip);
    if (clip != nullptr)
        DeleteObject(clip);

    PixelSurface surface;
    const ptrdiff_t stride = dib.dsBm.bmWidthBytes / 4;
    surface.width = dib.dsBm.bmWidth;
    surface.height = dib.dsBm.bmHeight;
    surface.stride = topDown ? stride : -stride;
    surface.pixels = first + (topDown ? 0 : stride * (surface.height - 1));
    return surface;
}

HBITMAP createDib32(HDC dc, int32_t width, int32_t height, void** bits, bool bottomUp)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = bottomUp ? height : -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}
