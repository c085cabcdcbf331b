/*
 * Checks what a media store makes of a data folder and its media.ini at start-up, and separately
 * the rules for comparing and accepting paths. The start-up tests put the files, settings and
 * armed back-end faults into a StoreRig first and call open() afterwards, because the drives are
 * mounted while the store is constructed. The outcome is read from three places: the text of the
 * exception, the MachineStatus in the rig and the back end's call log. The path tests call the
 * helper functions directly and need no store.
 */
#include "tests/media/media_store_fixture.h"

#include "host/host_fs.h"
#include "media/media_paths.h"
#include "tests/support/test_disk.h"

#include <gtest/gtest.h>

#include <cwctype>
#include <functional>

namespace fs = std::filesystem;
using namespace mediatest;

namespace {

// The text ends in a space because the cause of the failure follows it, as the "dot-dot floppy"
// row spells out in full.
constexpr char kFloppyNotice[] = "A saved floppy was unavailable. Its drive is empty; C: started normally. ";
// Whether this platform's library can make folder links.
bool linksWork()
{
    // Tried for real in a scratch folder, since the answer depends on the library and on the
    // account's rights. The error_code overload reports a refusal instead of throwing.
    testsupport::TempDir temp;
    std::error_code error;
    fs::create_directory_symlink(temp.path(), temp / "link", error);
    return !error;
}

constexpr char kPrepared[] = "unmount 128|mount 128 w HardDisk.img|boot 128";

// Puts a bar between calls but none before the first, so {"reset", "boot 128"} becomes "reset|boot
// 128" and an empty log becomes "". One string lets a row compare the calls and their order at
// once.
std::string joined(const std::vector<std::string>& calls)
{
    std::string text;
    for (const std::string& call : calls)
        text += (text.empty() ? "" : "|") + call;
    return text;
}

// One start of the store and what it must leave behind. The notice, labels and calls are compared
// only when the start succeeds, so rows with a fatal text leave them empty or null.
struct RestoreCase {
    const char* name;
    const char* ini;  // nullptr: no media.ini
    // Runs after media.ini is written and before the store is opened; an empty function is
    // skipped.
    std::function<void(StoreRig&)> setUp;
    const char* fatal;   // "" when the start succeeds; null: any fatal text
    // Searched for as a part of the notice, while "" demands that there is no notice at all. It
    // must not be null, because a std::string is built from it.
    const char* notice;  // the status's notice
    // Null skips the comparison, as it does for calls.
    const char* labels;  // "A|B|C" labels
    const char* calls;   // the back end's calls
};

TEST(MediaStoreRestore, SavedDrivesTable)
{
    const std::string outside = "Unable to initialize drive C:. ";
    // The fault rows count mounts from the start. Without media.ini, A:'s DOS.img is mount 1, C:
    // is mount 2 and C:'s return after the driver check is mount 3, so failing call 2 stops C:
    // itself and call 3 stops its return. With only B=DOS.img saved, A: still gets its default as
    // mount 1, which makes call 2 the one for B:.
    const RestoreCase cases[] = {
        {"no settings file", nullptr, nullptr, "", "", "Saved DOS floppy|Empty|Oxbrin system disk",
         "mount 0 w DOS.img|mount 128 w HardDisk.img|unmount 128|mount 128 w HardDisk.img|boot 128"},
        {"removable restore off", "[Preferences]\nRestoreRemovable=0\n[Drives]\nA=DOS.img\nB=DOS.img\n", nullptr, "",
         "", "Empty|Empty|Oxbrin system disk",
         "mount 128 w HardDisk.img|unmount 128|mount 128 w HardDisk.img|boot 128"},
        {"dot-dot floppy", "[Drives]\nA=Media\\..\\..\\DOS.img\n", nullptr, "",
         "A saved floppy was unavailable. Its drive is empty; C: started normally. Invalid saved media path.",
         "Empty|Empty|Oxbrin system disk", nullptr},
        {"drive-relative floppy", "[Drives]\nA=C:DOS.img\n", nullptr, "", "Invalid saved media path.", nullptr,
         nullptr},
        {"network floppy", "[Drives]\nA=\\\\server\\share\\DOS.img\n", nullptr, "", "Invalid saved media path.",
         nullptr, nullptr},
        {"rooted floppy", "[Drives]\nA=/DOS.img\n", nullptr, "", "Invalid saved media path.", nullptr, nullptr},
        {"floppy that will not mount", "[Drives]\nB=DOS.img\n", [](StoreRig& rig) { rig.backend.failAt["mount"] = 2; },
         "", "The saved media cannot be opened.", "Saved DOS floppy|Empty|Oxbrin system disk", nullptr},
        {"two failing floppies tell of B:", "[Drives]\nA=..\\x.img\nB=nothing.img\n", nullptr, "", "nothing.img",
         "Empty|Empty|Oxbrin system disk", nullptr},
        {"B: label defaults", "[Drives]\nB=DOS.img\n[Names]\nA=Mine\n", nullptr, "", "",
         "Mine|Oxbrin system disk|Oxbrin system disk", nullptr},
        {"empty C:", "[Drives]\nC=\n", nullptr, "No C: hard disk is selected. Restore a valid backup.", "", nullptr,
         nullptr},
        {"C: naming a floppy", "[Drives]\nC=DOS.img\n", nullptr,
         "Unable to initialize drive C:. The saved image is not a compatible disk.", "", nullptr, nullptr},
        {"C: outside by dot-dot", "[Drives]\nC=..\\HardDisk.img\n", nullptr,
         "Unable to initialize drive C:. Invalid saved media path.", "", nullptr, nullptr},
        {"C: through a link pointing out", "[Drives]\nC=Out\\HardDisk.img\n",
         [](StoreRig& rig) {
             // A valid disk waits at the far end of the link, so the row fails because of where
             // the path leads and not because of a missing or damaged image.
             fs::create_directories(rig.temp / "elsewhere");
             fs::copy_file(rig.data / "HardDisk.img", rig.temp / "elsewhere" / "HardDisk.img");
             std::error_code error;  // where no link can be made, the path is missing: fatal too
             fs::create_directory_symlink(rig.temp / "elsewhere", rig.data / "Out", error);
         },
         linksWork() ? "Unable to initialize drive C:. Saved media points outside the machine folder." : nullptr, "",
         nullptr, nullptr},
        {"C: that will not mount", nullptr, [](StoreRig& rig) { rig.backend.failAt["mount"] = 2; },
         "Unable to initialize drive C:. The saved media cannot be opened.", "", nullptr, nullptr},
        {"write-protected C:", "[ReadOnly]\nC=1\n", nullptr, "",
         "C: is write protected. Mouse hardware is available, but install a serial DOS mouse driver on this disk to "
         "use it.",
         nullptr, "mount 0 w DOS.img|mount 128 r HardDisk.img|boot 128"},
        {"C: whose first release fails", nullptr, [](StoreRig& rig) { rig.backend.failAt["unmount"] = 1; },
         "C: could not flush before checking the DOS mouse driver.", "", nullptr, nullptr},
        {"C: that will not come back", nullptr, [](StoreRig& rig) { rig.backend.failAt["mount"] = 3; },
         "C: could not reopen after checking the mouse driver.", "", nullptr, nullptr},
    };
    for (const RestoreCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A new rig for each row gives it its own folder, call log and fault counters.
        StoreRig rig;
        if (row.ini)
            rig.writeIni(row.ini);
        if (row.setUp)
            row.setUp(rig);
        // Taken after setUp and right before the start, so any difference found later was made by
        // the start.
        std::vector<uint8_t> iniBefore =
            row.ini ? testsupport::readFile(rig.data / "media.ini") : std::vector<uint8_t>{};
        std::string fatal;
        try {
            rig.open();
        } catch (const std::exception& error) {
            // A fatal start shows itself as an exception from the constructor; the text stays
            // empty when nothing is thrown.
            fatal = error.what();
        }
        if (row.fatal) {
            EXPECT_EQ(fatal, row.fatal);
        } else {
            // Reached only where no folder link could be made: the start must still fail, but the
            // wording is left open.
            EXPECT_NE(fatal, "");
        }
        if (row.ini) {
            EXPECT_EQ(testsupport::readFile(rig.data / "media.ini"), iniBefore) << "reading changed media.ini";
        } else {
            EXPECT_FALSE(fs::exists(rig.data / "media.ini"));
        }
        // Checked before fatal rows leave the loop: both folders must exist even when the start
        // failed.
        EXPECT_TRUE(fs::is_directory(rig.data / "Media"));
        EXPECT_TRUE(fs::is_directory(rig.data / "Backups"));
        if (!fatal.empty())
            continue;
        std::string notice = narrow(rig.status.notice);
        // An empty text is found in every string, so the rows without a notice need an exact
        // comparison instead of the search below.
        if (std::string(row.notice).empty()) {
            EXPECT_EQ(notice, "");
        } else {
            EXPECT_NE(notice.find(row.notice), std::string::npos) << notice;
        }
        // rfind with position 0 tests for a prefix. A notice that begins like the floppy message
        // must carry the whole sentence, which also covers rows that name only the cause.
        if (notice.rfind("A saved floppy", 0) == 0) {
            EXPECT_EQ(notice.rfind(kFloppyNotice, 0), 0u);
        }
        if (row.labels) {
            std::string labels;
            for (int i = 0; i < 3; ++i)
                labels += (i ? "|" : "") + narrow(rig.status.drives[i].label);
            EXPECT_EQ(labels, row.labels);
        }
        if (row.calls) {
            EXPECT_EQ(joined(rig.backend.calls), row.calls);
        }
        EXPECT_TRUE(rig.status.drives[2].mounted);
        // The separate floppy label is blank while A: is empty, although the drive record then
        // shows a label such as "Empty".
        EXPECT_EQ(rig.status.floppyLabels[0], rig.status.drives[0].mounted ? rig.status.drives[0].label : L"");
    }
    (void)outside;
    (void)kPrepared;
}

TEST(MediaStoreRestore, DriveRecordsAndDefaults)
{
    StoreRig rig;
    rig.open();
    const MachineStatus& status = rig.status;
    EXPECT_TRUE(status.restoreRemovable);
    for (const auto& list : status.recentMedia) {
        EXPECT_TRUE(list.empty());
    }
    const char* letters = "ABCD";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(status.drives[i].letter, static_cast<char16_t>(letters[i]));
        // D: counts as present too, even though its record says below that it is not supported.
        EXPECT_TRUE(status.drives[i].present);
    }
    EXPECT_EQ(status.drives[3].label, L"CD-ROM is not supported by this machine");
    EXPECT_FALSE(status.drives[3].supported);
    EXPECT_EQ(status.drives[2].format, L"FAT16");
    EXPECT_EQ(status.drives[2].imageSize, fs::file_size(rig.data / "HardDisk.img"));
    EXPECT_FALSE(status.drives[2].removable);
    // No settings were written, so this is the default floppy, reported with its full path and not
    // as the bare name.
    EXPECT_EQ(status.floppyImages[0], hostWideText(rig.data / "DOS.img"));
}

