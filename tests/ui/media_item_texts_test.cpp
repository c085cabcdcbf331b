// Texts of the smaller media actions: the recent list (order and rows), the drive summary
// and drive information, the DOS launch hint, and typed DOS names narrowed.
#include "ui/media/media_item_texts.h"
#include "ui/media/media_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lists are filled out of display order on purpose, so the expected sequence can come from the
// function and not from the order of assignment.
TEST(RecentItems, FloppiesComeBeforeHardDisksAndEachListKeepsItsOrder)
{
    MachineStatus status;
    status.recentMedia[static_cast<size_t>(RecentMediaList::Archive)] = {L"C:\\zips\\games.zip"};
    status.recentMedia[static_cast<size_t>(RecentMediaList::HardDisk)] = {L"C:\\disks\\new.img", L"C:\\disks\\old.img"};
    status.recentMedia[static_cast<size_t>(RecentMediaList::Folder)] = {L"D:\\Programs\\Editor"};
    status.recentMedia[static_cast<size_t>(RecentMediaList::Floppy)] = {L"C:\\floppies\\b.img", L"C:\\floppies\\a.img"};
    // The leading number is the kind of media: 0 floppy, 1 hard disk, 3 folder, 4 archive. Kind 2,
    // optical, has no entry here, so the numbers skip it. Within a kind the order stays as stored:
    // b.img before a.img shows that nothing is sorted by name.
    const std::vector<RecentItem> expected{{0, L"C:\\floppies\\b.img"},  {0, L"C:\\floppies\\a.img"},
                                           {1, L"C:\\disks\\new.img"},   {1, L"C:\\disks\\old.img"},
                                           {3, L"D:\\Programs\\Editor"}, {4, L"C:\\zips\\games.zip"}};
    EXPECT_EQ(recentItemsOf(status), expected);
    EXPECT_TRUE(recentItemsOf(MachineStatus{}).empty());
}

TEST(RecentItems, RowsShowTheLastComponentTheTypeNoSizeAndTheFullPath)
{
    struct Case {
        RecentItem item;
        MediaListRow row;
    };
    // The name is what follows the last separator, and both kinds of slash count:
    // C:\mixed/zips\all.zip gives all.zip. A path that ends in a separator therefore gets an empty
    // name, and one without a separator is its own name. The last column keeps the path untouched.
    const std::vector<Case> cases{
        {{0, L"C:\\floppies\\dos.img"}, {L"dos.img", L"Floppy", L"", L"C:\\floppies\\dos.img"}},
        {{1, L"/home/user/disks/c.hdd"}, {L"c.hdd", L"Hard disk", L"", L"/home/user/disks/c.hdd"}},
        {{2, L"C:\\cd\\game.iso"}, {L"game.iso", L"Optical", L"", L"C:\\cd\\game.iso"}},
        {{3, L"D:\\Programs\\Editor\\"}, {L"", L"Folder / files", L"", L"D:\\Programs\\Editor\\"}},
        {{4, L"C:\\mixed/zips\\all.zip"}, {L"all.zip", L"ZIP archive", L"", L"C:\\mixed/zips\\all.zip"}},
        {{3, L"bare-name"}, {L"bare-name", L"Folder / files", L"", L"bare-name"}},
    };
    for (const Case& each : cases) {
        // One item per call ties a failure to its path; the size assertion keeps rows[0] from
        // being read out of an empty vector.
        const std::vector<MediaListRow> rows = recentRows({each.item});
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0], each.row) << each.item.path;
    }
}

