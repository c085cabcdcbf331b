// Disk controller: a paravirtual device (no real disk hardware) through which the
// disk-services firmware performs the BIOS disk services (INT 13h) and the boot load.
//
// The firmware leaves the caller's registers in place and writes port 0xB1 (0xB0 to
// boot); the controller reads and writes the processor's registers directly, moves whole
// 512-byte sectors between the mounted images and guest memory through the bus, and sets
// AX, the other result registers and the carry. Images are raw sector dumps; the
// geometry follows from the image size alone, and the parameters service reports it
// for floppy drives too, with the type of drive that holds such a diskette (an empty
// floppy drive A: or B: answers as a 1.44 MB drive). Reset, verify and format succeed
// without touching the image (on a floppy drive only with a diskette in it); other
// services beyond read, write and parameters are refused.
// Errors are always reported (carry set with a status in AH), and an image is never
// written outside its current size.
#pragma once

#include "pc/bus.h"

#include <cstdint>

// The machine interface's operations on an open image file (the handle is its own).
struct HostFileOps {
    // Bytes read or written, or -1.
    int32_t (*read)(void* handle, void* buffer, int32_t length) = nullptr;
    int32_t (*write)(void* handle, const void* data, int32_t length) = nullptr;
    // origin: DISK_SEEK_SET or DISK_SEEK_END; 0 on success.
    int32_t (*seek)(void* handle, int64_t offset, int32_t origin) = nullptr;
    int64_t (*tell)(void* handle) = nullptr;
    // Flushes, closes and releases the handle.
    void (*close)(void* handle) = nullptr;
    // Pushes buffered data to the file; false when that failed.
    bool (*flush)(void* handle) = nullptr;
    // False for an image mounted read-only (absent: every image is writable).
    bool (*writable)(void* handle) = nullptr;
};

constexpr int32_t DISK_SEEK_SET = 0;
constexpr int32_t DISK_SEEK_END = 2;

// Ports.
constexpr uint16_t DISK_PORT_BOOT = 0xB0;     // write: boot; read: 0xFF for a floppy boot drive
constexpr uint16_t DISK_PORT_SERVICE = 0xB1;  // write: INT 13h service on the current registers
constexpr uint16_t DISK_PORT_RESULT_AL = 0xB2;
constexpr uint16_t DISK_PORT_RESULT_AH = 0xB3;  // read also sets the carry to the result's

constexpr uint32_t DISK_SECTOR_BYTES = 512;
constexpr uint32_t DISK_DRIVE_COUNT = 256;
constexpr uint8_t DISK_FIRST_HARD_DISK = 0x80;

// Hard disks: any image size that is not a floppy's.
constexpr uint16_t DISK_HARD_DISK_HEADS = 16;
constexpr uint16_t DISK_HARD_DISK_SECTORS = 63;
constexpr uint32_t DISK_HARD_DISK_CYLINDER_BYTES = DISK_HARD_DISK_HEADS * DISK_HARD_DISK_SECTORS * DISK_SECTOR_BYTES;
constexpr uint16_t DISK_MAX_CYLINDERS = 1024;  // what CH and CL bits 6-7 can address

// Emulated time per sector moved, charged to the OUT instruction that started it.
constexpr int32_t DISK_FLOPPY_SECTOR_CLOCKS = 8000;
constexpr int32_t DISK_HARD_DISK_SECTOR_CLOCKS = 800;

// INT 13h functions (AH).
constexpr uint8_t DISK_FN_RESET = 0x00;
constexpr uint8_t DISK_FN_STATUS = 0x01;
constexpr uint8_t DISK_FN_READ = 0x02;
constexpr uint8_t DISK_FN_WRITE = 0x03;
constexpr uint8_t DISK_FN_VERIFY = 0x04;
constexpr uint8_t DISK_FN_FORMAT_TRACK = 0x05;
constexpr uint8_t DISK_FN_FORMAT_BAD_TRACK = 0x06;
constexpr uint8_t DISK_FN_FORMAT_DRIVE = 0x07;
constexpr uint8_t DISK_FN_PARAMETERS = 0x08;
constexpr uint8_t DISK_FN_SET_MEDIA_TYPE = 0x18;

// INT 13h status codes (AH after a command).
constexpr uint8_t DISK_STATUS_OK = 0x00;
constexpr uint8_t DISK_STATUS_BAD_COMMAND = 0x01;  // also: no image on a hard disk
constexpr uint8_t DISK_STATUS_WRITE_PROTECTED = 0x03;
constexpr uint8_t DISK_STATUS_SECTOR_NOT_FOUND = 0x04;
constexpr uint8_t DISK_STATUS_CONTROLLER_FAILURE = 0x20;
constexpr uint8_t DISK_STATUS_NOT_READY = 0x80;  // no diskette in a floppy drive
constexpr uint8_t DISK_STATUS_UNDEFINED = 0xAA;  // parameters of a drive that is not there

// BIOS data area bytes the controller maintains.
constexpr uint32_t DISK_EQUIPMENT_ADDRESS = 0x00410;
constexpr uint32_t DISK_HARD_DISK_STATUS_ADDRESS = 0x00474;
constexpr uint32_t DISK_BOOT_ADDRESS = 0x07C00;

struct DiskDriveEntry {
    void* image = nullptr;  // handle for the HostFileOps; null = no image
    int64_t size_bytes = 0;
    bool hard_disk = false;
    uint16_t cylinders = 0;
    uint16_t sectors_per_track = 0;
    uint16_t heads = 0;
    uint8_t last_status = 0;
    uint8_t last_carry = 0;
};

struct DiskDevice : Device {
    uint16_t saved_ax = 0;  // result of the last command, for ports 0xB2 and 0xB3
    uint8_t saved_cf = 0;
    uint8_t boot_drive = 0;  // 0 = A:, 0x80 = C:
    uint8_t hard_disk_count = 0;
    DiskDriveEntry drives[DISK_DRIVE_COUNT] = {};  // by BIOS drive number (DL)
    HostFileOps file_ops = {};
    uint8_t sector[DISK_SECTOR_BYTES] = {};
};

// A controller using the given file operations (copied).
DiskDevice* disk_create(const HostFileOps* file_ops);
// Attaches an open image to a drive, replacing (and closing) the drive's previous image.
// False, with nothing changed, when the image's size cannot be determined.
bool disk_attach(DiskDevice* disk, uint8_t drive, void* image);
// Closes and removes the drive's image; true when there was one.
bool disk_detach(DiskDevice* disk, uint8_t drive);
void disk_set_boot_drive(DiskDevice* disk, uint8_t drive);