TEST(MediaStoreRestore, TablesThatDisagreeMountWithoutPasses)
{
    StoreRig rig;
    std::vector<uint8_t> image = testsupport::readFile(rig.data / "HardDisk.img");
    testdisk::TestDisk layout;                              // same geometry as smallHardDisk
    // The second table starts fatBytes after the first, and FAT16 entries take two bytes, so
    // offset 4 is the entry of cluster 2. Flipping one bit there makes the copies differ while the
    // first table stays intact.
    image[layout.fatOffset + layout.fatBytes + 4] ^= 0x01;  // second table only
    testsupport::writeFile(rig.data / "HardDisk.img", image);
    bool passesRan = false;
    // Replaces the rig's default runner only to record whether it is called; it has to be set
    // before open().
    rig.passes = [&](DiskImageView, const fs::path&, const fs::path&) {
        passesRan = true;
        return std::optional<DiskImage>();
    };
    rig.open();
    EXPECT_FALSE(passesRan);
    EXPECT_TRUE(rig.status.drives[2].mounted);
    EXPECT_EQ(rig.status.notice, mediatext::kTablesDisagreeNotice);
    // An ordinary start would release and remount C: before choosing the boot drive. That pair is
    // absent here because the passes are skipped.
    EXPECT_EQ(joined(rig.backend.calls), "mount 0 w DOS.img|mount 128 w HardDisk.img|boot 128");

    // Changes from Windows keep failing with the validation message.
    MediaRequest request;
    request.kind = MediaRequestKind::ModifyEntry;
    request.dosName = "NEW";
    MediaResult result = rig.store->handleRequest(request);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(narrow(result.message), "The two C: allocation tables disagree. Restore a valid backup first.");
    // The refused change must leave the file byte for byte as it was, with the differing bit still
    // in it.
    EXPECT_EQ(testsupport::readFile(rig.data / "HardDisk.img"), image);

    // Any other damage stays fatal.
    StoreRig broken;
    std::vector<uint8_t> other = testsupport::readFile(broken.data / "HardDisk.img");
    // The same bit flips in both tables, so cluster 2's entries still match each other and this
    // damage is more than a disagreement between the copies.
    other[layout.fatOffset + 4] ^= 0x01;
    other[layout.fatOffset + layout.fatBytes + 4] ^= 0x01;
    other[layout.fatOffset + 6] = 0x05;  // a chain into a free cluster, in both tables alike but for one
    testsupport::writeFile(broken.data / "HardDisk.img", other);
    EXPECT_THROW(broken.open(), std::runtime_error);
}

