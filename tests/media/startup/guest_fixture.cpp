/*
 * Builds the disks and asset folders that the start-up tests run on, and reads result images back
 * as plain text. Disk contents go in through the test disk's own writer, with missing parent
 * folders made on the way, while tree and guestText read through the DOS functions of the program.
 * The supplied programs are computed from a length and a seed, so a test can ask for the same
 * bytes again and compare them with what a pass copied. The named fixtures at the end pair a disk
 * filler with an asset change.
 */
#include "tests/media/startup/guest_fixture.h"

#include "diskfs/dos_items.h"
#include "media/sha256.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace guestfixture {

std::vector<uint8_t> bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

FixtureDisk::FixtureDisk()
{
    // The extended boot record formatters write, so fsck.fat finds a consistent label.
    const uint64_t boot = disk_.bootOffset();
    // Offsets are those of the FAT16 boot sector: drive number at 36, extended signature at 38,
    // volume serial at 39, then an 11-byte label and an 8-byte type name. Those two make the 19
    // bytes copied, without the closing NUL.
    disk_.image[boot + 36] = 0x80;
    disk_.image[boot + 38] = 0x29;
    disk_.put32(boot + 39, 0x51505150);
    std::memcpy(&disk_.image[boot + 43], "NO NAME    FAT16   ", 19);
    // The root ends the recursion in folderCluster. Without this entry "C:" has no backslash to
    // cut at, so the function would call itself with the same text for ever; paths must therefore
    // start with an upper-case "C:".
    folders_["C:"] = 0;
}

// Parents come first: for "C:\UTILS\EDITOR" on a new disk it recurses to "C:\UTILS", then to "C:"
// (0), adds UTILS there and EDITOR below it. Keys are compared exactly, so spell a folder the same
// way each time.
uint32_t FixtureDisk::folderCluster(const std::string& dosPath)
{
    auto known = folders_.find(dosPath);
    if (known != folders_.end())
        return known->second;
    size_t cut = dosPath.rfind('\\');
    uint32_t parent = folderCluster(dosPath.substr(0, cut));
    uint32_t cluster = disk_.addFolder(parent, dosPath.substr(cut + 1));
    folders_[dosPath] = cluster;
    return cluster;
}

void FixtureDisk::folder(const std::string& dosPath)
{
    folderCluster(dosPath);
}

void FixtureDisk::file(const std::string& dosPath, const std::vector<uint8_t>& content)
{
    size_t cut = dosPath.rfind('\\');
    disk_.addFile(folderCluster(dosPath.substr(0, cut)), dosPath.substr(cut + 1), content);
}

void FixtureDisk::file(const std::string& dosPath, const std::string& content)
{
    file(dosPath, bytes(content));
}

namespace {

// The folder argument carries no trailing backslash; it is added for the listing. The recursion
// relies on listDosFolder leaving out "." and "..", which would lead back into folders already
// visited.
void collect(const DiskImage& image, const std::string& folder, std::vector<std::string>& rows)
{
    for (const DosDirEntry& entry : listDosFolder(image, folder + "\\")) {
        std::string path = folder + "\\" + entry.name;
        if (entry.isFolder) {
            rows.push_back(path + "\\");
            collect(image, path, rows);
        } else {
            rows.push_back(path + " " + std::to_string(entry.size));
        }
    }
}

std::vector<uint8_t> filled(size_t length, uint8_t seed)
{
    std::vector<uint8_t> data(length);
    // The cast keeps the low 8 bits: with seed 0x4D (77), byte 0 is 77 and byte 32 is 77 + 224 + 1
    // = 302, stored as 46. The i >> 5 term adds 16 from one 512-byte sector to the next, so
    // swapped sectors show up in a comparison.
    for (size_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 5));
    return data;
}

}  // namespace

