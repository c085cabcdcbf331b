// Disk controller: geometry, CHS addressing, every failure path, ports, boot and the
// image lifecycle. Images are sparse in-memory images whose sectors carry their own
// numbers, plus real host files where the file's size on disk matters.
#include "pc/disk.h"
#include "host/host_file.h"
#include "pc/memory.h"
#include "pc/pc.h"
#include "tests/pc/sector_image.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

using testsupport::SectorImage;

namespace {

// These sizes are the products of standard diskette geometries with 512-byte sectors, so the
// expected register values below can be checked by hand: 40 cylinders * 1 head * 8 sectors * 512 =
// 163,840 here, and 80 * 2 * 18 * 512 = 1,474,560 for the 1.44M one.
constexpr int64_t kFloppy160K = 163840;
constexpr int64_t kFloppy360K = 368640;
constexpr int64_t kFloppy720K = 737280;
constexpr int64_t kFloppy1200K = 1228800;
constexpr int64_t kFloppy1440K = 1474560;
// Hard disks are measured in cylinders of 16 heads * 63 sectors * 512 bytes = 516,096 bytes, or
// 1,008 sectors. The addressing cases below rely on that shape.
constexpr int64_t kCylinderBytes = DISK_HARD_DISK_CYLINDER_BYTES;
constexpr int64_t kHardDisk20M = 40 * kCylinderBytes;  // 20,643,840

constexpr uint32_t kBuffer = 0x10000;  // guest transfer buffer (ES = 0x1000, BX = 0)

// The INT 13h registers a caller sets.
struct Int13 {
    // The defaults let a test name just the registers it cares about. Sector defaults to 0, which
    // is not a valid sector number, so a transfer that should work has to set it.
    uint8_t ah = 0;
    uint8_t al = 0;
    uint16_t cylinder = 0;
    uint8_t sector = 0;
    uint8_t head = 0;
    uint8_t dl = 0;
    // The physical address is es * 16 + bx, so 0x1000:0000 is kBuffer. A test that overrides es or
    // bx must look for its data elsewhere.
    uint16_t es = kBuffer >> 4;
    uint16_t bx = 0;
};

// Packs a cylinder and sector the INT 13h way: CH holds cylinder bits 0-7, CL bits 6-7 hold
// cylinder bits 8-9, and CL bits 0-5 hold the sector. Cylinder 0x3E7 with sector 5 gives CH = 0xE7
// and CL = 0xC0 | 0x05, so CX = 0xE7C5. Higher cylinder bits and sector bits above 5 are dropped
// silently.
uint16_t chs_cx(uint16_t cylinder, uint8_t sector)
{
    return static_cast<uint16_t>(((cylinder & 0xFF) << 8) | ((cylinder >> 2) & 0xC0) | (sector & 0x3F));
}

uint8_t ah(const CpuRegisters& r)
{
    return static_cast<uint8_t>(r.ax >> 8);
}
uint8_t al(const CpuRegisters& r)
{
    return static_cast<uint8_t>(r.ax);
}
bool cf(const CpuRegisters& r)
{
    return (r.flags & CPU_FLAG_CF) != 0;
}

// Gives each test a bus with memory and one disk controller. Table-driven tests call build() again
// per case, so drive contents and the last status of one case cannot influence the next.
class DiskTest : public ::testing::Test {
protected:
    void SetUp() override { build(); }

    // This runs before the fixture's members are destroyed, so the controller closes its images
    // while the SectorImage objects still exist.
    void TearDown() override { bus_destroy_all(); }

    // A fresh bus with Main Memory and the controller, no images attached.
    void build()
    {
        // The bus must go first: destroying it closes the images still attached, and clearing the
        // vector before that would leave the controller calling into freed objects. References
        // returned by attach() end here too.
        bus_destroy_all();
        images.clear();
        bus_reset_registry();
        bus_set_clock_hz(PC_CLOCK_HZ);
        // Main Memory is registered first and is expected to get index 0; the disk merely needs a
        // non-negative index.
        ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
        const HostFileOps ops = SectorImage::ops();
        disk = disk_create(&ops);
        ASSERT_GE(bus_register(disk, "disk"), 0);
        ASSERT_TRUE(bus_init_all());
        ASSERT_TRUE(bus_reset_all());
        *cpu_registers() = CpuRegisters{};
    }

    // The fixture keeps ownership and the controller gets a raw pointer. Holding the images
    // through unique_ptr keeps their addresses fixed when the vector grows, so earlier references
    // stay valid until the next build(). A replaced or detached image also stays readable, which
    // the close-count tests need.
    SectorImage& attach(uint8_t drive, int64_t size, bool writable = true)
    {
        images.push_back(std::make_unique<SectorImage>(size, writable));
        EXPECT_TRUE(disk_attach(disk, drive, images.back().get()));
        return *images.back();
    }

    // Issues the service through port 0xB1 as the firmware does and returns the registers.
    CpuRegisters service(const Int13& call)
    {
        // This is a reference to the live registers, while the function returns a copy. A caller
        // can therefore keep one result and issue another service. FLAGS and DI are not loaded
        // here, so a test that checks them must preset them before the call.
        CpuRegisters& r = *cpu_registers();
        r.ax = static_cast<uint16_t>(call.ah << 8 | call.al);
        r.cx = chs_cx(call.cylinder, call.sector);
        r.dx = static_cast<uint16_t>(call.head << 8 | call.dl);
        r.es = call.es;
        r.bx = call.bx;
        bus_io_write(DISK_PORT_SERVICE, 0);
        return r;
    }

    // Fills guest memory at the buffer with a marker so untouched bytes show.
    static void fill_buffer(uint32_t bytes, uint8_t value)
    {
        // Filling starts at kBuffer whatever ES:BX a later call uses.
        for (uint32_t i = 0; i < bytes; ++i) {
            bus_mem_write(kBuffer + i, value);
        }
    }

    // True when guest memory from address holds count sectors numbered from first.
    static ::testing::AssertionResult holds_sectors(uint32_t address, int64_t first, int count)
    {
        // Each image byte has a value computed from its offset, so the expected data needs no
        // second copy. The comparison stops at the first wrong byte and reports the sector it
        // belongs to, for example offset 513 with first = 16 is in sector 17.
        for (int64_t offset = 0; offset < count * SectorImage::kSectorBytes; ++offset) {
            const uint8_t want = SectorImage::numbered_byte(first * SectorImage::kSectorBytes + offset);
            const uint8_t got = bus_mem_read(address + static_cast<uint32_t>(offset));
            if (got != want) {
                return ::testing::AssertionFailure() << "byte " << offset << " is " << int(got) << ", sector "
                                                     << first + offset / 512 << " has " << int(want);
            }
        }
        return ::testing::AssertionSuccess();
    }

