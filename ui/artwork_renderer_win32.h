// The workstation picture: the room and the workstation artwork (with the monitor mask
// in its alpha channel) scaled into a background cached at the client size, and the
// live parts drawn over it on every paint: plate, lights, knob pointers, switch cover.
#pragma once

#include "ui/artwork_layout.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Gdiplus {
class Bitmap;
class Graphics;
}  // namespace Gdiplus

inline constexpr char kArtworkMissing[] =
    "The workstation artwork is missing or unreadable. Keep the assets folder next to Oxbrin5150.exe.";
inline constexpr char kArtworkUnprepared[] = "Cannot prepare workstation artwork.";

// What the live parts show on one paint.
struct LiveArtwork {
    bool running = false;
    bool paused = false;
    bool lightC = false;
    bool lightA = false;
    bool lightB = false;
    int32_t brightness = 100;
    int32_t contrast = 100;
};

class ArtworkRenderer {
public:
    ArtworkRenderer();
    ~ArtworkRenderer();
    ArtworkRenderer(const ArtworkRenderer&) = delete;
    ArtworkRenderer& operator=(const ArtworkRenderer&) = delete;

    // Loads "workstation.png" and "workstation-room.png" beside it; throws kArtworkMissing
    // or kArtworkUnprepared.
    void load(const std::wstring& workstationPath);
    // Draws the background and the live parts for a client area of width x height.
    void paint(HDC dc, int32_t width, int32_t height, const LiveArtwork& live);

    void setLayout(int32_t width, int32_t height) { layout_ = ArtworkLayout::forClient(width, height); }
    const ArtworkLayout& layout() const { return layout_; }

private:
    void rebuildBackground(int32_t width, int32_t height);
    void releaseBackground();
    void drawLed(Gdiplus::Graphics& graphics, float x, float y, bool lit);
    void drawKnobPointer(Gdiplus::Graphics& graphics, float x, float y, int32_t level);
    void drawPlate(Gdiplus::Graphics& graphics);

    std::unique_ptr<Gdiplus::Bitmap> workstation_;
    std::unique_ptr<Gdiplus::Bitmap> room_;
    // The cached background: a DIB section of the client size, copied 1:1 on each paint.
    HBITMAP background_ = nullptr;
    void* backgroundBits_ = nullptr;
    int32_t backgroundWidth_ = 0;
    int32_t backgroundHeight_ = 0;
    ArtworkLayout layout_;
};