TEST(MediaStoreRestore, RecentLists)
{
    StoreRig rig;
    rig.writeIni("[RecentFloppy]\n0=C:\\a.img\n1=\n2=C:\\c.img\n");
    rig.open();
    // The blank entry 1 is dropped and the list closes up, so c.img moves from key 2 to position
    // 1.
    EXPECT_EQ(rig.status.recentMedia[0], (std::vector<std::wstring>{L"C:\\a.img", L"C:\\c.img"}));
    rig.store->addRecent(RecentMediaList::Floppy, L"C:\\new.img");
    std::string ini = rig.iniText();
    // All ten keys are written, the unused ones blank, so no older entry can survive behind a
    // shorter list.
    EXPECT_NE(ini.find("[RecentFloppy]\n0=C:\\new.img\n1=C:\\a.img\n2=C:\\c.img\n3=\n4=\n5=\n6=\n7=\n8=\n9=\n"),
              std::string::npos)
        << ini;

    // Equal paths move to the front; letter case makes another entry; ten at most.
    auto& folders = rig.status.recentMedia[3];
    for (int i = 1; i <= 5; ++i)
        rig.store->addRecent(RecentMediaList::Folder, L"C:\\f" + std::to_wstring(i));
    // Same path as C:\f1 with the other slash: the count stays at five, and the entry takes the
    // new spelling as it moves to the front.
    rig.store->addRecent(RecentMediaList::Folder, L"C:/f1");
    EXPECT_EQ(folders.size(), 5u);
    EXPECT_EQ(folders.front(), L"C:/f1");
    // The literal holds two backslashes. They count as one separator, but F1 differs from f1 in
    // case, so a sixth entry appears; the doubled f2 below matches an existing one.
    rig.store->addRecent(RecentMediaList::Folder, L"C:\\\\F1");
    EXPECT_EQ(folders.size(), 6u);
    rig.store->addRecent(RecentMediaList::Folder, L"C:\\\\f2");
    EXPECT_EQ(folders.size(), 6u);
    // Ten new folders push out all six earlier ones, leaving g19 at the front down to g10 at the
    // back.
    for (int i = 10; i < 20; ++i)
        rig.store->addRecent(RecentMediaList::Folder, L"C:\\g" + std::to_wstring(i));
    EXPECT_EQ(folders.size(), 10u);
    EXPECT_EQ(folders.front(), L"C:\\g19");
    EXPECT_EQ(folders.back(), L"C:\\g10");

    // The next start reads what was written.
    StoreRig again;
    // Only media.ini is carried over, so the lists in the second rig can come from nowhere but
    // that file.
    fs::copy_file(rig.data / "media.ini", again.data / "media.ini");
    again.open();
    EXPECT_EQ(again.status.recentMedia[3], folders);
    EXPECT_EQ(again.status.recentMedia[0].front(), L"C:\\new.img");
}