    DiskDevice* disk = nullptr;
    // Must outlive the controller's use of the handles, see the order in build().
    std::vector<std::unique_ptr<SectorImage>> images;
};

// ---- Geometry ----

struct ParametersCase {
    const char* name;
    int64_t size;  // 0: no image
    uint8_t drive;
    // Expected results: CH and CL hold the highest cylinder and sector packed as in chs_cx(), DH
    // the highest head, and DL a drive count. Cylinders and heads count from 0 and sectors from 1,
    // so 40 cylinders, 2 heads and 9 sectors read 39, 1 and 9.
    uint8_t ch, cl, dh, dl;
    uint8_t bl;  // the drive type that holds the diskette; 0x77 = left alone (hard disks)
};

TEST_F(DiskTest, ParametersFollowTheImageSizeAndAnEmptyFloppyDriveIsA144Drive)
{
    // Geometry follows the image size, while BL and ES:DI follow the drive number; the two rows
    // with a size that does not match the drive show this. A floppy-size image on C: is also left
    // out of the hard-disk count, hence DL = 0. For 1,000 cylinders the highest is 999 = 0x3E7,
    // giving CH = 0xE7 and CL = 0xC0 | 63 = 0xFF. A trailing partial cylinder is not counted: 20M
    // plus 1,000 bytes still ends at cylinder 39.
    const ParametersCase cases[] = {
        {"single sector", 512, 0, 39, 8, 0, 2, 1},
        {"160K", kFloppy160K, 0, 39, 8, 0, 2, 1},
        {"360K", kFloppy360K, 1, 39, 9, 1, 2, 1},
        {"720K", kFloppy720K, 0, 79, 9, 1, 2, 3},
        {"1.2M", kFloppy1200K, 0, 79, 15, 1, 2, 2},
        {"1.44M", kFloppy1440K, 0, 79, 18, 1, 2, 4},
        {"20M", kHardDisk20M, 0x80, 39, 63, 15, 1, 0x77},
        {"20M and a partial cylinder", kHardDisk20M + 1000, 0x80, 39, 63, 15, 1, 0x77},
        {"1,000 cylinders", 1000 * kCylinderBytes, 0x80, 0xE7, 0xFF, 15, 1, 0x77},
        {"1,024 cylinders", 1024 * kCylinderBytes, 0x80, 0xFF, 0xFF, 15, 1, 0x77},
        {"1,040 cylinders report 1,024", 1040 * kCylinderBytes, 0x80, 0xFF, 0xFF, 15, 1, 0x77},
        {"below one cylinder reports one", 4096, 0x80, 0, 63, 15, 1, 0x77},
        {"hard-disk size on A:", kHardDisk20M, 0, 39, 63, 15, 2, 4},
        {"floppy size on C:", kFloppy360K, 0x80, 39, 9, 1, 0, 0x77},
        {"empty A: is a 1.44 MB drive", 0, 0, 79, 18, 1, 2, 4},
        {"empty B: is a 1.44 MB drive", 0, 1, 79, 18, 1, 2, 4},
    };
    for (const ParametersCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        if (c.size > 0) {
            attach(c.drive, c.size);
        }
        // The diskette parameter table's vector, which floppy drives hand back in ES:DI.
        for (uint32_t i = 0; i < 4; ++i) {
            // Interrupt vector 0x1E is at address 0x78, stored low byte first with the offset
            // before the segment, so these four bytes read F000:EFC7. They are written again for
            // each case because build() registers fresh memory.
            bus_mem_write(0x1E * 4 + i, std::array<uint8_t, 4>{0xC7, 0xEF, 0x00, 0xF0}[i]);
        }
        // Carry starts set so that finding it clear proves the service cleared it. DI, ES, AL and
        // BX likewise start with recognisable values that show whether they were replaced or
        // preserved.
        cpu_registers()->flags = CPU_FLAG_CF;
        cpu_registers()->di = 0x1111;
        const CpuRegisters r =
            service({.ah = DISK_FN_PARAMETERS, .al = 0x33, .dl = c.drive, .es = 0x2222, .bx = 0x5577});
        EXPECT_EQ(r.ax, 0);
        EXPECT_FALSE(cf(r));
        EXPECT_EQ(r.cx >> 8, c.ch);
        EXPECT_EQ(r.cx & 0xFF, c.cl);
        EXPECT_EQ(r.dx >> 8, c.dh);
        EXPECT_EQ(r.dx & 0xFF, c.dl);
        // Just BL may change; the 0x55 in BH has to survive, and for hard disks the 0x77 in BL as
        // well.
        EXPECT_EQ(r.bx, 0x5500 | c.bl);
        // Drive numbers from 0x80 up are hard disks, whatever the size of the image.
        const bool floppy = c.drive < 0x80;
        EXPECT_EQ(r.es, floppy ? 0xF000 : 0x2222);
        EXPECT_EQ(r.di, floppy ? 0xEFC7 : 0x1111);
    }
}

// The count in DL is the same whichever hard disk is asked about, and the attached diskette does
// not add to it. It must fall on a detach but not rise when an occupied drive gets another image.
TEST_F(DiskTest, HardDiskCountCoversEveryAttachedHardDisk)
{
    attach(0x80, kHardDisk20M);
    attach(0x81, 2 * kHardDisk20M);
    attach(0, kFloppy1440K);
    EXPECT_EQ(service({.ah = DISK_FN_PARAMETERS, .dl = 0x81}).dx & 0xFF, 2);
    EXPECT_TRUE(disk_detach(disk, 0x81));
    EXPECT_EQ(service({.ah = DISK_FN_PARAMETERS, .dl = 0x80}).dx & 0xFF, 1);
    // Replacing a hard disk by another keeps the count.
    attach(0x80, kHardDisk20M);
    EXPECT_EQ(service({.ah = DISK_FN_PARAMETERS, .dl = 0x80}).dx & 0xFF, 1);
}

// ---- Addressing ----

struct ReadCase {
    const char* name;
    int64_t size;
    uint8_t drive;
    uint16_t cylinder;
    uint8_t head, sector, count;
    // Zero-based sector in the image: (cylinder * heads + head) * sectors per track + sector - 1.
    // The last sector of a 1.44M diskette is (79 * 2 + 1) * 18 + 17 = 2879.
    int64_t first_sector;  // where the data must come from
};

TEST_F(DiskTest, ReadsComeFromTheSectorTheChsNames)
{
    // The last row starts at sector 17 of an 18-sector track and asks for four, so it takes image
    // sectors 16 and 17 from head 0 and 18 and 19 from head 1. The rows at 1/0/1 and 0/15/63 meet
    // at a cylinder boundary, 1,008 and 1,007, and would catch swapped heads and cylinders.
    const ReadCase cases[] = {
        {"floppy 0/0/1", kFloppy360K, 0, 0, 0, 1, 1, 0},
        {"360K 1/1/9", kFloppy360K, 0, 1, 1, 9, 1, (1 * 2 + 1) * 9 + 8},
        {"1.44M 0/1/1 is byte 9,216", kFloppy1440K, 0, 0, 1, 1, 1, 18},
        {"1.44M last sector", kFloppy1440K, 0, 79, 1, 18, 1, 2879},
        {"160K is one-sided", kFloppy160K, 1, 39, 0, 8, 1, 319},
        {"hard disk 1/0/1 is byte 516,096", kHardDisk20M, 0x80, 1, 0, 1, 1, 1008},
        {"hard disk 0/15/63", kHardDisk20M, 0x80, 0, 15, 63, 1, 1007},
        {"cylinder bits 8-9 from CL", 1000 * kCylinderBytes, 0x80, 0x3E7, 2, 5, 1, (999LL * 16 + 2) * 63 + 4},
        {"several sectors run on across heads", kFloppy1440K, 0, 0, 0, 17, 4, 16},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        attach(c.drive, c.size);
        // One sector more than requested is marked, so a transfer that runs too long overwrites a
        // marker byte checked at the end.
        fill_buffer((c.count + 1) * 512, 0xEE);
        const CpuRegisters r = service({.ah = DISK_FN_READ,
                                        .al = c.count,
                                        .cylinder = c.cylinder,
                                        .sector = c.sector,
                                        .head = c.head,
                                        .dl = c.drive});
        EXPECT_EQ(al(r), c.count);
        EXPECT_EQ(ah(r), DISK_STATUS_OK);
        EXPECT_FALSE(cf(r));
        EXPECT_TRUE(holds_sectors(kBuffer, c.first_sector, c.count));
        EXPECT_EQ(bus_mem_read(kBuffer + c.count * 512), 0xEE) << "read past the request";
    }
}

TEST_F(DiskTest, WritesLandOnTheSectorTheChsNamesAndReadBack)
{
    SectorImage& image = attach(0x80, kHardDisk20M);
    for (uint32_t i = 0; i < 1024; ++i) {
        bus_mem_write(kBuffer + i, static_cast<uint8_t>(i * 7 + 3));
    }
    // Cylinder 2, head 15, sector 63 is the last sector of its cylinder: (2 * 16 + 15) * 63 + 62 =
    // 3,023. The second sector, 3,024, therefore needs a carry through sector, head and cylinder
    // at once.
    const CpuRegisters w = service({.ah = DISK_FN_WRITE, .al = 2, .cylinder = 2, .sector = 63, .head = 15, .dl = 0x80});
    EXPECT_EQ(al(w), 2);
    EXPECT_FALSE(cf(w));
    const int64_t first = ((2 * 16 + 15) * 63 + 62) * 512LL;  // runs on into cylinder 3
    for (int64_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(image.byte_at(first + i), static_cast<uint8_t>(i * 7 + 3)) << i;
    }
    // The bytes on both sides of the written range still hold their numbered pattern, so the write
    // neither started early nor ran long.
    EXPECT_EQ(image.byte_at(first - 1), SectorImage::numbered_byte(first - 1));
    EXPECT_EQ(image.byte_at(first + 1024), SectorImage::numbered_byte(first + 1024));
    EXPECT_EQ(image.size(), kHardDisk20M);

    // Clearing the buffer keeps the read from passing on the data left there by the write.
    fill_buffer(1024, 0);
    const CpuRegisters r = service({.ah = DISK_FN_READ, .al = 2, .cylinder = 2, .sector = 63, .head = 15, .dl = 0x80});
    EXPECT_EQ(al(r), 2);
    for (uint32_t i = 0; i < 1024; ++i) {
        ASSERT_EQ(bus_mem_read(kBuffer + i), static_cast<uint8_t>(i * 7 + 3)) << i;
    }
}

TEST_F(DiskTest, GuestBufferWrapsAtOneMegabyte)
{
    attach(0, kFloppy1440K);
    // FFFF:0010 is 0xFFFF0 + 0x10 = 0x100000, one past the 20-bit address space, so the whole
    // sector lands at address 0. Sector 3 of the first track is image sector 2.
    const CpuRegisters r = service({.ah = DISK_FN_READ, .al = 1, .sector = 3, .dl = 0, .es = 0xFFFF, .bx = 0x0010});
    EXPECT_EQ(al(r), 1);
    EXPECT_TRUE(holds_sectors(0x00000, 2, 1));
}

// ---- Failures (each one reported, none grows the image) ----

enum class Fault { None, ReadOnly, SeekFails, ReadFails, ShortRead, WriteFails, FlushFails };

// One failing request with the fault to inject and the result it must give. Fault::None means that
// the address or the image size alone causes the failure.
struct FailureCase {
    const char* name;
    int64_t size;
    uint8_t drive;
    uint8_t function;
    uint16_t cylinder;
    uint8_t head, sector, count;
    Fault fault;
    // Sectors that still succeed before the host fails; 2 means that the third sector is the bad
    // one.
    int sectors_before_fault;  // for read and write faults
    uint8_t status;
    // Expected AL: the sectors moved before the failure, not the count requested. In the flush
    // case it is 1 although the command fails, because the sector had already been written when
    // the flush failed.
    uint8_t moved;
};

// Covers bad addresses, requests that start inside the image but run off its end, write protection
// and host errors. A request is not rejected as a whole when just its tail is out of range: three
// sectors from the last one of a 1.44M diskette move 1 and then report sector not found. An
// incomplete last sector, such as the 300 bytes after cylinder 39, counts as absent.
TEST_F(DiskTest, EveryFailureSetsCarryAndStatus)
{
    constexpr uint8_t kRead = DISK_FN_READ;
    constexpr uint8_t kWrite = DISK_FN_WRITE;
    constexpr uint8_t kNotFound = DISK_STATUS_SECTOR_NOT_FOUND;
    constexpr uint8_t kProtected = DISK_STATUS_WRITE_PROTECTED;
    constexpr uint8_t kFailure = DISK_STATUS_CONTROLLER_FAILURE;
    // name, size, drive, function, C, H, S, count, fault, sectors before it, AH, AL
    const FailureCase cases[] = {
        {"read sector 0", kFloppy1440K, 0, kRead, 0, 0, 0, 1, Fault::None, 0, kNotFound, 0},
        {"write sector 0", kHardDisk20M, 0x80, kWrite, 0, 0, 0, 1, Fault::None, 0, kNotFound, 0},
        {"sector beyond the track", kFloppy360K, 0, kRead, 0, 0, 10, 1, Fault::None, 0, kNotFound, 0},
        {"head beyond the heads", kFloppy160K, 0, kRead, 0, 1, 1, 1, Fault::None, 0, kNotFound, 0},
        {"hard-disk head 16", kHardDisk20M, 0x80, kWrite, 0, 16, 1, 1, Fault::None, 0, kNotFound, 0},
        {"cylinder beyond the image", kFloppy360K, 0, kRead, 40, 0, 1, 1, Fault::None, 0, kNotFound, 0},
        {"write beyond the image", kFloppy360K, 0, kWrite, 45, 1, 1, 2, Fault::None, 0, kNotFound, 0},
        {"read runs off the end", kFloppy1440K, 0, kRead, 79, 1, 18, 3, Fault::None, 0, kNotFound, 1},
        {"write runs off the end", kFloppy1440K, 1, kWrite, 79, 1, 17, 3, Fault::None, 0, kNotFound, 2},
        {"partial last sector of a hard disk", kHardDisk20M + 300, 0x80, kWrite, 40, 0, 1, 1, Fault::None, 0, kNotFound,
         0},
        {"image shorter than a sector", 100, 0x80, kRead, 0, 0, 1, 1, Fault::None, 0, kNotFound, 0},
        {"write to a read-only floppy", kFloppy1440K, 0, kWrite, 0, 0, 1, 1, Fault::ReadOnly, 0, kProtected, 0},
        {"write to a read-only hard disk", kHardDisk20M, 0x80, kWrite, 3, 2, 1, 4, Fault::ReadOnly, 0, kProtected, 0},
        {"host seek error on read", kFloppy1440K, 0, kRead, 0, 0, 1, 1, Fault::SeekFails, 0, kFailure, 0},
        {"host seek error on write", kHardDisk20M, 0x80, kWrite, 0, 0, 1, 1, Fault::SeekFails, 0, kFailure, 0},
        {"host read error", kFloppy1440K, 0, kRead, 0, 0, 1, 4, Fault::ReadFails, 2, kFailure, 2},
        {"host short read", kHardDisk20M, 0x80, kRead, 0, 0, 1, 1, Fault::ShortRead, 0, kFailure, 0},
        {"host write error", kHardDisk20M, 0x80, kWrite, 0, 0, 1, 3, Fault::WriteFails, 1, kFailure, 1},
        {"host flush error after a write", kFloppy720K, 0, kWrite, 0, 0, 1, 1, Fault::FlushFails, 0, kFailure, 1},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        SectorImage& image = attach(c.drive, c.size, c.fault != Fault::ReadOnly);
        // Faults are switched on after the attach, which has to succeed for the case to reach the
        // transfer.
        image.seek_fails = c.fault == Fault::SeekFails;
        image.short_reads = c.fault == Fault::ShortRead;
        image.flush_fails = c.fault == Fault::FlushFails;
        // The countdowns are set just for their own fault; in other cases the image keeps its
        // default and does not fail this way.
        if (c.fault == Fault::ReadFails) {
            image.reads_before_failure = c.sectors_before_fault;
        }
        if (c.fault == Fault::WriteFails) {
            image.writes_before_failure = c.sectors_before_fault;
        }
        // The marker shows who owns this status byte: a hard-disk command must replace it with its
        // status, and a floppy command must leave 0x99 in place.
        bus_mem_write(DISK_HARD_DISK_STATUS_ADDRESS, 0x99);
        const CpuRegisters r = service({.ah = c.function,
                                        .al = c.count,
                                        .cylinder = c.cylinder,
                                        .sector = c.sector,
                                        .head = c.head,
                                        .dl = c.drive});
        EXPECT_TRUE(cf(r));
        EXPECT_EQ(ah(r), c.status);
        EXPECT_EQ(al(r), c.moved);
        EXPECT_EQ(image.size(), c.size) << "the image grew";
        // Write protection has to be noticed before the image is asked to write, not discovered
        // from a failed write.
        if (c.fault == Fault::ReadOnly) {
            EXPECT_EQ(image.writes(), 0);
        }
        EXPECT_EQ(bus_mem_read(DISK_HARD_DISK_STATUS_ADDRESS), c.drive >= 0x80 ? c.status : 0x99);
        // The last-status service reports it, carry included, and does not record itself.
        for (int i = 0; i < 2; ++i) {
            // Asked twice because the first query would show an error if it stored its own success
            // as the new last status.
            const CpuRegisters s = service({.ah = DISK_FN_STATUS, .dl = c.drive});
            EXPECT_EQ(ah(s), c.status);
            EXPECT_TRUE(cf(s));
        }
    }
}

// Sectors already read stay in guest memory, and the buffer from the failing sector on is left as
// it was.
TEST_F(DiskTest, FailedReadStopsAtTheFirstBadSector)
{
    SectorImage& image = attach(0, kFloppy1440K);
    image.reads_before_failure = 2;
    fill_buffer(4 * 512, 0xEE);
    const CpuRegisters r = service({.ah = DISK_FN_READ, .al = 4, .sector = 1, .dl = 0});
    EXPECT_EQ(al(r), 2);
    EXPECT_TRUE(holds_sectors(kBuffer, 0, 2));
    EXPECT_EQ(bus_mem_read(kBuffer + 2 * 512), 0xEE);
}

struct NoImageCase {
    uint8_t function;
    uint8_t drive;
    uint8_t status;  // 0: succeeds
    // The request has AL = 1, so 1 here means AL was left alone and 0 means it was replaced by a
    // moved count of zero. Transfers on an empty floppy drive do the second, those on a missing
    // hard disk the first.
    uint8_t al;
};

TEST_F(DiskTest, DriveWithoutImageRefusesTransfersAndParameters)
{
    constexpr uint8_t kNotReady = DISK_STATUS_NOT_READY;
    constexpr uint8_t kBadCommand = DISK_STATUS_BAD_COMMAND;
    // An empty floppy drive is not ready for anything that needs a diskette; a drive that
    // is not there has no parameters.
    const NoImageCase cases[] = {
        {DISK_FN_READ, 1, kNotReady, 0},
        {DISK_FN_WRITE, 1, kNotReady, 0},
        {DISK_FN_VERIFY, 1, kNotReady, 0},
        {DISK_FN_FORMAT_TRACK, 1, kNotReady, 0},
        {DISK_FN_READ, 0x7F, kNotReady, 0},
        {DISK_FN_RESET, 1, DISK_STATUS_OK, 1},
        {DISK_FN_PARAMETERS, 2, DISK_STATUS_UNDEFINED, 1},  // no third floppy drive
        {DISK_FN_READ, 0x80, kBadCommand, 1},
        {DISK_FN_WRITE, 0xFF, kBadCommand, 1},
        {DISK_FN_VERIFY, 0x80, DISK_STATUS_OK, 1},
        {DISK_FN_PARAMETERS, 0x80, DISK_STATUS_UNDEFINED, 1},
    };
    // A: holds a diskette so that the refusals come from the addressed drive and not from a
    // controller with no images. Drive 0x7F is below 0x80 and so answers like an empty floppy
    // drive, while verify on a missing hard disk succeeds.
    attach(0, kFloppy1440K);
    for (const NoImageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "function " << int(c.function) << " drive " << int(c.drive));
        const CpuRegisters r = service({.ah = c.function, .al = 1, .sector = 1, .dl = c.drive});
        EXPECT_EQ(cf(r), c.status != DISK_STATUS_OK);
        EXPECT_EQ(ah(r), c.status);
        EXPECT_EQ(al(r), c.al);
        const CpuRegisters s = service({.ah = DISK_FN_STATUS, .dl = c.drive});
        EXPECT_EQ(ah(s), c.status);
    }
}