// Three contrasting drives for the tests below: A: holds a write-protected floppy, B: is empty but
// still carries a label, and C: is a writable hard disk with pending writes.
MachineStatus statusWithDrives()
{
    MachineStatus status;
    status.drives[0] = {u'A', DriveKind::Floppy, L"C:\\data\\Media\\floppy-1.img", L"GAMES", L"360 KB", true, true};
    status.drives[1] = {u'B', DriveKind::Floppy, L"", L"stale label", L"", false, false};
    // The last initialiser is left out, so the read-only flag keeps its default; the summary
    // expected for C: depends on that being "writable".
    status.drives[2] = {u'C', DriveKind::HardDisk, L"C:\\data\\HardDisk.img", L"HardDisk", L"FAT16", true};
    status.drives[2].dirty = true;
    return status;
}

TEST(DriveSummary, LetterLabelOrEmptyProtectionAndTheHint)
{
    MachineStatus status = statusWithDrives();
    EXPECT_EQ(driveSummaryText(0, status), L"A: GAMES - write protected - click to manage media");
    EXPECT_EQ(driveSummaryText(1, status), L"B: Empty - writable - click to manage media")
        << "an empty drive shows Empty, whatever label it kept";
    EXPECT_EQ(driveSummaryText(2, status), L"C: HardDisk - writable - click to manage media");
    // Protection is reported even for an empty drive, independently of whether a disk is present.
    status.drives[1].readOnly = true;
    EXPECT_EQ(driveSummaryText(1, status), L"B: Empty - write protected - click to manage media");
    EXPECT_EQ(driveSummaryText(4, status), L"");
}

TEST(DriveInformation, SummaryWorkingCopyAndPendingWrites)
{
    const MachineStatus status = statusWithDrives();
    // B: has no path, so its line stays blank: the heading's line end plus the two that follow the
    // path make three in a row.
    EXPECT_EQ(driveInformationText(1, status),
              L"B: Empty - writable - click to manage media\n\nSaved working copy:\n\n\nPending writes: No");
    // The text opens with the same sentence as driveSummaryText, then gives the path, and the
    // dirty flag turns the last line to Yes.
    EXPECT_EQ(driveInformationText(2, status),
              L"C: HardDisk - writable - click to manage media\n\nSaved working copy:\nC:\\data\\HardDisk.img\n\n"
              L"Pending writes: Yes");
}

TEST(LaunchCommand, NamesTheFolderAndProgramOrAsksForOne)
{
    const DosDirEntry game{"GAME.EXE", false, 1000, 0, 0};
    EXPECT_EQ(launchCommandText("C:\\GAMES\\DOOM", &game),
              L"At the DOS prompt, type:\n\nCD \\GAMES\\DOOM\nGAME.EXE\n\nThis runs inside DOS, never on Windows.");
    const DosDirEntry setup{"SETUP.BAT", false, 10, 0, 0};
    EXPECT_EQ(launchCommandText("C:\\", &setup),
              L"At the DOS prompt, type:\n\nCD \\\nSETUP.BAT\n\nThis runs inside DOS, never on Windows.");
    const DosDirEntry command{"EDIT.COM", false, 10, 0, 0};
    EXPECT_NE(launchCommandText("C:\\DOS", &command).find(L"CD \\DOS\nEDIT.COM\n"), std::wstring::npos);

    // Near misses: a directory with a program's name, another extension, an extension in lower
    // case, EXE in the middle of the name, and EXE without a dot. The match is on the exact ending
    // of a file's name.
    const std::vector<DosDirEntry> notPrograms{{"GAMES.EXE", true, 0, 0, 0},
                                               {"README.TXT", false, 1, 0, 0},
                                               {"GAME.exe", false, 1, 0, 0},
                                               {"GAME.EXE.TXT", false, 1, 0, 0},
                                               {"EXE", false, 1, 0, 0}};
    for (const DosDirEntry& entry : notPrograms)
        EXPECT_EQ(launchCommandText("C:\\GAMES", &entry), mediaitemtext::kSelectProgram) << entry.name;
    // A null entry stands for no selection and gets the same request to pick a program.
    EXPECT_EQ(launchCommandText("C:\\GAMES", nullptr), mediaitemtext::kSelectProgram);
}

}  // namespace
