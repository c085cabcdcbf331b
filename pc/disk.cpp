// Disk controller.
//
// CHS addresses map onto the image with the image's own geometry; a multi-sector
// transfer runs on linearly through the image (across heads and cylinders). The start
// sector and head must lie inside the geometry, and every sector must lie wholly
// inside the image as mounted and, for a write, inside the file as it is now, so an
// image file never grows.
#include "pc/disk.h"

#include "pc/cpu/cpu.h"
#include "pc/pc.h"

#include <algorithm>
#ifdef OXB_DISK_TRACE
#include <cstdio>
#endif

namespace {

// Floppy drive types as the parameters service reports them in BL.
constexpr uint8_t kDriveType360K = 1;
constexpr uint8_t kDriveType1200K = 2;
constexpr uint8_t kDriveType720K = 3;
constexpr uint8_t kDriveType1440K = 4;

struct DiskGeometry {
    int64_t size_bytes = 0;
    uint16_t cylinders = 0;
    uint16_t sectors_per_track = 0;
    uint16_t heads = 0;
    uint8_t drive_type = kDriveType1440K;  // the drive that holds such a diskette
};

// Floppy images by exact size. A single sector boots as a one-sided 160 KB disk.
constexpr DiskGeometry kFloppyGeometries[] = {
    {512, 40, 8, 1, kDriveType360K},    {163840, 40, 8, 1, kDriveType360K},    {368640, 40, 9, 2, kDriveType360K},
    {737280, 80, 9, 2, kDriveType720K}, {1228800, 80, 15, 2, kDriveType1200K}, {1474560, 80, 18, 2, kDriveType1440K},
};

constexpr uint8_t kFloppyDriveCount = 2;
// A floppy drive answers the parameters service with or without a diskette in it, as a
// real one does; empty, it is the 1.44 MB drive that the diskette parameter table
// describes. DOS takes a drive's default format from this answer at boot, and keeps it
// for a blank diskette inserted later: an error answer would give 360 KB defaults, and
// a 1.44 MB diskette formatted in that drive would get its FAT and root directory
// written to the wrong sectors.
constexpr DiskGeometry kEmptyFloppyDrive = {1474560, 80, 18, 2, kDriveType1440K};
// Interrupt vector 0x1E: the diskette parameter table, which the parameters service
// hands back in ES:DI for a floppy drive.
constexpr uint32_t kDisketteParametersVector = 0x1E * 4;

// Equipment word, low byte: bit 0 floppy drives present, bits 6-7 drive count - 1.
constexpr uint8_t kEquipmentKeptBits = 0x3E;
constexpr uint8_t kEquipmentTwoFloppies = 0x41;

struct TransferResult {
    uint8_t moved = 0;
    uint8_t status = DISK_STATUS_OK;
};

DiskDevice* as_disk(Device* device)
{
    return static_cast<DiskDevice*>(device);
}

// ---- Registers ----

uint8_t low_byte(uint16_t word)
{
    return static_cast<uint8_t>(word & 0xFF);
}

uint8_t high_byte(uint16_t word)
{
    return static_cast<uint8_t>(word >> 8);
}

void set_low_byte(uint16_t& word, uint8_t value)
{
    word = static_cast<uint16_t>((word & 0xFF00) | value);
}

void set_high_byte(uint16_t& word, uint8_t value)
{
    word = static_cast<uint16_t>((word & 0x00FF) | (value << 8));
}

void set_carry(CpuRegisters& registers, bool carry)
{
    registers.flags = carry ? static_cast<uint16_t>(registers.flags | CPU_FLAG_CF)
                            : static_cast<uint16_t>(registers.flags & ~CPU_FLAG_CF);
}

bool carry_of(const CpuRegisters& registers)
{
    return (registers.flags & CPU_FLAG_CF) != 0;
}

// AL = sectors moved, AH = status, carry set on any failure.
void report_transfer(CpuRegisters& registers, const TransferResult& result)
{
    set_low_byte(registers.ax, result.moved);
    set_high_byte(registers.ax, result.status);
    set_carry(registers, result.status != DISK_STATUS_OK);
}

// ---- Host file operations (an absent operation fails) ----

bool seek_to(const DiskDevice* disk, void* image, int64_t offset, int32_t origin)
{
    return disk->file_ops.seek && disk->file_ops.seek(image, offset, origin) == 0;
}

bool image_writable(const DiskDevice* disk, void* image)
{
    return disk->file_ops.writable == nullptr || disk->file_ops.writable(image);
}

bool flush_image(const DiskDevice* disk, void* image)
{
    return disk->file_ops.flush == nullptr || disk->file_ops.flush(image);
}

void close_image(const DiskDevice* disk, void* image)
{
    if (disk->file_ops.close) {
        disk->file_ops.close(image);
    }
}

// Size by seeking to the end; -1 when it cannot be determined.
int64_t image_size(const DiskDevice* disk, void* image)
{
    if (!disk->file_ops.tell || !seek_to(disk, image, 0, DISK_SEEK_END)) {
        return -1;
    }
    const int64_t size = disk->file_ops.tell(image);
    if (size < 0 || !seek_to(disk, image, 0, DISK_SEEK_SET)) {
        return -1;
    }
    return size;
}

DiskGeometry geometry_for_size(int64_t size_bytes, bool* hard_disk)
{
    for (const DiskGeometry& floppy : kFloppyGeometries) {
        if (floppy.size_bytes == size_bytes) {
            *hard_disk = false;
            return floppy;
        }
    }
    *hard_disk = true;
    const int64_t cylinders = std::min<int64_t>(size_bytes / DISK_HARD_DISK_CYLINDER_BYTES, UINT16_MAX);
    return {size_bytes, static_cast<uint16_t>(cylinders), DISK_HARD_DISK_SECTORS, DISK_HARD_DISK_HEADS};
}

// The floppy drive type that holds the image: DOS and its FORMAT take their default
// diskette format from it, so a 1.44 MB drive type over a 720 KB image would have
// them lay an 18-sector format on a 9-sector disk. Other sizes report the largest.
uint8_t drive_type_for_size(int64_t size_bytes)
{
    bool hard_disk = false;
    return geometry_for_size(size_bytes, &hard_disk).drive_type;
}

// ---- Sector transfer ----

bool read_sector(DiskDevice* disk, void* image, uint32_t address)
{
    const int32_t got =
        disk->file_ops.read ? disk->file_ops.read(image, disk->sector, static_cast<int32_t>(DISK_SECTOR_BYTES)) : -1;
    if (got != static_cast<int32_t>(DISK_SECTOR_BYTES)) {
        return false;
    }
    // Through the bus, byte by byte, so video memory and firmware behave as for the processor.
    for (uint32_t i = 0; i < DISK_SECTOR_BYTES; ++i) {
        bus_mem_write(address + i, disk->sector[i]);
    }
    return true;
}

bool write_sector(DiskDevice* disk, void* image, uint32_t address)
{
    for (uint32_t i = 0; i < DISK_SECTOR_BYTES; ++i) {
        disk->sector[i] = bus_mem_read(address + i);
    }
    const int32_t put =
        disk->file_ops.write ? disk->file_ops.write(image, disk->sector, static_cast<int32_t>(DISK_SECTOR_BYTES)) : -1;
    return put == static_cast<int32_t>(DISK_SECTOR_BYTES);
}

TransferResult transfer(DiskDevice* disk, const DiskDriveEntry& drive, bool write, uint32_t address, uint16_t cylinder,
                        uint8_t sector, uint8_t head, uint8_t count)
{
    if (sector == 0 || sector > drive.sectors_per_track || head >= drive.heads) {
        return {0, DISK_STATUS_SECTOR_NOT_FOUND};
    }
    if (write && !image_writable(disk, drive.image)) {
        return {0, DISK_STATUS_WRITE_PROTECTED};
    }
    const int64_t first_sector =
        (static_cast<int64_t>(cylinder) * drive.heads + head) * drive.sectors_per_track + sector - 1;
    int64_t size_bytes = drive.size_bytes;
    if (write && count > 0) {
        // Another program may have shortened the file since it was mounted; writing
        // past its end now would make it grow.
        const int64_t current = image_size(disk, drive.image);
        if (current < 0) {
            return {0, DISK_STATUS_CONTROLLER_FAILURE};
        }
        size_bytes = std::min(size_bytes, current);
    }
    const int64_t sectors_in_image = size_bytes / DISK_SECTOR_BYTES;
    if (count > 0 && first_sector >= sectors_in_image) {
        return {0, DISK_STATUS_SECTOR_NOT_FOUND};
    }
    if (!seek_to(disk, drive.image, first_sector * DISK_SECTOR_BYTES, DISK_SEEK_SET)) {
        return {0, DISK_STATUS_CONTROLLER_FAILURE};
    }
    const int32_t sector_clocks = drive.hard_disk ? DISK_HARD_DISK_SECTOR_CLOCKS : DISK_FLOPPY_SECTOR_CLOCKS;
    TransferResult result;
    for (uint32_t i = 0; i < count; ++i) {
        if (first_sector + i >= sectors_in_image) {
            result.status = DISK_STATUS_SECTOR_NOT_FOUND;
            break;
        }
        const uint32_t sector_address = address + i * DISK_SECTOR_BYTES;
        const bool moved =
            write ? write_sector(disk, drive.image, sector_address) : read_sector(disk, drive.image, sector_address);
        if (!moved) {
            result.status = DISK_STATUS_CONTROLLER_FAILURE;
            break;
        }
        ++result.moved;
        cpu_add_clocks(sector_clocks);
    }
    // A write is only done once the data has left the stream's buffer.
    if (!flush_image(disk, drive.image) && write && result.status == DISK_STATUS_OK) {
        result.status = DISK_STATUS_CONTROLLER_FAILURE;
    }
    return result;
}

// ---- Commands ----

void boot(DiskDevice* disk, CpuRegisters& registers)
{
    const uint8_t equipment = bus_mem_read(DISK_EQUIPMENT_ADDRESS);
    bus_mem_write(DISK_EQUIPMENT_ADDRESS,
                  static_cast<uint8_t>((equipment & kEquipmentKeptBits) | kEquipmentTwoFloppies));
    const DiskDriveEntry& drive = disk->drives[disk->boot_drive];
    if (drive.image == nullptr) {
        set_carry(registers, true);
        return;
    }
    set_low_byte(registers.dx, disk->boot_drive);
    report_transfer(registers, transfer(disk, drive, false, DISK_BOOT_ADDRESS, 0, 1, 0, 1));
}

// A floppy drive without a diskette is not ready, as a real drive is; a hard disk
// that is not there is an unknown command.
void report_no_image(CpuRegisters& registers)
{
    if (low_byte(registers.dx) < DISK_FIRST_HARD_DISK) {
        set_low_byte(registers.ax, 0);
        set_high_byte(registers.ax, DISK_STATUS_NOT_READY);
    } else {
        set_high_byte(registers.ax, DISK_STATUS_BAD_COMMAND);
    }
    set_carry(registers, true);
}

void read_or_write(DiskDevice* disk, CpuRegisters& registers, bool write)
{
    const DiskDriveEntry& drive = disk->drives[low_byte(registers.dx)];
    if (drive.image == nullptr) {
        report_no_image(registers);
        return;
    }
    const uint8_t cl = low_byte(registers.cx);
    const uint16_t cylinder = static_cast<uint16_t>(high_byte(registers.cx) | ((cl & 0xC0) << 2));
    const uint8_t sector = cl & 0x3F;
    const uint8_t head = high_byte(registers.dx);
    const uint8_t count = low_byte(registers.ax);
    const uint32_t address = static_cast<uint32_t>(registers.es) * 16 + registers.bx;
    report_transfer(registers, transfer(disk, drive, write, address, cylinder, sector, head, count));
}

void drive_parameters(const DiskDevice* disk, CpuRegisters& registers)
{
    const uint8_t drive_number = low_byte(registers.dx);
    const DiskDriveEntry& drive = disk->drives[drive_number];
    DiskGeometry geometry = {drive.size_bytes, drive.cylinders, drive.sectors_per_track, drive.heads,
                             drive_type_for_size(drive.size_bytes)};
    if (drive.image == nullptr) {
        if (drive_number >= kFloppyDriveCount) {
            set_high_byte(registers.ax, DISK_STATUS_UNDEFINED);
            set_carry(registers, true);
            return;
        }
        geometry = kEmptyFloppyDrive;
    }
    // CH and CL bits 6-7 hold the highest cylinder in 10 bits: at most 1,024 cylinders.
    const uint16_t cylinders = std::clamp<uint16_t>(geometry.cylinders, 1, DISK_MAX_CYLINDERS);
    const uint16_t last_cylinder = static_cast<uint16_t>(cylinders - 1);
    registers.ax = 0;
    set_carry(registers, false);
    set_high_byte(registers.cx, static_cast<uint8_t>(last_cylinder & 0xFF));
    set_low_byte(registers.cx,
                 static_cast<uint8_t>(((last_cylinder >> 2) & 0xC0) | (geometry.sectors_per_track & 0x3F)));
    set_high_byte(registers.dx, static_cast<uint8_t>(geometry.heads - 1));
    if (drive_number < DISK_FIRST_HARD_DISK) {
        set_low_byte(registers.bx, geometry.drive_type);
        set_low_byte(registers.dx, kFloppyDriveCount);
        registers.di = static_cast<uint16_t>(bus_mem_read(kDisketteParametersVector) |
                                             bus_mem_read(kDisketteParametersVector + 1) << 8);
        registers.es = static_cast<uint16_t>(bus_mem_read(kDisketteParametersVector + 2) |
                                             bus_mem_read(kDisketteParametersVector + 3) << 8);
    } else {
        set_low_byte(registers.dx, disk->hard_disk_count);
    }
}

#ifdef OXB_DISK_TRACE
// Build with -DOXB_DISK_TRACE to log every disk service call and its result.
void trace_service(const char* when, const CpuRegisters& registers)
{
    std::fprintf(stderr, "int13 %s AX=%04X BX=%04X CX=%04X DX=%04X ES=%04X CF=%d\n", when, registers.ax, registers.bx,
                 registers.cx, registers.dx, registers.es, carry_of(registers) ? 1 : 0);
}
#endif

void disk_service(DiskDevice* disk, CpuRegisters& registers)
{
    const uint8_t function = high_byte(registers.ax);
    DiskDriveEntry& drive = disk->drives[low_byte(registers.dx)];
#ifdef OXB_DISK_TRACE
    trace_service("in ", registers);
    struct TraceResult {
        const CpuRegisters& registers;
        ~TraceResult() { trace_service("out", registers); }
    } trace_result{registers};
#endif
    switch (function) {
    case DISK_FN_STATUS:
        // Reports the previous command's status and is not itself recorded.
        set_high_byte(registers.ax, drive.last_status);
        set_carry(registers, drive.last_carry != 0);
        return;
    case DISK_FN_RESET:
        set_high_byte(registers.ax, DISK_STATUS_OK);
        set_carry(registers, false);
        break;
    case DISK_FN_VERIFY:
    case DISK_FN_FORMAT_TRACK:
    case DISK_FN_FORMAT_BAD_TRACK:
    case DISK_FN_FORMAT_DRIVE:
        if (drive.image == nullptr && low_byte(registers.dx) < DISK_FIRST_HARD_DISK) {
            report_no_image(registers);
            break;
        }
        set_high_byte(registers.ax, DISK_STATUS_OK);
        set_carry(registers, false);
        break;
    case DISK_FN_READ:
    case DISK_FN_WRITE:
        read_or_write(disk, registers, function == DISK_FN_WRITE);
        break;
    case DISK_FN_PARAMETERS:
        drive_parameters(disk, registers);
        break;
    case DISK_FN_SET_MEDIA_TYPE:
        set_high_byte(registers.ax, DISK_STATUS_BAD_COMMAND);
        set_carry(registers, true);
        break;
    default:
        set_carry(registers, true);  // unsupported: AH keeps the function number
        break;
    }
    drive.last_status = high_byte(registers.ax);
    drive.last_carry = carry_of(registers) ? 1 : 0;
    if (drive.hard_disk) {
        bus_mem_write(DISK_HARD_DISK_STATUS_ADDRESS, drive.last_status);
    }
}

// ---- Device operations ----

bool disk_init(Device* device)
{
    bus_map_io(device, DISK_PORT_BOOT, DISK_PORT_RESULT_AH);
    return true;
}

void disk_destroy(Device* device)
{
    DiskDevice* disk = as_disk(device);
    for (uint32_t i = 0; i < DISK_DRIVE_COUNT; ++i) {
        if (disk->drives[i].image) {
            close_image(disk, disk->drives[i].image);
        }
        disk->drives[i] = DiskDriveEntry{};
    }
    disk->hard_disk_count = 0;
}

bool disk_reset(Device* device)
{
    for (DiskDriveEntry& drive : as_disk(device)->drives) {
        drive.last_status = 0;
        drive.last_carry = 0;
    }
    return true;
}

uint8_t disk_io_read(Device* device, uint16_t port)
{
    DiskDevice* disk = as_disk(device);
    switch (port) {
    case DISK_PORT_BOOT:
        return disk->boot_drive < DISK_FIRST_HARD_DISK ? 0xFF : 0x00;
    case DISK_PORT_RESULT_AL:
        return low_byte(disk->saved_ax);
    case DISK_PORT_RESULT_AH:
        // The firmware restores the caller's registers, then takes AH and the carry here.
        set_carry(*cpu_registers(), disk->saved_cf != 0);
        return high_byte(disk->saved_ax);
    default:
        return 0;
    }
}

void disk_io_write(Device* device, uint16_t port, uint8_t)
{
    if (port != DISK_PORT_BOOT && port != DISK_PORT_SERVICE) {
        return;
    }
    DiskDevice* disk = as_disk(device);
    CpuRegisters& registers = *cpu_registers();
    if (port == DISK_PORT_BOOT) {
        boot(disk, registers);
    } else {
        disk_service(disk, registers);
    }
    disk->saved_ax = registers.ax;
    disk->saved_cf = carry_of(registers) ? 1 : 0;
}

const DeviceOps kDiskOps = {
    .init = disk_init,
    .destroy = disk_destroy,
    .reset = disk_reset,
    .io_read = disk_io_read,
    .io_write = disk_io_write,
};

}  // namespace