// ---- Other functions ----

struct FunctionCase {
    uint8_t function;
    uint8_t status;
    bool carry;
};

// The functions in the table that the controller does not carry out return their own number as the
// status, so 0x15 gives AH = 0x15 with carry set; setting the media type gives a bad-command
// status instead. The format functions report success without writing to the image.
TEST_F(DiskTest, OtherFunctionsAnswerWithoutTouchingTheImage)
{
    const FunctionCase cases[] = {
        {DISK_FN_RESET, DISK_STATUS_OK, false},
        {DISK_FN_VERIFY, DISK_STATUS_OK, false},
        {DISK_FN_FORMAT_TRACK, DISK_STATUS_OK, false},
        {DISK_FN_FORMAT_BAD_TRACK, DISK_STATUS_OK, false},
        {DISK_FN_FORMAT_DRIVE, DISK_STATUS_OK, false},
        {DISK_FN_SET_MEDIA_TYPE, DISK_STATUS_BAD_COMMAND, true},
        {0x09, 0x09, true},
        {0x15, 0x15, true},
        {0x17, 0x17, true},
        {0x19, 0x19, true},
        {0x41, 0x41, true},
        {0xFF, 0xFF, true},
    };
    SectorImage& image = attach(0x80, kHardDisk20M);
    for (const FunctionCase& c : cases) {
        SCOPED_TRACE(int(c.function));
        // Carry starts as the opposite of the expected value, so a service that leaves it alone
        // fails the check.
        cpu_registers()->flags = c.carry ? 0 : CPU_FLAG_CF;
        const CpuRegisters r = service({.ah = c.function, .al = 5, .sector = 1, .dl = 0x80});
        EXPECT_EQ(ah(r), c.status);
        EXPECT_EQ(cf(r), c.carry);
        EXPECT_EQ(al(r), 5);
        EXPECT_EQ(bus_mem_read(DISK_HARD_DISK_STATUS_ADDRESS), c.status);
        const CpuRegisters s = service({.ah = DISK_FN_STATUS, .dl = 0x80});
        EXPECT_EQ(ah(s), c.status);
        EXPECT_EQ(cf(s), c.carry);
    }
    EXPECT_EQ(image.writes(), 0);
}

