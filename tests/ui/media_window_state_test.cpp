// What the Drives and Media window shows for a state: the enable table on every drive and
// while busy, the captions that follow the state, the status and location lines, list rows.
#include "ui/media/media_window_state.h"
#include "ui/media/media_window_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Gives each drive a different state: A: is a read-only floppy with nothing pending, B: is empty,
// C: is a writable hard disk with pending writes, and D: keeps its defaults. The sizes are in
// bytes: 368640 / 1024 is the 360 KB and 33554432 / 1024 the 32768 KB that the status line shows.
MachineStatus statusWithDrives()
{
    MachineStatus status;
    status.drives[0] = {u'A', DriveKind::Floppy, L"C:\\disks\\a.img", L"GAMES", L"360 KB floppy", true, true};
    status.drives[0].imageSize = 368640;
    status.drives[1].mounted = false;
    status.drives[2] = {u'C', DriveKind::HardDisk, L"C:\\data\\HardDisk.img", L"HardDisk", L"FAT16 hard disk", true};
    status.drives[2].imageSize = 33554432;
    status.drives[2].dirty = true;
    return status;
}

// Asks about every button in the table, the drive row included, so a newly added button that is
// enabled here makes the expected sets fail until it is listed.
std::set<int32_t> enabledIds(int32_t drive, const MachineStatus& status, bool busy)
{
    std::set<int32_t> ids;
    for (const MediaButton& button : mediaButtons()) {
        if (mediaButtonEnabled(button.id, drive, status, busy))
            ids.insert(button.id);
    }
    return ids;
}

TEST(MediaWindowState, EnableTableOnEachDriveAndWhileBusy)
{
    const MachineStatus status = statusWithDrives();
    // These ids stay enabled on each of the four drives while idle; D: adds nothing to them. Being
    // busy still switches them off.
    const std::set<int32_t> always{2001, 2002, 2003, 2004, 2005, 2011, 2012, 2013,
                                   2014, 2015, 2016, 2017, 2018, 2019, 2020};
    // Works on a copy of the common set, so the extras of one drive do not leak into the next
    // expectation.
    auto with = [&](std::initializer_list<int32_t> extra) {
        std::set<int32_t> ids = always;
        ids.insert(extra);
        return ids;
    };
    // Compared with B:, the mounted floppy adds 2022 and 2023, while 2006, 2021 and 2031 are
    // enabled on an empty bay too.
    EXPECT_EQ(enabledIds(0, status, false), with({2006, 2021, 2022, 2023, 2031}));
    EXPECT_EQ(enabledIds(1, status, false), with({2006, 2021, 2031})) << "B: holds nothing";
    EXPECT_EQ(enabledIds(2, status, false),
              with({2008, 2009, 2010, 2022, 2023, 2024, 2025, 2026, 2027, 2028, 2029, 2030, 2031}));
    EXPECT_EQ(enabledIds(3, status, false), always) << "D: needs no drive buttons only";
    for (int32_t drive = 0; drive < 4; ++drive)
        EXPECT_TRUE(enabledIds(drive, status, true).empty()) << drive;
}

TEST(MediaWindowState, CaptionsFollowTheState)
{
    MachineStatus status = statusWithDrives();
    // The caption of 2031 depends on the drive, that of 2022 on the drive's write protection, and
    // that of 2020 on a setting of the whole machine, which is on by default. The caption of 2017
    // is fixed.
    EXPECT_EQ(mediaButtonCaption(2031, 2, status), L"Add Program...");
    EXPECT_EQ(mediaButtonCaption(2031, 0, status), L"Insert / Change...");
    EXPECT_EQ(mediaButtonCaption(2022, 0, status), L"Protection: On");
    EXPECT_EQ(mediaButtonCaption(2022, 2, status), L"Protection: Off");
    EXPECT_EQ(mediaButtonCaption(2020, 2, status), L"Restore Floppies: On");
    status.restoreRemovable = false;
    EXPECT_EQ(mediaButtonCaption(2020, 2, status), L"Restore Floppies: Off");
    EXPECT_EQ(mediaButtonCaption(2017, 2, status), L"Drive Information");
}