DiskDevice* disk_create(const HostFileOps* file_ops)
{
    DiskDevice* disk = bus_new<DiskDevice>();
    disk->flags = DeviceClass::Generic;
    if (file_ops) {
        disk->file_ops = *file_ops;
    }
    disk->ops = &kDiskOps;
    return disk;
}

bool disk_attach(DiskDevice* disk, uint8_t drive_number, void* image)
{
    if (image == nullptr) {
        return false;
    }
    const int64_t size_bytes = image_size(disk, image);
    if (size_bytes < 0) {
        return false;
    }
    DiskDriveEntry& drive = disk->drives[drive_number];
    if (drive.image != image) {
        disk_detach(disk, drive_number);
    } else if (drive.hard_disk && disk->hard_disk_count > 0) {
        --disk->hard_disk_count;  // the same image again: classified afresh below
    }
    bool hard_disk = false;
    const DiskGeometry geometry = geometry_for_size(size_bytes, &hard_disk);
    drive = DiskDriveEntry{};
    drive.image = image;
    drive.size_bytes = size_bytes;
    drive.hard_disk = hard_disk;
    drive.cylinders = geometry.cylinders;
    drive.sectors_per_track = geometry.sectors_per_track;
    drive.heads = geometry.heads;
    if (hard_disk) {
        ++disk->hard_disk_count;
    }
    return true;
}

bool disk_detach(DiskDevice* disk, uint8_t drive_number)
{
    DiskDriveEntry& drive = disk->drives[drive_number];
    if (drive.image == nullptr) {
        return false;
    }
    close_image(disk, drive.image);
    if (drive.hard_disk && disk->hard_disk_count > 0) {
        --disk->hard_disk_count;
    }
    drive = DiskDriveEntry{};
    return true;
}

void disk_set_boot_drive(DiskDevice* disk, uint8_t drive_number)
{
    disk->boot_drive = drive_number;
}