// A count of 0 means no sectors here, not 256: AX comes back 0, which is status OK with nothing
// moved.
TEST_F(DiskTest, ZeroSectorTransferSucceedsWithNothingMoved)
{
    SectorImage& image = attach(0, kFloppy1440K);
    const CpuRegisters r = service({.ah = DISK_FN_WRITE, .al = 0, .sector = 1, .dl = 0});
    EXPECT_FALSE(cf(r));
    EXPECT_EQ(r.ax, 0);
    EXPECT_EQ(image.writes(), 0);
}

// ---- Emulated time ----

struct TimingCase {
    const char* name;
    int64_t size;
    uint8_t drive;
    uint8_t function;
    uint16_t cylinder;
    uint8_t head, sector, count;
    // Clocks on top of the plain OUT: 8,000 per floppy sector moved and 800 per hard-disk sector.
    // A request for 3 sectors that moves 1 before the end of the image costs 8,000, and one that
    // moves nothing costs no extra.
    uint32_t extra_clocks;
};

TEST_F(DiskTest, TransferTimeIsChargedToTheOutInstruction)
{
    const TimingCase cases[] = {
        {"floppy read of 3", kFloppy1440K, 0, DISK_FN_READ, 0, 0, 1, 3, 3 * 8000},
        {"floppy write of 1", kFloppy360K, 1, DISK_FN_WRITE, 39, 1, 9, 1, 8000},
        {"hard-disk read of 2", kHardDisk20M, 0x80, DISK_FN_READ, 5, 3, 1, 2, 2 * 800},
        {"only the sectors moved", kFloppy1440K, 0, DISK_FN_READ, 79, 1, 18, 3, 8000},
        {"failed transfer", kFloppy1440K, 0, DISK_FN_READ, 0, 0, 0, 3, 0},
        {"parameters", kHardDisk20M, 0x80, DISK_FN_PARAMETERS, 0, 0, 1, 1, 0},
    };
    constexpr uint32_t kCode = 0x0500;
    // OUT 0xB1, AL from CS:IP = 0000:0500, from the same processor state each time.
    const auto out_step_clocks = [&](uint8_t function, const TimingCase& c) {
        // 0xE6 is OUT imm8, AL. Running a real instruction lets cpu_step() return the device's
        // clocks together with the instruction's own.
        bus_mem_write(kCode, 0xE6);
        bus_mem_write(kCode + 1, DISK_PORT_SERVICE);
        // The reset has to come before the registers are loaded, or it would undo them. It also
        // gives the baseline and the measured run the same starting state, so their difference is
        // the transfer time alone.
        cpu_reset();
        CpuRegisters& r = *cpu_registers();
        r.cs = 0;
        r.ip = kCode;
        r.ax = static_cast<uint16_t>(function << 8 | c.count);
        r.cx = chs_cx(c.cylinder, c.sector);
        r.dx = static_cast<uint16_t>(c.head << 8 | c.drive);
        r.es = kBuffer >> 4;
        r.bx = 0;
        return cpu_step();
    };
    for (const TimingCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        attach(c.drive, c.size);
        // A reset command moves no sectors, so this is the cost of the OUT by itself. Comparing
        // against it keeps the test independent of the processor's exact timing for that
        // instruction.
        const uint32_t baseline = out_step_clocks(DISK_FN_RESET, c);
        EXPECT_EQ(out_step_clocks(c.function, c), baseline + c.extra_clocks);
    }
}

