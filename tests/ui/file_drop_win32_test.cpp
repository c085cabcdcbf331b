// The drop target driven as OLE drives it: data objects with a real file-drop list (or
// without one) dragged over each zone of a window and dropped.
#ifdef _WIN32
#include "ui/file_drop_win32.h"
#include "tools/ui-driver/file_data_object_win32.h"

#include <gtest/gtest.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using windowtest::dropFiles;
using windowtest::TestDataObject;

TestDataObject filesObject(const std::vector<std::wstring>& paths)
{
    // CF_HDROP is the clipboard format of a file-drop list, the one the drop target is expected to
    // accept.
    return {CF_HDROP, dropFiles(paths)};
}

std::vector<char> text(const std::wstring& s)
{
    // One character more than the text has, for the closing null that CF_UNICODETEXT needs. The
    // size is in bytes, which is also what memcpy counts.
    std::vector<char> bytes((s.size() + 1) * sizeof(wchar_t));
    std::memcpy(bytes.data(), s.c_str(), bytes.size());
    return bytes;
}

constexpr int kClientWidth = 1504;
constexpr int kClientHeight = 1046;

class FileDropTest : public ::testing::Test {
protected:
    // The three callbacks given to the drop target only record what they get: hover points with
    // the zone, leaves, and drops. The tests then call the COM methods directly and compare the
    // records, so most of them need no running OLE drag.
    void SetUp() override
    {
        // A popup window at a known place whose client area is the artwork canvas.
        window_ = CreateWindowExW(0, L"STATIC", L"drop host", WS_POPUP, 37, 23, kClientWidth, kClientHeight, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window_, nullptr);
        // A popup without a border has a client area as large as the window. Its place at 37,23
        // makes screen and client points differ, so a forgotten conversion shows up in the hover
        // checks.
        RECT client{};
        GetClientRect(window_, &client);
        layout_ = ArtworkLayout::forClient(client.right, client.bottom);
        // The fixture owns the one reference that create returns. The callbacks capture this, so
        // the target must not call them after the fixture is gone.
        target_ = FileDrop::create(
            window_,
            [this](POINT p) {
                hovered_.push_back(p);
                // The zone is worked out from the client point and both kept and returned. In
                // these tests zone_ stands for the overlay, and None means that no overlay shows.
                zone_ = dropZoneAt(layout_, p.x, p.y);
                return zone_;
            },
            [this] {
                ++leaves_;
                zone_ = DropZone::None;
            },
            [this](std::vector<std::wstring> paths, DropZone zone) {
                drops_.push_back({std::move(paths), zone});
            });
    }
    void TearDown() override
    {
        // Null means that a test has already given up the last reference. Otherwise the count must
        // reach 0 here, which also catches a reference that a test or the target failed to give
        // back.
        if (target_ != nullptr) {
            EXPECT_EQ(target_->Release(), 0u);
        }
        DestroyWindow(window_);
    }

    // The screen point of the centre of a client rectangle.
    POINTL screenPointOf(const PixelRect& r) const
    {
        // The centre is taken in client pixels with integer division, then ClientToScreen changes
        // the point in place. OLE hands screen coordinates to a drop target, so the tests must do
        // the same.
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(window_, &p);
        return {p.x, p.y};
    }

    struct DropCall {
        std::vector<std::wstring> paths;
        DropZone zone;
    };
    HWND window_ = nullptr;
    ArtworkLayout layout_;
    FileDrop* target_ = nullptr;
    // The client points of the hover calls, oldest first.
    std::vector<POINT> hovered_;
    DropZone zone_ = DropZone::None;
    // Counts the calls of the leave callback over the whole test, so a loop must compare with an
    // earlier count.
    int leaves_ = 0;
    std::vector<DropCall> drops_;
};

