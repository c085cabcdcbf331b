// The pixels of a DIB selected into a memory context: rows from the top whichever way
// the DIB lies, also while the context clips its drawing away from the top-left pixel.
#ifdef _WIN32
#include "ui/dib_surface_win32.h"

#include <gtest/gtest.h>

TEST(DibSurface, RowsRunFromTheTopWithOrWithoutAClip)
{
    struct Case {
        bool bottomUp;
        bool clipped;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "bottom-up " << c.bottomUp << ", clipped " << c.clipped);
        HDC memory = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        HBITMAP bitmap = createDib32(memory, 8, 6, &bits, c.bottomUp);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ previous = SelectObject(memory, bitmap);
        const RECT clip{2, 3, 7, 5};
        if (c.clipped)
            IntersectClipRect(memory, clip.left, clip.top, clip.right, clip.bottom);

        const std::optional<PixelSurface> surface = dibSurface(memory);
        ASSERT_TRUE(surface.has_value());
        surface->row(4)[5] = 0x00123456u;
        EXPECT_EQ(GetPixel(memory, 5, 4), RGB(0x12, 0x34, 0x56)) << "row 4 from the top";
        RECT box{};
        GetClipBox(memory, &box);
        EXPECT_EQ(box.left, c.clipped ? clip.left : 0);
        EXPECT_EQ(box.bottom, c.clipped ? clip.bottom : 6) << "the clip stays";

        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
}
#endif  // _WIN32