// ---- Ports ----

TEST_F(DiskTest, ResultPortsGiveTheLastCommandsResult)
{
    attach(0, kFloppy1440K);
    service({.ah = DISK_FN_READ, .al = 3, .sector = 0, .dl = 0});  // fails: sector 0
    // The firmware restores the caller's registers (carry clear) before reading back.
    CpuRegisters& r = *cpu_registers();
    r.ax = 0x1234;
    r.flags = 0;
    EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AL), 0);
    EXPECT_FALSE(cf(r)) << "port 0xB2 must not touch the carry";
    // Reading the AH port has a side effect: it copies the last command's carry into the live
    // FLAGS. That is how the failure reaches a caller whose registers were restored in between.
    EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AH), DISK_STATUS_SECTOR_NOT_FOUND);
    EXPECT_TRUE(cf(r));
    // The port was read directly on the bus and not by an IN instruction, so AX must still hold
    // the restored value.
    EXPECT_EQ(r.ax, 0x1234);

    service({.ah = DISK_FN_READ, .al = 2, .sector = 1, .dl = 0});
    // The opposite starting carry checks that a successful result clears the flag as well as a
    // failed one sets it.
    r.flags = CPU_FLAG_CF;
    EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AL), 2);
    EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AH), 0);
    EXPECT_FALSE(cf(r));

    // Port 0xB1 reads 0; writes to the result ports do nothing.
    EXPECT_EQ(bus_io_read(DISK_PORT_SERVICE), 0);
    bus_io_write(DISK_PORT_RESULT_AL, 0x55);
    bus_io_write(DISK_PORT_RESULT_AH, 0x55);
    // Still the 2 from the read above, so the written 0x55 was not stored.
    EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AL), 2);
}

