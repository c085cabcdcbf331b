// Random INT 13h and boot commands against in-memory images of every size, with host
// faults injected. Beyond not crashing, every run checks that no image changed size,
// that a read-only image was never written, and that a transfer reported as a success
// moved every sector asked for while a failure always carries a status.
#include "pc/disk.h"
#include "pc/memory.h"
#include "pc/pc.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/pc/sector_image.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

using testsupport::SectorImage;

namespace {

constexpr int64_t kSizes[] = {
    512,
    163840,
    368640,
    737280,
    1228800,
    1474560,
    100,                                         // shorter than a sector
    DISK_HARD_DISK_CYLINDER_BYTES - 512,         // not one whole cylinder
    40LL * DISK_HARD_DISK_CYLINDER_BYTES,        // 20 MB
    40LL * DISK_HARD_DISK_CYLINDER_BYTES + 300,  // a partial sector at the end
    1040LL * DISK_HARD_DISK_CYLINDER_BYTES,      // more cylinders than CHS can reach
};
constexpr size_t kSizeCount = sizeof kSizes / sizeof kSizes[0];
constexpr uint8_t kDrives[] = {0x00, 0x01, 0x80, 0x81};
constexpr size_t kDriveCount = sizeof kDrives / sizeof kDrives[0];

DiskDevice* disk = nullptr;

void build_machine()
{
    pc_create();
    const HostFileOps ops = SectorImage::ops();
    disk = disk_create(&ops);
    bus_register(disk, "disk");
    if (!pc_init()) {
        std::abort();
    }
}

void check(bool condition)
{
    if (!condition) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (disk == nullptr) {
        build_machine();
    }
    FuzzInput input(data, size);

    // Each drive gets an image of some size (or none), with its faults.
    std::unique_ptr<SectorImage> images[kDriveCount];
    int64_t sizes[kDriveCount] = {};
    for (size_t d = 0; d < kDriveCount; ++d) {
        disk_detach(disk, kDrives[d]);
        const uint8_t choice = input.byte();
        const uint8_t faults = input.byte();
        const uint8_t budget = input.byte();
        if (choice % (kSizeCount + 1) == kSizeCount) {
            continue;
        }
        sizes[d] = kSizes[choice % (kSizeCount + 1)];
        images[d] = std::make_unique<SectorImage>(sizes[d], (faults & 1) == 0);
        if (!disk_attach(disk, kDrives[d], images[d].get())) {
            std::abort();
        }
        images[d]->seek_fails = (faults & 0x02) != 0;
        images[d]->flush_fails = (faults & 0x04) != 0;
        images[d]->short_reads = (faults & 0x08) != 0;
        images[d]->reads_before_failure = (faults & 0x10) ? budget & 0x0F : -1;
        images[d]->writes_before_failure = (faults & 0x20) ? budget >> 4 : -1;
    }
    disk_set_boot_drive(disk, input.byte() & 0x80);

    CpuRegisters& registers = *cpu_registers();
    // Commands: an action byte, AX, BX, CX, DX, ES and the carry.
    while (!input.empty()) {
        const uint8_t action = input.byte();
        registers.ax = input.word();
        registers.bx = input.word();
        registers.cx = input.word();
        registers.dx = input.word();
        registers.es = input.word();
        registers.flags = input.byte() & 1;
        const uint8_t function = static_cast<uint8_t>(registers.ax >> 8);
        const uint8_t count = static_cast<uint8_t>(registers.ax);
        switch (action % 4) {
        case 0:
            bus_io_write(DISK_PORT_BOOT, 0);
            break;
        case 1:
            bus_io_read(static_cast<uint16_t>(DISK_PORT_BOOT + (action >> 2) % 4));
            break;
        default:
            bus_io_write(DISK_PORT_SERVICE, action);
            if (function == DISK_FN_READ || function == DISK_FN_WRITE) {
                const bool carry = (registers.flags & CPU_FLAG_CF) != 0;
                const uint8_t status = static_cast<uint8_t>(registers.ax >> 8);
                const uint8_t moved = static_cast<uint8_t>(registers.ax);
                check(carry == (status != DISK_STATUS_OK));
                check(carry ? moved <= count : moved == count);
            }
            break;
        }
    }

    for (size_t d = 0; d < kDriveCount; ++d) {
        if (!images[d]) {
            continue;
        }
        check(images[d]->size() == sizes[d]);
        check(images[d]->writable() || images[d]->writes() == 0);
        disk_detach(disk, kDrives[d]);
    }
    return 0;
}