std::vector<std::string> tree(const DiskImage& image)
{
    std::vector<std::string> rows;
    collect(image, "C:", rows);
    // Sorting frees the expected lists from the order of directory entries.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string guestText(const DiskImage& image, const std::string& dosPath)
{
    try {
        std::vector<uint8_t> content = readDosFile(image, dosPath);
        return std::string(content.begin(), content.end());
    } catch (const std::runtime_error&) {
        // Any runtime_error from the read ends up here, not just a missing file; other exception
        // types pass through.
        return "<absent>";
    }
}

std::vector<uint8_t> suppliedDriver()
{
    return filled(3000, 0x4D);
}

std::vector<uint8_t> suppliedGame()
{
    return filled(1500, 0x47);
}

std::vector<uint8_t> suppliedBasic()
{
    return filled(2100, 0x42);
}

FixtureAssets::FixtureAssets()
{
    write("mouse/CTMOUSE.EXE", suppliedDriver());
    write("mouse/CTMOUSE.TXT", "Serial mouse driver.\r\n");
    write("mouse/COPYING.TXT", "Licence text.\r\n");
    write("bundled/PACKAGES.TXT",
          "# supplied programs\r\nGAMES/ROAMER\r\nDEV/GWBASIC\r\nUTILS/EDITOR\r\nUTILS/CALC.COM\r\n");
    write("bundled/GAMES/ROAMER/ROAMER.EXE", suppliedGame());
    write("bundled/GAMES/ROAMER/LEVELS.DAT", "levels");
    write("bundled/DEV/GWBASIC/GWBASIC.EXE", suppliedBasic());
    write("bundled/DEV/GWBASIC/SAMPLES/HELLO.BAS", "10 PRINT \"HELLO\"\r\n");
    write("bundled/UTILS/EDITOR/EDIT.COM", "edit program");
    write("bundled/UTILS/EDITOR/EDIT.HLP", "edit help");
    write("bundled/UTILS/CALC.COM", "calc program");
}

void FixtureAssets::write(const std::string& relative, const std::vector<uint8_t>& content) const
{
    fs::path file = dir_ / fs::path(relative);
    fs::create_directories(file.parent_path());
    testsupport::writeFile(file, content);
}

void FixtureAssets::write(const std::string& relative, const std::string& content) const
{
    write(relative, bytes(content));
}

void FixtureAssets::remove(const std::string& relative) const
{
    // remove_all accepts a file or a whole folder, and a path that does not exist is no error.
    fs::remove_all(dir_ / fs::path(relative));
}

std::string digestOf(const std::vector<uint8_t>& content)
{
    return sha256Hex(sha256Portable(content));
}

std::vector<PassFixture> passFixtures()
{
    const std::string oldBanner = "@echo off\r\necho Oxbrin DOS environment\r\nver\r\necho.\r\ndir\r\n";
    const std::string oldReadme =
        "Oxbrin Personal Computer 5150\r\nMS-DOS 4.00 is built from MIT-licensed source; see LICENSE.TXT.\r\n";
    auto none = [](const FixtureAssets&) {};
    // The [=] capture copies the old texts into the stored function, which runs after these locals
    // are gone. In "edited user files" the retired digest is that of "edit program" while the disk
    // holds "my own edit", so path and digest disagree there.
    return {
        {"empty disk", [](FixtureDisk&) {}, none},
        {"user start-up files",
         [](FixtureDisk& disk) {
             disk.file("C:\\AUTOEXEC.BAT", "@ECHO OFF\nPROMPT $P$G\nPATH C:\\DOS\n\x1A");
             disk.file("C:\\CONFIG.SYS", "FILES=20\r\n");
             disk.file("C:\\DOS\\MOUSE.COM", "another driver");
         },
         none},
        {"older set-up",
         [=](FixtureDisk& disk) {
             disk.file("C:\\AUTOEXEC.BAT", oldBanner + "path C:\\;C:\\DOCS;C:\\UTILS\r\n");
             disk.file("C:\\README.TXT", oldReadme);
             disk.folder("C:\\APPS");
             disk.file("C:\\DEMOS\\KEEP.TXT", "mine");
             disk.file("C:\\WINDOWS\\SYSTEM.INI", "[boot]\r\nmouse.drv=mouse.drv\r\n");
             disk.file("C:\\WINDOWS\\MOUSE.INI", "[mouse]\r\nMouseType=PS2\r\n");
             disk.file("C:\\UTILS\\OLDTOOL.COM", "retired tool");
             disk.file("C:\\UTILS\\GWBASIC\\GWBASIC.EXE", "old basic");
             disk.file("C:\\DEV\\GWBASIC\\GWBASIC.EXE", suppliedBasic());
         },
         [](const FixtureAssets& assets) {
             assets.write("bundled/RETIRED.TXT", digestOf(bytes("retired tool")) + " C:\\UTILS\\OLDTOOL.COM\r\n");
             assets.write(
                 "bundled/MOVED.TXT",
                 digestOf(bytes("old basic")) + " C:\\UTILS\\GWBASIC\\GWBASIC.EXE C:\\DEV\\GWBASIC\\GWBASIC.EXE\r\n");
         }},
        {"edited user files",
         [](FixtureDisk& disk) {
             disk.file("C:\\UTILS\\EDITOR\\EDIT.COM", "my own edit");
             disk.file("C:\\GAMES\\ROAMER\\ROAMER.EXE", "my own roamer");
             disk.file("C:\\UTILS\\CALC.COM", "my calc");
         },
         [](const FixtureAssets& assets) {
             assets.write("bundled/RETIRED.TXT", digestOf(bytes("edit program")) + " C:\\UTILS\\EDITOR\\EDIT.COM\n");
         }},
    };
}

}  // namespace guestfixture