// Each case enters over the middle of the screen, moves to its own zone and drops there. The zone
// at the drop must therefore come from the latest point and not from where the drag came in.
TEST_F(FileDropTest, DragOverEachZoneShowsItAndADropHandsOverPathsAndZone)
{
    // A path with spaces, one with a letter outside ASCII and one on a network share must all
    // arrive unchanged and in order.
    const std::vector<std::wstring> paths = {L"C:\\Users\\me\\Disks\\game disk.img", L"D:\\caf\u00e9\\tools",
                                             L"\\\\server\\share\\archive.zip"};
    struct Case {
        const char* name;
        PixelRect where;
        DropZone zone;
    } cases[] = {
        {"A: bay", layout_.hotspotRect(4), DropZone::DriveA},
        {"B: bay", layout_.hotspotRect(5), DropZone::DriveB},
        {"hard disk", layout_.hotspotRect(1), DropZone::DriveC},
        {"screen", layout_.viewport(), DropZone::Screen},
        {"power switch", layout_.hotspotRect(0), DropZone::Screen},
        {"brightness knob", layout_.hotspotRect(2), DropZone::Screen},
        {"room corner", {0, 0, 2, 2}, DropZone::Screen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDataObject data = filesObject(paths);
        const POINTL enter = screenPointOf(layout_.viewport());
        const POINTL over = screenPointOf(c.where);
        // The effect goes both ways: on entry it holds what the source offers, and on return what
        // the target picks.
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        ASSERT_EQ(target_->DragEnter(&data, MK_LBUTTON, enter, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(zone_, DropZone::Screen);
        // Set to something other than copy, so the check below shows that DragOver wrote the
        // answer itself.
        effect = DROPEFFECT_MOVE;
        ASSERT_EQ(target_->DragOver(MK_LBUTTON, over, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(zone_, c.zone) << "the overlay follows the pointer";

        // OLE does not call DragLeave after a drop, so Drop has to run the leave callback itself,
        // exactly once. Without that the overlay would stay on the window.
        const int leavesBefore = leaves_;
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        ASSERT_EQ(target_->Drop(&data, MK_LBUTTON, over, &effect), S_OK);
        EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(leaves_, leavesBefore + 1);
        EXPECT_EQ(zone_, DropZone::None) << "the overlay is gone";
        ASSERT_FALSE(drops_.empty());
        EXPECT_EQ(drops_.back().paths, paths);
        EXPECT_EQ(drops_.back().zone, c.zone);

        // The hover saw client coordinates.
        const PixelRect& r = c.where;
        // The same integer division as in screenPointOf, so the points must match exactly. The
        // room corner has its centre at 1,1, is sent as screen point 38,24 and must come back as
        // 1,1.
        EXPECT_EQ(hovered_.back().x, (r.left + r.right) / 2);
        EXPECT_EQ(hovered_.back().y, (r.top + r.bottom) / 2);
    }
    // One drop for each case, so no drop was reported twice.
    EXPECT_EQ(drops_.size(), std::size(cases));
}

TEST_F(FileDropTest, DataWithoutAFileListIsRefusedAndNothingIsDropped)
{
    TestDataObject data(CF_UNICODETEXT, text(L"some text from an editor"));
    const POINTL over = screenPointOf(layout_.hotspotRect(4));
    DWORD effect = DROPEFFECT_COPY;
    // A refusal is not an error: the call still returns S_OK, and only the effect NONE tells the
    // source that nothing can be dropped.
    ASSERT_EQ(target_->DragEnter(&data, MK_LBUTTON, over, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    effect = DROPEFFECT_COPY;
    // DragOver gets no data object, so the target has to remember from DragEnter that this drag
    // was refused.
    ASSERT_EQ(target_->DragOver(MK_LBUTTON, over, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(hovered_.empty()) << "no overlay";
    EXPECT_EQ(zone_, DropZone::None);

    effect = DROPEFFECT_COPY;
    // Even a drop on a refused drag must hand over nothing. It still runs the leave callback once,
    // which is harmless with no overlay showing.
    ASSERT_EQ(target_->Drop(&data, MK_LBUTTON, over, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(drops_.empty());
    EXPECT_EQ(leaves_, 1);
    EXPECT_EQ(data.handedOut, 0);

    // Leaving the window removes the overlay of an accepted drag.
    TestDataObject files = filesObject({L"C:\\a.img"});
    // The refusal ends with its drag: the same target takes the next one if it carries files.
    // DragEnter alone already reports the zone, before any DragOver.
    ASSERT_EQ(target_->DragEnter(&files, MK_LBUTTON, over, &effect), S_OK);
    EXPECT_EQ(zone_, DropZone::DriveA);
    ASSERT_EQ(target_->DragLeave(), S_OK);
    EXPECT_EQ(zone_, DropZone::None);
    EXPECT_TRUE(drops_.empty());
}

// 4096 entries still arrive in full. With 5000 the list is not cut to the limit but handed over
// empty, and the callback runs with the right zone all the same. The code that receives drops must
// therefore expect an empty list.
TEST_F(FileDropTest, ADropOfMoreThan4096EntriesHandsOnAnEmptyList)
{
    for (size_t count : {size_t{4096}, size_t{5000}}) {
        std::vector<std::wstring> paths;
        for (size_t i = 0; i < count; ++i)
            paths.push_back(L"C:\\many\\file" + std::to_wstring(i) + L".com");
        TestDataObject data = filesObject(paths);
        DWORD effect = DROPEFFECT_COPY;
        const POINTL over = screenPointOf(layout_.hotspotRect(1));
        ASSERT_EQ(target_->DragEnter(&data, 0, over, &effect), S_OK);
        ASSERT_EQ(target_->Drop(&data, 0, over, &effect), S_OK);
        ASSERT_FALSE(drops_.empty());
        EXPECT_EQ(drops_.back().zone, DropZone::DriveC);
        if (count == 4096) {
            EXPECT_EQ(drops_.back().paths, paths);
        } else {
            EXPECT_TRUE(drops_.back().paths.empty());
        }
    }
}

TEST_F(FileDropTest, ComIdentityAndCounting)
{
    // Starts as a non-null value, so the check below proves that a failed query clears the
    // pointer, as COM demands.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(target_->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(target_->QueryInterface(IID_IDropTarget, nullptr), E_POINTER);
    // Each successful query adds a reference. Creation gives 1, this query makes it 2 and the one
    // for IUnknown 3, so AddRef returns 4. The three releases lead back to 1, which TearDown gives
    // up.
    ASSERT_EQ(target_->QueryInterface(IID_IDropTarget, &object), S_OK);
    EXPECT_EQ(object, static_cast<IDropTarget*>(target_));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(target_->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(target_->AddRef(), 4u);
    EXPECT_EQ(target_->Release(), 3u);
    EXPECT_EQ(unknown->Release(), 2u);
    EXPECT_EQ(static_cast<IDropTarget*>(object)->Release(), 1u);
}

TEST_F(FileDropTest, RegisteredWithOleAndRevokedWithTheLastReference)
{
    // RegisterDragDrop works only on a thread that has called OleInitialize, so this must come
    // first.
    ASSERT_EQ(OleInitialize(nullptr), S_OK);
    {
        ASSERT_EQ(RegisterDragDrop(window_, target_), S_OK);
        // Registering raised the count to 2. With the test's own reference gone only OLE's is
        // left, and revoking gives that one up.
        EXPECT_EQ(target_->Release(), 1u) << "OLE holds its own reference";
        EXPECT_EQ(RevokeDragDrop(window_), S_OK);
        // TearDown skips its Release for a null pointer; with the old value it would touch a
        // deleted object.
        target_ = nullptr;  // destroyed by the revoke
    }
    // Comes after the revoke, while OLE is still there to release the target, and pairs with the
    // successful OleInitialize.
    OleUninitialize();
}

}  // namespace
#endif  // _WIN32