TEST(MediaStorePaths, WithinFolderTable)
{
    testsupport::TempDir temp;
    fs::path data = temp / "Machine café";
    fs::create_directories(data / "Media");
    // Its name begins with the whole name of the data folder, so a plain text prefix test would
    // wrongly take it for a part of that folder.
    fs::create_directories(temp / "Machine café2");
    fs::create_directories(temp / "outside");
    std::error_code linkError;  // MinGW's library makes no links: the link row runs natively
    fs::create_directory_symlink(temp / "outside", data / "link", linkError);
    struct Row {
        fs::path path;
        fs::path folder;
        bool within;
    };
    std::wstring upper = hostWideText(data);
    for (wchar_t& ch : upper)
        ch = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(ch)));
    // The rows need not name existing files: "new/deeper" is still within. Dot-dot parts are
    // resolved before judging, so Media/../x.img stays inside while ../outside/x.img leaves. A
    // link is judged by its target, letter case is ignored, and a folder lies within itself, with
    // or without a trailing separator.
    const Row rows[] = {
        {data, data, true},
        {data / "Media" / "x.img", data, true},
        {data / "new" / "deeper" / "x.img", data, true},
        {hostPathFromWide(upper) / "Media", data, true},
        {temp / "Machine café2" / "x.img", data, false},
        {data / ".." / "outside" / "x.img", data, false},
        {data / "Media" / ".." / "x.img", data, true},
        {data / "link" / "x.img", data, false},
        {data / "Media", data / "Media" / "", true},
        {temp / "outside", temp.path().root_path(), true},
        {temp.path().root_path(), data, false},
    };
    for (const Row& row : rows) {
        if (linkError && row.path == data / "link" / "x.img")
            continue;  // no link could be made here
        EXPECT_EQ(isPathWithinFolder(row.path, row.folder), row.within) << row.path << " in " << row.folder;
    }
}

