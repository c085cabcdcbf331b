/*
 * Builds the workstation picture in two layers. Loading decodes both images and applies the
 * monitor mask to the workstation's alpha channel. Painting first computes the layout, then
 * renders the static picture into a DIB section if the client size differs from the cached one,
 * copies it to the device context and draws the lights, pointers and switch cover over it in
 * artwork coordinates. Until a load succeeds there is no background and a paint draws the live
 * parts alone. GDI+ must be started before loading and stay up while the bitmaps live.
 */
#include "ui/artwork_renderer_win32.h"

#include "ui/dib_surface_win32.h"
#include "ui/monitor_mask.h"
#include "ui/workstation_elements.h"

#include "ui/gdiplus_win32.h"

#include <array>
#include <filesystem>
#include <stdexcept>

using namespace Gdiplus;

namespace {

// The room is stretched in nine cells: its corners and edges keep their share of the
// picture while the middle follows the canvas.
constexpr std::array<float, 4> kRoomColumns = {0.0f, 259.0f / 1504.0f, 1252.0f / 1504.0f, 1.0f};
// Fractions rather than pixels, so a room image of another size still divides alike. At 1504 x
// 1046 the middle cell starts at (259, 122) and measures 993 x 690.
constexpr std::array<float, 4> kRoomRows = {0.0f, 122.0f / 1046.0f, 812.0f / 1046.0f, 1.0f};

std::unique_ptr<Bitmap> loadBitmap(const std::filesystem::path& path)
{
    // GDI+ reports a failed decode through the status of a non-null bitmap, so the pointer test
    // alone is not enough. The bitmap keeps its file open for as long as it lives.
    std::unique_ptr<Bitmap> bitmap(Bitmap::FromFile(path.c_str(), FALSE));
    if (!bitmap || bitmap->GetLastStatus() != Ok || bitmap->GetWidth() == 0 || bitmap->GetHeight() == 0)
        return nullptr;
    return bitmap;
}

void fillEllipse(Graphics& graphics, uint32_t colour, float x, float y, float width, float height)
{
    SolidBrush brush{Color(colour)};
    graphics.FillEllipse(&brush, x, y, width, height);
}

}  // namespace

ArtworkRenderer::ArtworkRenderer() = default;

ArtworkRenderer::~ArtworkRenderer()
{
    releaseBackground();
}

// Everything is prepared in locals and moved into the members last, so a throw leaves the earlier
// pictures and the cached background in use.
void ArtworkRenderer::load(const std::wstring& workstationPath)
{
    const std::filesystem::path path(workstationPath);
    std::unique_ptr<Bitmap> loaded = loadBitmap(path);
    std::unique_ptr<Bitmap> room = loadBitmap(path.parent_path() / L"workstation-room.png");
    if (!loaded || !room)
        throw std::runtime_error(kArtworkMissing);

    const INT width = static_cast<INT>(loaded->GetWidth());
    const INT height = static_cast<INT>(loaded->GetHeight());
    // The copy has one known pixel layout, which the mask needs, whatever format the file was
    // stored in.
    auto workstation = std::make_unique<Bitmap>(width, height, PixelFormat32bppARGB);
    if (workstation->GetLastStatus() != Ok)
        throw std::runtime_error(kArtworkUnprepared);
    {
        // The inner scope ends this Graphics before the bitmap's bits are locked below.
        Graphics graphics(workstation.get());
        // Source copy transfers colour and alpha as they are instead of blending onto the empty
        // bitmap.
        graphics.SetCompositingMode(CompositingModeSourceCopy);
        // The explicit size keeps pixels 1:1; without it GDI+ would scale by the resolution stored
        // in the file.
        if (graphics.DrawImage(loaded.get(), 0, 0, width, height) != Ok)
            throw std::runtime_error(kArtworkUnprepared);
    }
    Rect all(0, 0, width, height);
    BitmapData data{};
    if (workstation->LockBits(&all, ImageLockModeRead | ImageLockModeWrite, PixelFormat32bppARGB, &data) != Ok)
        throw std::runtime_error(kArtworkUnprepared);
    // Stride is in bytes and the pixels are 32-bit, so a stride of 6016 is passed as 1504 pixels
    // per row.
    applyMonitorMask(static_cast<uint32_t*>(data.Scan0), width, height, data.Stride / 4);
    workstation->UnlockBits(&data);

    workstation_ = std::move(workstation);
    room_ = std::move(room);
    // The cache is keyed by size alone, so new artwork at an unchanged size would otherwise never
    // show.
    releaseBackground();
}

