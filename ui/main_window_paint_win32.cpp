// MainWindow's picture: the workstation, the bay labels, the processed screen with its
// scanlines (or the start-up and failure texts), and the overlays over the screen.
#include "ui/main_window_win32.h"

#include "ui/dib_surface_win32.h"
#include "ui/screen_layer.h"
#include "ui/window_metrics.h"

#include "ui/gdiplus_win32.h"

using namespace Gdiplus;

namespace {

constexpr COLORREF kBayLabelColour = RGB(214, 216, 194);
constexpr COLORREF kScreenTextColour = RGB(181, 200, 180);
constexpr COLORREF kDropFrameColour = RGB(109, 213, 169);
constexpr COLORREF kDropStripColour = RGB(25, 49, 39);
constexpr COLORREF kDropTextColour = RGB(226, 244, 225);
constexpr COLORREF kBannerColour = RGB(202, 193, 171);
constexpr COLORREF kBannerFrameColour = RGB(66, 62, 53);
constexpr COLORREF kBannerTitleColour = RGB(18, 97, 181);
constexpr COLORREF kBannerTitleTextColour = RGB(255, 249, 230);
constexpr COLORREF kBannerTextColour = RGB(31, 30, 26);
constexpr COLORREF kErrorBoxColour = RGB(35, 25, 25);
constexpr COLORREF kErrorTextColour = RGB(244, 192, 180);

RECT toRect(const PixelRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

// The brush lives only for this call. FillRect leaves out the right and bottom edges, so
// rectangles that share an edge do not overlap.
void fill(HDC dc, const PixelRect& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT area = toRect(rect);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void frame(HDC dc, const PixelRect& rect, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    RECT area = toRect(rect);
    FrameRect(dc, &area, brush);
    DeleteObject(brush);
}

// The default serves the screen zone; paintOverlays does not ask for a text when the zone is None.
const wchar_t* dropText(DropZone zone)
{
    switch (zone) {
    case DropZone::DriveA:
        return L"Mount as A:";
    case DropZone::DriveB:
        return L"Mount as B:";
    case DropZone::DriveC:
        return L"Import into C:";
    default:
        return L"Mount or Import...";
    }
}

}  // namespace

// Draws into a kept bitmap and copies only the finished area to the window, so no half-drawn
// picture shows. The bitmap lasts from one paint to the next and is replaced when the client size
// changes.
void MainWindow::paintWindow()
{
    PAINTSTRUCT paint{};
    HDC dc = BeginPaint(window_, &paint);
    RECT client{};
    GetClientRect(window_, &client);
    // A minimised window has a client area of 0 by 0; at least 1 keeps the bitmap's size valid.
    // The drawing below still gets the true size and returns at once.
    const int32_t width = std::max<int32_t>(client.right, 1);
    const int32_t height = std::max<int32_t>(client.bottom, 1);
    // A kept bitmap needs only the area Windows asks for; a new one is drawn whole.
    PixelRect area{std::max<int32_t>(paint.rcPaint.left, 0), std::max<int32_t>(paint.rcPaint.top, 0),
                   std::min<int32_t>(paint.rcPaint.right, width), std::min<int32_t>(paint.rcPaint.bottom, height)};
    if (paintBitmap_ == nullptr || paintWidth_ != width || paintHeight_ != height) {
        area = {0, 0, width, height};
        // The old bitmap can be deleted because each paint ends by selecting it out of its device
        // context.
        if (paintBitmap_ != nullptr)
            DeleteObject(paintBitmap_);
        void* bits = nullptr;
        paintBitmap_ = createDib32(dc, width, height, &bits);
        paintWidth_ = width;
        paintHeight_ = height;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, paintBitmap_);
    // Clips the drawing to the area being renewed; the bitmap's other pixels stay as the last
    // paint left them.
    IntersectClipRect(memory, area.left, area.top, area.right, area.bottom);
    // The local PAINTSTRUCT hides the method's name, hence this->.
    this->paint(memory, client.right, client.bottom, area);
    BitBlt(dc, area.left, area.top, area.width(), area.height(), memory, area.left, area.top, SRCCOPY);
    // Must come before DeleteDC: a bitmap still selected could not be deleted at the next size
    // change.
    SelectObject(memory, previous);
    DeleteDC(memory);
    EndPaint(window_, &paint);
}

// For callers with no update area: the whole picture is drawn.
void MainWindow::paint(HDC dc, int32_t width, int32_t height)
{
    paint(dc, width, height, PixelRect{0, 0, width, height});
}

void MainWindow::paint(HDC dc, int32_t width, int32_t height, const PixelRect& area)
{
    if (width <= 0 || height <= 0)
        return;
    // One snapshot of the inputs serves this paint. The screen's change marks are cleared here, so
    // later changes count towards the next paint.
    painted_ = paintInputs();
    screen_.clearChanges();
    LiveArtwork live;
    live.running = status_.running;
    live.paused = status_.paused;
    live.lightA = painted_.lights[0];
    live.lightB = painted_.lights[1];
    live.lightC = painted_.lights[2];
    live.brightness = painted_.look.brightness;
    live.contrast = painted_.look.contrast;
    renderer_.paint(dc, width, height, live);
    // Read after renderer_.paint has been given this size, so the rectangles below belong to the
    // picture just drawn.
    const ArtworkLayout& layout = renderer_.layout();

    for (int32_t drive = 0; drive < 2; ++drive) {
        // Hotspot numbers start at 1 but the rectangles at 0, hence the -1. Adding the drive works
        // only while DriveBBay directly follows DriveABay in the enum.
        const PixelRect bay = layout.hotspotRect(static_cast<int>(Hotspot::DriveABay) - 1 + drive);
        const std::wstring& label = status_.floppyLabels[static_cast<size_t>(drive)];
        drawText(dc, labelFont_, kBayLabelColour, label.empty() ? L"Empty" : label, bayLabelRect(bay, dpi_),
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }

    const PixelRect viewport = layout.viewport();
    // Until a first frame exists, or when the viewport has no area, a text takes the screen's
    // place.
    if (!screen_.empty() && viewport.width() > 0 && viewport.height() > 0) {
        paintScreen(dc, viewport, area);
    } else {
        drawText(dc, labelFont_, kScreenTextColour,
                 status_.fatalError.empty() ? L"Starting your PC..." : L"Machine could not start", viewport,
                 DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Comes last, so that the overlays lie over the screen and the bay labels.
    paintOverlays(dc, viewport);
}

void MainWindow::paintScreen(HDC dc, const PixelRect& viewport, const PixelRect& area)
{
    const ScreenLook& look = painted_.look;
    // Contrast comes before brightness here, the other way round from LiveArtwork above.
    const ScreenTone tone{look.contrast, look.brightness, look.greenPhosphor};
    const INT frameWidth = static_cast<INT>(screen_.width());
    const INT frameHeight = static_cast<INT>(screen_.height());
    // A 32-bit DIB (as WM_PAINT uses) takes the screen in software; GDI+ scales far more
    // slowly, so it only serves other device contexts.
    if (const std::optional<PixelSurface> surface = dibSurface(dc)) {
        // Only this path uses the update area; the GDI+ path below draws the whole viewport.
        screenLayer_.draw(*surface, viewport, screen_.pixels(), frameWidth, frameHeight, tone, look.scanlines, area);
        return;
    }

    // The tone is applied in place, so it works on a copy; otherwise each paint would process the
    // same frame again.
    screenPixels_.assign(screen_.pixels().begin(), screen_.pixels().end());
    processScreenPixels(screenPixels_.data(), screenPixels_.size(), tone);
    // This constructor does not copy the pixels, so screenPixels_ must not be resized while the
    // picture is in use. A row takes frameWidth * 4 bytes, as each pixel has 32 bits.
    Bitmap picture(frameWidth, frameHeight, frameWidth * 4, PixelFormat32bppARGB,
                   reinterpret_cast<BYTE*>(screenPixels_.data()));
    Graphics graphics(dc);
    graphics.SetInterpolationMode(InterpolationModeHighQualityBilinear);
    // Samples at pixel centres, which keeps the scaled picture from shifting by half a pixel at
    // its edges.
    graphics.SetPixelOffsetMode(PixelOffsetModeHalf);
    graphics.DrawImage(&picture, Rect(viewport.left, viewport.top, viewport.width(), viewport.height()));
    if (look.scanlines) {
        // The shift puts the alpha in the top byte and leaves red, green and blue at 0, so the
        // lines are black.
        Pen pen(Color(kScanlineAlpha << 24), 1);
        // Counted from the viewport's top, so the lines keep their place on the screen wherever
        // the viewport lies.
        for (int32_t y = viewport.top; y < viewport.bottom; y += kScanlineSpacing)
            graphics.DrawLine(&pen, viewport.left, y, viewport.right, y);
    }
}

// The three overlays are independent and may show together; a later one covers an earlier one, so
// the error box ends on top.
void MainWindow::paintOverlays(HDC dc, const PixelRect& viewport)
{
    const ArtworkLayout& layout = renderer_.layout();
    if (dropZone_ != DropZone::None) {
        // The viewport stays the target for the screen zone; the drive zones replace it with their
        // own hotspot.
        PixelRect target = viewport;
        if (dropZone_ == DropZone::DriveA)
            target = layout.hotspotRect(static_cast<int>(Hotspot::DriveABay) - 1);
        else if (dropZone_ == DropZone::DriveB)
            target = layout.hotspotRect(static_cast<int>(Hotspot::DriveBBay) - 1);
        else if (dropZone_ == DropZone::DriveC)
            target = layout.hotspotRect(static_cast<int>(Hotspot::HardDisk) - 1);
        frame(dc, target, kDropFrameColour);
        const PixelRect strip = dropStripRect(target, dpi_);
        fill(dc, strip, kDropStripColour);
        drawText(dc, labelFont_, kDropTextColour, dropText(dropZone_), strip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // Follows the machine's reported state, not pauseRequest_, so the banner can appear a little
    // after the command.
    if (status_.paused) {
        const PausedBanner banner = pausedBannerRects(viewport, dpi_);
        fill(dc, banner.banner, kBannerColour);
        frame(dc, banner.banner, kBannerFrameColour);
        fill(dc, banner.titleBar, kBannerTitleColour);
        drawText(dc, bannerBoldFont_, kBannerTitleTextColour, L"Paused", banner.titleText,
                 DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        drawText(dc, bannerFont_, kBannerTextColour, L"Click the power switch to resume.", banner.message,
                 DT_LEFT | DT_WORDBREAK);
    }
    if (!status_.fatalError.empty()) {
        const PixelRect box = errorBoxRect(viewport, dpi_);
        fill(dc, box, kErrorBoxColour);
        drawText(dc, labelFont_, kErrorTextColour, status_.fatalError, box, DT_LEFT | DT_WORDBREAK);
    }
}

void MainWindow::drawText(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, PixelRect rect, UINT format)
{
    // Without a font the device context keeps its current one, and there is nothing to restore.
    HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    RECT area = toRect(rect);
    // DT_NOPREFIX shows an ampersand in a disk label as it is; otherwise it would vanish and
    // underline the next letter.
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &area, format | DT_NOPREFIX);
    // Puts the old font back, so that the device context does not hold on to ours.
    if (previous != nullptr)
        SelectObject(dc, previous);
}
