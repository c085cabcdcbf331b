/*
 * Runs the store against the real Windows file and profile functions. One test makes the commit of
 * a C: change fail and checks that disk, mount and folder are as before; the other reads media.ini
 * back through the system's own functions and then through a second store.
 */
#ifdef _WIN32
#include "tests/media/media_store_fixture.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// ReplaceFileW refuses a read-only target: the commit fails, C: keeps its content and
// comes back, and no update file stays behind.
TEST(MediaStoreWin32, ReadOnlyHardDiskFileRefusesTheCommit)
{
    StoreRig rig;
    rig.open();
    const fs::path hardDisk = rig.data / "HardDisk.img";
    const std::string before = fileHash(hardDisk);
    // Set only after open(), so the start itself still finds a writable file.
    ASSERT_TRUE(SetFileAttributesW(hardDisk.c_str(), FILE_ATTRIBUTE_READONLY));
    MediaRequest request;
    request.kind = MediaRequestKind::ModifyEntry;
    request.dosName = "NEW";
    MediaResult result = rig.store->handleRequest(request);
    // Cleared before the checks, because Windows refuses to delete a read-only file.
    SetFileAttributesW(hardDisk.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(narrow(result.message), mediatext::kCommitFailed);
    EXPECT_EQ(result.restarted, 0);
    EXPECT_EQ(fileHash(hardDisk), before);
    EXPECT_EQ(rig.backend.mounted[2], rig.status.drives[2].imagePath);
    EXPECT_TRUE(rig.filesIn("Media").empty());
}

// The profile functions read what the store wrote.
TEST(MediaStoreWin32, ProfileReadsTheSettingsWritten)
{
    StoreRig rig;
    rig.open();
    rig.store->addRecent(RecentMediaList::Archive, L"C:\\Spiele\\caf\u00e9.zip");
    MediaRequest request;
    request.kind = MediaRequestKind::SetRestoreRemovable;
    request.enabled = false;
    EXPECT_TRUE(rig.store->handleRequest(request).ok);
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(L"RecentArchive", L"0", L"", buffer, 256, (rig.data / "media.ini").c_str());
    EXPECT_EQ(std::wstring(buffer), L"C:\\Spiele\\caf\u00e9.zip");
    // The fallback 7 tells a missing key from a stored 0.
    EXPECT_EQ(GetPrivateProfileIntW(L"Preferences", L"RestoreRemovable", 7, (rig.data / "media.ini").c_str()), 0);
    // The first store is gone before the second opens the same folder, so the values below come
    // from the file.
    rig.store.reset();
    rig.open();
    EXPECT_FALSE(rig.status.restoreRemovable);
    EXPECT_EQ(rig.status.recentMedia[4].front(), L"C:\\Spiele\\caf\u00e9.zip");
}

}  // namespace
#endif