// IN with an 8-bit operand delivers to AL, so AH is fetched first and moved up before AL is read.
// The carry set by the first IN survives because neither the MOV nor the second IN changes it.
TEST_F(DiskTest, FirmwareSequenceGetsResultAndCarryThroughTheProcessor)
{
    // What the disk-services firmware does: command, restore the caller's registers
    // (carry clear), then fetch AH with the carry and AL from the result ports.
    const uint8_t code[] = {
        0xE6, 0xB1,        // out 0xB1, al
        0xB8, 0x34, 0x12,  // mov ax, 0x1234
        0xF8,              // clc
        0xE4, 0xB3,        // in al, 0xB3
        0x88, 0xC4,        // mov ah, al
        0xE4, 0xB2,        // in al, 0xB2
    };
    constexpr uint32_t kCode = 0x0500;
    for (size_t i = 0; i < sizeof code; ++i) {
        bus_mem_write(kCode + static_cast<uint32_t>(i), code[i]);
    }
    attach(0, kFloppy1440K);
    cpu_reset();
    CpuRegisters& r = *cpu_registers();
    r.cs = 0;
    r.ip = kCode;
    // Read two sectors; with DX = 0x0100 this is head 1 of drive A:. One sector exists at that
    // address and the next does not.
    r.ax = static_cast<uint16_t>(DISK_FN_READ << 8 | 2);
    r.cx = chs_cx(79, 18);  // the last sector, then past the end
    r.dx = 0x0100;
    r.es = kBuffer >> 4;
    // One step for each of the six instructions. They take 2 + 3 + 1 + 2 + 2 + 2 = 12 bytes, so IP
    // must end at 0x050C.
    for (int i = 0; i < 6; ++i) {
        cpu_step();
    }
    EXPECT_EQ(r.ip, kCode + sizeof code);
    EXPECT_EQ(r.ax, DISK_STATUS_SECTOR_NOT_FOUND << 8 | 1) << "AL moved 1, then AH";
    EXPECT_TRUE(cf(r));
}

// Reading the port gives 0xFF for a floppy and 0x00 for a hard disk, with the change between 0x7F
// and 0x80. No image is attached, so the answer depends on the drive number alone.
TEST_F(DiskTest, BootPortTellsFloppyFromHardDisk)
{
    const struct {
        uint8_t boot_drive;
        uint8_t answer;
    } cases[] = {{0, 0xFF}, {1, 0xFF}, {0x7F, 0xFF}, {0x80, 0x00}, {0x81, 0x00}};
    for (const auto& c : cases) {
        disk_set_boot_drive(disk, c.boot_drive);
        EXPECT_EQ(bus_io_read(DISK_PORT_BOOT), c.answer) << int(c.boot_drive);
    }
}

// ---- Boot ----

struct BootCase {
    const char* name;
    uint8_t boot_drive;
    int64_t size;  // 0: no image
    // The boot command sets bit 0, turns bits 6-7 into 01 and keeps bits 1-5, even when the boot
    // fails: 0xBE becomes (0xBE & 0x3F) | 0x41 = 0x7F. In the BIOS equipment byte this stands for
    // two floppy drives, in line with the DL = 2 of the parameters service.
    uint8_t equipment_before;
    uint8_t equipment_after;
    bool carry;
    // 0x0001 is status OK with one sector moved. An empty drive leaves the caller's 0xABCD in
    // place, while an image too short for a sector is tried and gives 0x0400, sector not found
    // with none moved.
    uint16_t ax;  // after the command
};