TEST(MediaWindowState, StatusAndLocationLines)
{
    MachineStatus status = statusWithDrives();
    EXPECT_EQ(mediaStatusText(0, status), L"A:  GAMES\r\n360 KB floppy  |  Read only  |  360 KB  |  Flushed");
    EXPECT_EQ(mediaStatusText(2, status),
              L"C:  HardDisk\r\nFAT16 hard disk  |  Writable  |  32768 KB  |  Pending writes");
    // Only the start of the text is compared here; the counts 15 and 27 are the lengths of the
    // expected literals and must change along with them.
    EXPECT_EQ(mediaStatusText(1, status).substr(0, 15), L"B:  Starting...");
    EXPECT_EQ(mediaStatusText(3, status).substr(0, 27), L"D: CD-ROM is unavailable.\r\n");

    // The same DOS folder is passed in all three calls. C: shows it, A: shows its image path
    // instead, and the last argument replaces the location by the recent-media line.
    EXPECT_EQ(mediaLocationText(2, status, "C:\\GAMES", false), L"C:\\GAMES");
    EXPECT_EQ(mediaLocationText(0, status, "C:\\GAMES", false), L"C:\\disks\\a.img");
    EXPECT_EQ(mediaLocationText(2, status, "C:\\GAMES", true), L"Recent media - double-click to mount or import");
}

TEST(MediaWindowState, FolderRowsShowTypeSizeAndDateWithTwoDigitMinutes)
{
    // 1994-3-7 9:05
    const uint16_t date = static_cast<uint16_t>(((1994 - 1980) << 9) | (3 << 5) | 7);
    // FAT packs the hour from bit 11 and the minute from bit 5, so 9:05 is 18432 + 160 = 18592.
    // The date word holds years since 1980 from bit 9, the month from bit 5 and the day below.
    const uint16_t time = static_cast<uint16_t>((9 << 11) | (5 << 5));
    // A folder has an empty size cell while an empty file shows 0, so the two can be told apart.
    // The date 0x21 is year 0, month 1, day 1, which reads as 1980-1-1.
    const std::vector<DosDirEntry> entries{
        {"GAMES", true, 0, date, time}, {"EMPTY.TXT", false, 0, date, time}, {"KEEN.EXE", false, 123456, 0x21, 0}};
    EXPECT_EQ(folderRows(entries), (std::vector<MediaListRow>{{L"GAMES", L"Folder", L"", L"1994-3-7 9:05"},
                                                              {L"EMPTY.TXT", L"File", L"0", L"1994-3-7 9:05"},
                                                              {L"KEEN.EXE", L"File", L"123456", L"1980-1-1 0:00"}}));
}

TEST(MediaWindowState, MinutesHaveTwoDigitsAndTheRestNoLeadingZeros)
{
    struct Case {
        int hour;
        int minute;
        const wchar_t* text;
    };
    const uint16_t date = static_cast<uint16_t>(((2024 - 1980) << 9) | (12 << 5) | 31);
    for (const Case& c : {Case{9, 0, L"2024-12-31 9:00"}, Case{9, 5, L"2024-12-31 9:05"},
                          Case{23, 59, L"2024-12-31 23:59"}, Case{0, 10, L"2024-12-31 0:10"}}) {
        // The low five bits count two-second steps, so 29 means 58 seconds. The expected texts
        // neither show them nor round the minute up: 9:00:58 stays 9:00.
        const uint16_t time = static_cast<uint16_t>((c.hour << 11) | (c.minute << 5) | 29);
        EXPECT_EQ(fatDateTimeText(date, time), c.text) << c.hour << ":" << c.minute;
    }
}

}  // namespace
