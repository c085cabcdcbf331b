// Fixture C: disks and assets folders for the start-up pass tests: disks built byte
// by byte (independent of the C: operations under test), assets written as host files.
#pragma once

#include "diskfs/disk_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_disk.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace guestfixture {

std::vector<uint8_t> bytes(const std::string& text);

// A small FAT16 C: to which files are added by full DOS path; missing folders are made.
class FixtureDisk {
public:
    FixtureDisk();
    void folder(const std::string& dosPath);
    void file(const std::string& dosPath, const std::string& content);
    void file(const std::string& dosPath, const std::vector<uint8_t>& content);
    const DiskImage& image() const { return disk_.image; }

private:
    uint32_t folderCluster(const std::string& dosPath);

    testdisk::TestDisk disk_;
    std::map<std::string, uint32_t> folders_;
};

// "C:\NAME" for folders (with a trailing '\') and "C:\NAME size" for files, whole tree.
std::vector<std::string> tree(const DiskImage& image);
// The DOS file's content as text, or "<absent>".
std::string guestText(const DiskImage& image, const std::string& dosPath);

// The supplied mouse driver files and the bundled software, as written for the tests.
std::vector<uint8_t> suppliedDriver();
std::vector<uint8_t> suppliedGame();   // bundled/GAMES/ROAMER/ROAMER.EXE
std::vector<uint8_t> suppliedBasic();  // bundled/DEV/GWBASIC/GWBASIC.EXE

// An assets folder: mouse/ with the three driver files, bundled/ with three manifests
// and the packages GAMES/ROAMER (folder), DEV/GWBASIC (folder), UTILS/EDITOR (folder)
// and UTILS/CALC.COM (file).
class FixtureAssets {
public:
    FixtureAssets();
    const std::filesystem::path& path() const { return dir_.path(); }
    void write(const std::string& relative, const std::vector<uint8_t>& content) const;
    void write(const std::string& relative, const std::string& content) const;
    void remove(const std::string& relative) const;

private:
    testsupport::TempDir dir_;
};

// The SHA-256 text of the bytes.
std::string digestOf(const std::vector<uint8_t>& content);

// A named disk for the all-passes checks: how to build it and what assets it needs.
struct PassFixture {
    std::string name;
    std::function<void(FixtureDisk&)> fillDisk;
    std::function<void(const FixtureAssets&)> adjustAssets;
};
std::vector<PassFixture> passFixtures();

// A fixture's disk and assets, built.
struct BuiltFixture {
    explicit BuiltFixture(const PassFixture& fixture)
    {
        fixture.adjustAssets(assets);
        fixture.fillDisk(disk);
    }
    FixtureAssets assets;
    FixtureDisk disk;
};

}  // namespace guestfixture