// Deleting the DIB section also frees the memory backgroundBits_ points to, so handle, pointer and
// size are reset together. The null handle makes the next paint rebuild, and a repeated call does
// nothing.
void ArtworkRenderer::releaseBackground()
{
    if (background_ != nullptr)
        DeleteObject(background_);
    background_ = nullptr;
    backgroundBits_ = nullptr;
    backgroundWidth_ = backgroundHeight_ = 0;
}

// Needs both pictures loaded and layout_ already computed for this same size. If the DIB cannot be
// made, background_ stays null and the next paint tries again.
void ArtworkRenderer::rebuildBackground(int32_t width, int32_t height)
{
    releaseBackground();
    background_ = createDib32(nullptr, width, height, &backgroundBits_);
    if (background_ == nullptr)
        return;
    backgroundWidth_ = width;
    backgroundHeight_ = height;

    // This bitmap wraps the DIB's memory without copying it, so drawing here fills the cache
    // directly. Rows run from the top and need no padding: 800 pixels take 3200 bytes.
    Bitmap canvas(width, height, width * 4, PixelFormat32bppRGB, static_cast<BYTE*>(backgroundBits_));
    Graphics graphics(&canvas);
    graphics.Clear(Color(kBackgroundColour));
    graphics.SetInterpolationMode(InterpolationModeHighQualityBicubic);

    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float canvasWidth = kArtCanvasWidth * layout_.scale;
    const float canvasHeight = kArtCanvasHeight * layout_.scale;
    // The inner grid lines are the edges of the artwork canvas. With a client width of 1000, an
    // offset of 100 and a canvas width of 800, the columns are 0, 100, 900 and 1000.
    const std::array<float, 4> columns = {0.0f, layout_.offsetX, layout_.offsetX + canvasWidth, w};
    const std::array<float, 4> rows = {0.0f, layout_.offsetY, layout_.offsetY + canvasHeight, h};
    const float roomWidth = static_cast<float>(room_->GetWidth());
    const float roomHeight = static_cast<float>(room_->GetHeight());
    ImageAttributes attributes;
    // At the image's borders the bicubic filter reads mirrored pixels instead of transparent ones,
    // which would leave faint edges.
    attributes.SetWrapMode(WrapModeTileFlipXY, Color(0xFF000000));
    for (size_t row = 0; row < 3; ++row) {
        for (size_t column = 0; column < 3; ++column) {
            const float cellWidth = columns[column + 1] - columns[column];
            const float cellHeight = rows[row + 1] - rows[row];
            // A margin cell vanishes when the canvas touches that side: an offsetX of 0 makes the
            // left column 0 wide.
            if (cellWidth <= 0 || cellHeight <= 0)
                continue;
            const RectF target(columns[column], rows[row], cellWidth, cellHeight);
            graphics.DrawImage(room_.get(), target, kRoomColumns[column] * roomWidth, kRoomRows[row] * roomHeight,
                               (kRoomColumns[column + 1] - kRoomColumns[column]) * roomWidth,
                               (kRoomRows[row + 1] - kRoomRows[row]) * roomHeight, UnitPixel, &attributes);
        }
    }
    // Drawn after the room, which shows through wherever the workstation's alpha is below full.
    graphics.DrawImage(workstation_.get(), RectF(layout_.offsetX, layout_.offsetY, canvasWidth, canvasHeight));
    // The plate never changes: it joins the cached background.
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    // Set only now, because the draws above use client pixels. Later transforms apply to a point
    // first, so it is scaled and then moved: x = 10 at scale 0.5 and offset 100 lands on 105.
    graphics.TranslateTransform(layout_.offsetX, layout_.offsetY);
    graphics.ScaleTransform(layout_.scale, layout_.scale);
    drawPlate(graphics);
    GdiFlush();
}