TEST_F(DiskTest, BootLoadsTheFirstSector)
{
    const BootCase cases[] = {
        {"from A:", 0, kFloppy1440K, 0x00, 0x41, false, 0x0001},
        {"from C:", 0x80, kHardDisk20M, 0xFF, 0x7F, false, 0x0001},
        {"empty boot drive", 0, 0, 0xBE, 0x7F, true, 0xABCD},
        {"image shorter than a sector", 0x80, 300, 0x02, 0x43, true, 0x0400},
    };
    for (const BootCase& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        if (c.size > 0) {
            attach(c.boot_drive, c.size);
        }
        disk_set_boot_drive(disk, c.boot_drive);
        bus_mem_write(DISK_EQUIPMENT_ADDRESS, c.equipment_before);
        for (uint32_t i = 0; i < 512; ++i) {
            // Markers at the load address show that a failed boot writes nothing there.
            bus_mem_write(DISK_BOOT_ADDRESS + i, 0xEE);
        }
        CpuRegisters& r = *cpu_registers();
        r.ax = 0xABCD;
        r.dx = 0x1234;
        r.flags = c.carry ? 0 : CPU_FLAG_CF;
        // A write to this port performs the boot load, unlike a read, which just reports the kind
        // of boot drive.
        bus_io_write(DISK_PORT_BOOT, 0);
        EXPECT_EQ(bus_mem_read(DISK_EQUIPMENT_ADDRESS), c.equipment_after);
        EXPECT_EQ(cf(r), c.carry);
        EXPECT_EQ(r.ax, c.ax);
        // With an image present DL receives the boot drive, even if the read then fails, and DH
        // keeps its 0x12. With no image DX is untouched.
        EXPECT_EQ(r.dx, c.size > 0 ? 0x1200 | c.boot_drive : 0x1234);
        if (c.ax == 1) {
            EXPECT_TRUE(holds_sectors(DISK_BOOT_ADDRESS, 0, 1));
        } else {
            EXPECT_EQ(bus_mem_read(DISK_BOOT_ADDRESS), 0xEE);
        }
        // The result ports repeat AX as the boot command left it, so for the empty drive they
        // return 0xCD and 0xAB, the caller's own bytes.
        EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AL), c.ax & 0xFF);
        EXPECT_EQ(bus_io_read(DISK_PORT_RESULT_AH), c.ax >> 8);
        EXPECT_EQ(cf(r), c.carry);
    }
}

// ---- Lifecycle ----

TEST_F(DiskTest, AttachFailsWithoutSizeAndKeepsThePreviousImage)
{
    SectorImage& first = attach(0, kFloppy1440K);
    // This image may live on the stack because the attach is refused and the controller does not
    // keep the pointer.
    SectorImage broken(kFloppy360K);
    // Without a position the controller cannot learn the image size, and so cannot derive a
    // geometry.
    broken.tell_fails = true;
    EXPECT_FALSE(disk_attach(disk, 0, &broken));
    EXPECT_FALSE(disk_attach(disk, 0, nullptr));
    EXPECT_EQ(first.close_calls(), 0);
    // 18 sectors per track means that the 1.44M diskette is still mounted; the refused 360K image
    // would give 9.
    EXPECT_EQ(service({.ah = DISK_FN_PARAMETERS, .dl = 0}).cx & 0x3F, 18);
}

// The controller closes an image when it is replaced, detached or destroyed with the bus. The
// counts are still readable afterwards because the fixture, not the controller, frees the objects.
TEST_F(DiskTest, ReplacingDetachingAndDestroyingCloseEachImageOnce)
{
    SectorImage& first = attach(0, kFloppy1440K);
    SectorImage& second = attach(0, kFloppy360K);
    EXPECT_EQ(first.close_calls(), 1);
    EXPECT_EQ(service({.ah = DISK_FN_PARAMETERS, .dl = 0}).cx & 0x3F, 9);

    EXPECT_TRUE(disk_detach(disk, 0));
    EXPECT_EQ(second.close_calls(), 1);
    // Detaching an empty drive returns false and must not close the former image a second time.
    EXPECT_FALSE(disk_detach(disk, 0));
    EXPECT_EQ(second.close_calls(), 1);

    SectorImage& a = attach(1, kFloppy720K);
    SectorImage& c = attach(0x80, kHardDisk20M);
    bus_destroy_all();
    EXPECT_EQ(a.close_calls(), 1);
    EXPECT_EQ(c.close_calls(), 1);
    EXPECT_EQ(first.close_calls(), 1);
}

// Replacing normally closes the old image. When the new handle is the same one, closing it would
// leave the drive with a closed image, and counting it again would report two hard disks.
TEST_F(DiskTest, ReattachingTheSameImageKeepsItOpen)
{
    SectorImage& image = attach(0x80, kHardDisk20M);
    ASSERT_TRUE(disk_attach(disk, 0x80, &image));
    EXPECT_EQ(image.close_calls(), 0);
    EXPECT_EQ(service({.ah = DISK_FN_PARAMETERS, .dl = 0x80}).dx & 0xFF, 1);
}

TEST_F(DiskTest, ResetClearsStatusesAndKeepsImagesAndBootDrive)
{
    SectorImage& image = attach(0x80, kHardDisk20M);
    disk_set_boot_drive(disk, 0x80);
    // Function 0x15 fails, leaving a non-zero last status with carry for the reset to clear.
    service({.ah = 0x15, .dl = 0x80});
    ASSERT_TRUE(bus_reset_all());
    const CpuRegisters s = service({.ah = DISK_FN_STATUS, .dl = 0x80});
    EXPECT_EQ(ah(s), 0);
    EXPECT_FALSE(cf(s));
    EXPECT_EQ(image.close_calls(), 0);
    // 0x00 is the hard-disk answer, so the boot drive is still 0x80 after the reset.
    EXPECT_EQ(bus_io_read(DISK_PORT_BOOT), 0x00);
    EXPECT_EQ(al(service({.ah = DISK_FN_READ, .al = 1, .sector = 1, .dl = 0x80})), 1);
}

// ---- Host files ----

HostFileOps host_file_ops()
{
    HostFileOps ops;
    ops.read = [](void* h, void* buffer, int32_t length) {
        return util_file_read(static_cast<HostFile*>(h), buffer, length);
    };
    ops.write = [](void* h, const void* data, int32_t length) {
        return util_file_write(static_cast<HostFile*>(h), data, length);
    };
    ops.seek = [](void* h, int64_t offset, int32_t origin) {
        return static_cast<int32_t>(util_file_seek(static_cast<HostFile*>(h), offset, origin));
    };
    ops.tell = [](void* h) { return util_file_tell(static_cast<HostFile*>(h)); };
    ops.close = [](void* h) { util_file_close(static_cast<HostFile*>(h)); };
    ops.flush = [](void* h) { return util_file_flush(static_cast<HostFile*>(h)); };
    ops.writable = [](void* h) { return util_file_writable(static_cast<HostFile*>(h)); };
    return ops;
}