TEST(MediaStorePaths, SavedPathAndRecentRules)
{
    // Two dots inside a name, as in a..b.img, are harmless; only a whole component of ".." is
    // refused.
    for (const wchar_t* plain : {L"DOS.img", L"Media\\floppy-1-2-3.img", L"Media/x.img", L"a..b.img"}) {
        EXPECT_TRUE(isPlainRelativePath(plain)) << narrow(plain);
    }
    // Covers the empty path, dot-dot at the start, middle and end, drive prefixes with and without
    // a root, network and device paths, and a leading separator of either kind.
    for (const wchar_t* unsafe : {L"", L"..", L"Media\\..\\x", L"../x", L"C:x.img", L"C:\\x.img", L"\\\\srv\\s\\x",
                                  L"\\x.img", L"/x.img", L"x\\..", L"\\\\?\\C:\\x"})
        EXPECT_FALSE(isPlainRelativePath(unsafe)) << narrow(unsafe);
    EXPECT_TRUE(sameRecentPath(L"C:\\a\\b", L"C:/a//b"));
    EXPECT_FALSE(sameRecentPath(L"C:\\a\\b", L"c:\\a\\b"));
    EXPECT_FALSE(sameRecentPath(L"C:\\a", L"C:\\a\\"));
    // Doubled separators collapse inside a path but not at its start, where two of them mark a
    // network path and one a rooted path.
    EXPECT_FALSE(sameRecentPath(L"\\\\server\\x", L"\\server\\x"));
    EXPECT_EQ(lastPathComponent(L"C:\\disks/game.img"), L"game.img");
}

}  // namespace
