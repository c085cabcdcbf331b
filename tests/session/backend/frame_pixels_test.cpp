// Shared frame pixels: copies share one buffer, and a change through any copy makes a
// new generation that no other copy sees.
#include "session/backend/frame_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

// Two handles share the buffer before a third one is changed, so a change that wrote in place
// would show in both of them.
TEST(FramePixels, AChangeThroughOneCopyNeverShowsInAnother)
{
    struct Case {
        const char* name;
        std::function<void(FramePixels&)> change;
        // Pixels left after the change is applied to four pixels of 5: writing 7 to element 1
        // gives 5, 7, 5, 5, and resize(1) leaves a single 5.
        std::vector<uint32_t> after;
    };
    const uint32_t source[] = {1, 2, 3};
    const Case cases[] = {
        {"assign", [&](FramePixels& p) { p.assign(std::begin(source), std::end(source)); }, {1, 2, 3}},
        {"fill", [](FramePixels& p) { p.assign(2, 9); }, {9, 9}},
        {"element", [](FramePixels& p) { p[1] = 7; }, {5, 7, 5, 5}},
        {"iterators", [](FramePixels& p) { std::fill(p.begin(), p.end(), 6); }, {6, 6, 6, 6}},
        {"resize", [](FramePixels& p) { p.resize(1); }, {5}},
        {"pop_back", [](FramePixels& p) { p.pop_back(); }, {5, 5, 5}},
        {"clear", [](FramePixels& p) { p.clear(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramePixels original;
        original.assign(4, 5);
        const FramePixels copy = original;
        EXPECT_TRUE(copy.sharesWith(original));
        EXPECT_EQ(copy.generation(), original.generation());

        FramePixels changed = original;
        c.change(changed);
        EXPECT_EQ(changed, c.after);
        // A new generation number marks the new contents, while the two untouched handles must
        // keep the number they had in common.
        EXPECT_NE(changed.generation(), original.generation());
        EXPECT_EQ(original, std::vector<uint32_t>(4, 5));
        EXPECT_EQ(copy, std::vector<uint32_t>(4, 5));
        EXPECT_EQ(copy.generation(), original.generation());
    }
}