void ArtworkRenderer::paint(HDC dc, int32_t width, int32_t height, const LiveArtwork& live)
{
    // Must come first: both the rebuild and the transforms below read layout_.
    setLayout(width, height);
    if (workstation_ && (background_ == nullptr || backgroundWidth_ != width || backgroundHeight_ != height))
        rebuildBackground(width, height);
    if (background_ != nullptr) {
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ previous = SelectObject(source, background_);
        BitBlt(dc, 0, 0, width, height, source, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while it is selected into a device context, so it is taken
        // out for releaseBackground to work later.
        SelectObject(source, previous);
        DeleteDC(source);
    }

    // On a DIB, GDI+ draws straight into its pixels, which is much faster than through
    // the device context.
    std::unique_ptr<Bitmap> canvas;
    // dibSurface flushes pending GDI work, so the copied background is in memory before GDI+ draws
    // over it. For a bottom-up DIB the pixels start at the top row and the stride is negative, for
    // example -800 pixels or -3200 bytes.
    if (const std::optional<PixelSurface> surface = dibSurface(dc)) {
        canvas = std::make_unique<Bitmap>(surface->width, surface->height, static_cast<INT>(surface->stride * 4),
                                          PixelFormat32bppRGB, reinterpret_cast<BYTE*>(surface->pixels));
    }
    // Declared after canvas so that the Graphics is destroyed before the bitmap it draws on.
    std::unique_ptr<Graphics> target(canvas ? new Graphics(canvas.get()) : new Graphics(dc));
    Graphics& graphics = *target;
    graphics.SetSmoothingMode(SmoothingModeAntiAlias);
    graphics.TranslateTransform(layout_.offsetX, layout_.offsetY);
    graphics.ScaleTransform(layout_.scale, layout_.scale);

    drawLed(graphics, kLightC.x, kLightC.y, live.lightC);
    drawLed(graphics, kLightA.x, kLightA.y, live.lightA);
    drawLed(graphics, kLightB.x, kLightB.y, live.lightB);
    drawLed(graphics, kLightPower.x, kLightPower.y, live.running);
    drawKnobPointer(graphics, kBrightnessPointer.x, kBrightnessPointer.y, live.brightness);
    drawKnobPointer(graphics, kContrastPointer.x, kContrastPointer.y, live.contrast);
    // The cover also appears while paused, whereas the power light follows running alone, so a
    // paused machine shows both.
    if (live.paused || !live.running) {
        SolidBrush cover{Color(kPowerSwitchCoverColour)};
        graphics.FillRectangle(&cover, kPowerSwitchCover.x, kPowerSwitchCover.y, kPowerSwitchCover.width,
                               kPowerSwitchCover.height);
    }
}

void ArtworkRenderer::drawPlate(Graphics& graphics)
{
    SolidBrush plate{Color(kHardDiskPlateColour)};
    graphics.FillRectangle(&plate, kHardDiskPlate.x, kHardDiskPlate.y, kHardDiskPlate.width, kHardDiskPlate.height);

    // A prefix without "Arial" (and MinGW's generic family, which can be null) draws no text.
    FontFamily arial(L"Arial");
    const FontFamily* family = &arial;
    if (arial.GetLastStatus() != Ok) {
        // The generic family is a shared object owned by GDI+ and is not deleted here.
        family = FontFamily::GenericSansSerif();
        if (family == nullptr || family->GetLastStatus() != Ok)
            return;
    }
    Font font(family, kHardDiskPlateTextSize, FontStyleRegular, UnitPixel);
    if (font.GetLastStatus() != Ok)
        return;
    StringFormat format;
    format.SetAlignment(StringAlignmentNear);
    format.SetLineAlignment(StringAlignmentCenter);
    SolidBrush text{Color(kHardDiskPlateTextColour)};
    const RectF box(kHardDiskPlateText.x, kHardDiskPlateText.y, kHardDiskPlateText.width, kHardDiskPlateText.height);
    graphics.DrawString(L"20 MB HDD", -1, &font, box, &format, &text);
}

// An unlit lamp draws nothing, which leaves the background picture visible at that spot.
void ArtworkRenderer::drawLed(Graphics& graphics, float x, float y, bool lit)
{
    if (!lit)
        return;
    // Widest first, at 16, 12, 8 and 4 units more than the core, so the discs overlap towards the
    // centre.
    for (int n = 4; n >= 1; --n) {
        const float diameter = kLightCoreDiameter + 4.0f * static_cast<float>(n);
        fillEllipse(graphics, kLightGlowColour, x - diameter / 2, y - diameter / 2, diameter, diameter);
    }
    fillEllipse(graphics, kLightCoreColour, x - kLightCoreDiameter / 2, y - kLightCoreDiameter / 2, kLightCoreDiameter,
                kLightCoreDiameter);
    // The 4-unit dot is centred one unit left of and two units above the middle of the lamp.
    fillEllipse(graphics, kLightHighlightColour, x - 3, y - 4, 4, 4);
}

void ArtworkRenderer::drawKnobPointer(Graphics& graphics, float x, float y, int32_t level)
{
    const ArtLine line = knobPointerLine({x, y}, level);
    Pen pen(Color(kPointerColour), kPointerWidth);
    graphics.DrawLine(&pen, line.from.x, line.from.y, line.to.x, line.to.y);
}