// Uses plain TEST, so the bus is set up and destroyed here without the DiskTest fixture. Both
// files start with the same contents, and the final comparison covers every byte of each.
TEST(DiskHostFile, FileOnDiskNeverGrowsAndReadOnlyFileIsNeverWritten)
{
    testsupport::TempDir dir;
    std::vector<unsigned char> original(kFloppy360K);
    for (size_t i = 0; i < original.size(); ++i) {
        original[i] = SectorImage::numbered_byte(static_cast<int64_t>(i));
    }
    const auto writable_path = dir / "writable.img";
    const auto read_only_path = dir / "read-only.img";
    testsupport::writeFile(writable_path, original);
    testsupport::writeFile(read_only_path, original);

    bus_reset_registry();
    bus_set_clock_hz(PC_CLOCK_HZ);
    ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
    const HostFileOps ops = host_file_ops();
    DiskDevice* disk = disk_create(&ops);
    ASSERT_GE(bus_register(disk, "disk"), 0);
    ASSERT_TRUE(bus_init_all() && bus_reset_all());
    // The opened file goes straight to the controller, which closes it through ops.close when the
    // bus is destroyed.
    ASSERT_TRUE(disk_attach(disk, 0, util_file_open(testsupport::widePath(writable_path).c_str(), true)));
    ASSERT_TRUE(disk_attach(disk, 1, util_file_open(testsupport::widePath(read_only_path).c_str(), false)));

    for (uint32_t i = 0; i < 3 * 512; ++i) {
        bus_mem_write(kBuffer + i, 0xA5);
    }
    CpuRegisters& r = *cpu_registers();
    const struct {
        uint8_t drive;
        uint16_t cx;
        uint8_t head;
        uint8_t status;
        uint8_t moved;
    } writes[] = {
        {0, chs_cx(39, 8), 1, DISK_STATUS_SECTOR_NOT_FOUND, 2},  // the last two sectors, then the end
        {0, chs_cx(40, 1), 0, DISK_STATUS_SECTOR_NOT_FOUND, 0},
        {1, chs_cx(0, 1), 0, DISK_STATUS_WRITE_PROTECTED, 0},
    };
    for (const auto& w : writes) {
        // r refers to the live registers, so this also clears the carry left by the previous write
        // and sets BX to 0 for the buffer address.
        r = CpuRegisters{};
        r.ax = static_cast<uint16_t>(DISK_FN_WRITE << 8 | 3);
        r.cx = w.cx;
        r.dx = static_cast<uint16_t>(w.head << 8 | w.drive);
        r.es = kBuffer >> 4;
        bus_io_write(DISK_PORT_SERVICE, 0);
        EXPECT_EQ(r.ax, w.status << 8 | w.moved);
        EXPECT_TRUE(r.flags & CPU_FLAG_CF);
    }
    // Closes both files before their contents are compared and the temporary directory is removed.
    bus_destroy_all();

    std::vector<unsigned char> expected = original;
    // Of the 720 sectors just 718 and 719 were written, from (39 * 2 + 1) * 9 + 7 = 718, which are
    // the last 1,024 bytes. The third sector of that request must not have been added to the file.
    std::fill(expected.end() - 1024, expected.end(), 0xA5);
    EXPECT_EQ(testsupport::readFile(writable_path), expected);
    EXPECT_EQ(testsupport::readFile(read_only_path), original);
}

// The size is measured at attach, but the file can shrink later. Both writes address sectors that
// lie within the original 1,440, so only a check against the current end of the file can refuse
// them.
TEST(DiskHostFile, FileShortenedWhileMountedIsNotGrownByWrites)
{
    testsupport::TempDir dir;
    const auto path = dir / "shortened.img";
    testsupport::writeFile(path, std::vector<unsigned char>(kFloppy720K, 0x11));

    bus_reset_registry();
    bus_set_clock_hz(PC_CLOCK_HZ);
    ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
    const HostFileOps ops = host_file_ops();
    DiskDevice* disk = disk_create(&ops);
    ASSERT_GE(bus_register(disk, "disk"), 0);
    ASSERT_TRUE(bus_init_all() && bus_reset_all());
    ASSERT_TRUE(disk_attach(disk, 0, util_file_open(testsupport::widePath(path).c_str(), true)));

    // Another program cuts the image down to 100 sectors.
    constexpr uint64_t kKeptBytes = 100 * 512;
    // The file stays open in the controller while it is cut, so the mounted drive still uses the
    // 720K geometry of 2 heads and 9 sectors.
    std::filesystem::resize_file(path, kKeptBytes);
    for (uint32_t i = 0; i < 3 * 512; ++i) {
        bus_mem_write(kBuffer + i, 0xA5);
    }
    CpuRegisters& r = *cpu_registers();
    // With that geometry cylinder 11, sector 3 is 11 * 18 + 2 = 200, and cylinder 5, head 1,
    // sector 1 is (5 * 2 + 1) * 9 = 99. The kept file holds sectors 0-99, so the second write
    // moves one sector and stops.
    const struct {
        const char* name;
        uint16_t cx;
        uint8_t head;
        uint8_t moved;
    } writes[] = {
        {"wholly past the new end", chs_cx(11, 3), 0, 0},  // sector 200
        {"across the new end", chs_cx(5, 1), 1, 1},        // sectors 99-101
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        r = CpuRegisters{};
        r.ax = static_cast<uint16_t>(DISK_FN_WRITE << 8 | 3);
        r.cx = w.cx;
        r.dx = static_cast<uint16_t>(w.head << 8);
        r.es = kBuffer >> 4;
        bus_io_write(DISK_PORT_SERVICE, 0);
        EXPECT_EQ(r.ax, DISK_STATUS_SECTOR_NOT_FOUND << 8 | w.moved);
        EXPECT_TRUE(r.flags & CPU_FLAG_CF);
        // Checked after each write while the file is still mounted, so growth is tied to the case
        // that caused it.
        EXPECT_EQ(std::filesystem::file_size(path), kKeptBytes);
    }
    bus_destroy_all();

    std::vector<unsigned char> expected(kKeptBytes, 0x11);
    // Sector 99 is the one sector that was written; the 99 before it keep their 0x11 filling.
    std::fill(expected.end() - 512, expected.end(), 0xA5);
    EXPECT_EQ(testsupport::readFile(path), expected);
}

}  // namespace
