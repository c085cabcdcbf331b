// SelfTestChecks::captureWindowBitmap: the window paints itself into a DIB (so a hidden or
// covered window captures what it draws), the guest frame it shows must not be blank,
// and the pixels go to a bitmap file.
#include "selftest/bmp_file.h"
#include "selftest/guest_frame.h"
#include "selftest/run_reports.h"
#include "selftest/self_test_checks_win32.h"
#include "selftest/self_test_failure.h"
#include "ui/dib_surface_win32.h"
#include "ui/main_window_win32.h"

namespace {

// A memory device context with a top-down 32-bit DIB of the size selected into it.
class CaptureSurface {
public:
    CaptureSurface(int32_t width, int32_t height)
    {
        if (width <= 0 || height <= 0)
            return;
        dc_ = CreateCompatibleDC(nullptr);
        if (dc_ == nullptr)
            return;
        void* bits = nullptr;
        bitmap_ = createDib32(dc_, width, height, &bits);
        if (bitmap_ == nullptr)
            return;
        previous_ = SelectObject(dc_, bitmap_);
        pixels_ = static_cast<const uint32_t*>(bits);
    }
    ~CaptureSurface()
    {
        if (previous_ != nullptr)
            SelectObject(dc_, previous_);
        if (bitmap_ != nullptr)
            DeleteObject(bitmap_);
        if (dc_ != nullptr)
            DeleteDC(dc_);
    }
    CaptureSurface(const CaptureSurface&) = delete;
    CaptureSurface& operator=(const CaptureSurface&) = delete;

    bool ready() const { return pixels_ != nullptr; }
    HDC dc() const { return dc_; }
    const uint32_t* pixels() const { return pixels_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ previous_ = nullptr;
    const uint32_t* pixels_ = nullptr;
};

}  // namespace

void SelfTestChecks::captureWindowBitmap(const std::filesystem::path& path)
{
    RECT client{};
    GetClientRect(window_.window(), &client);
    CaptureSurface surface(client.right, client.bottom);
    if (!surface.ready())
        throw SelfTestFailure(kCaptureFailed);
    window_.paint(surface.dc(), client.right, client.bottom);
    GdiFlush();
    if (guestFrameIsBlank(window_.screenFrame().pixels()))
        throw SelfTestFailure(kCaptureBlank);
    const std::vector<uint8_t> bytes = bmpFileBytes(client.right, client.bottom, surface.pixels());
    // Write errors are not reported: the capture is for people to look at.
    writeRunFile(path.parent_path(), path.filename(),
                 std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
