// The machine interface: builds the PC/XT machine on the device bus, runs it paced by
// audio samples, and owns the host side: the drive table of open image files with
// their counters, and the frame buffer.
#include "pc/machine.h"

#include "host/host_file.h"
#include "pc/bus.h"
#include "pc/cga.h"
#include "pc/chipset.h"
#include "pc/disk.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/ppi.h"
#include "pc/roamer.h"
#include "pc/uart.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace {

constexpr uint32_t kSystemRomBase = 0xFE000;
constexpr uint32_t kDiskRomBase = 0xFD800;
constexpr uint16_t kCom1Base = 0x3F8;
constexpr int32_t kCom1Line = 4;
constexpr uint32_t kFrameMaxWidth = 640;
constexpr uint32_t kFrameMaxHeight = 700;
constexpr uint32_t kTextColumns = 80;
constexpr uint32_t kTextRows = 25;
constexpr uint32_t kTextBase = 0xB8000;
// Vectors take four bytes each from address 0, so this one lies at 0xCC: offset first, then
// segment, both low byte first.
constexpr uint32_t kMouseVectorAddress = 0x33 * 4;
constexpr uint8_t kIretOpcode = 0xCF;
// Samples per processor run: a frame (800) and more; bounded by the speaker's ring.
constexpr uint32_t kBatchSamples = 4096;

// The handle behind the void pointers of HostFileOps. It is allocated by machine_mount_image and
// freed only in image_close. The drive field holds the BIOS number (0x80 for C:), not the slot.
struct ImageHandle {
    HostFile* file = nullptr;
    bool writable = false;
    int32_t drive = 0;
    bool dirty = false;
    uint64_t operations = 0;
};

// The device pointers are only usable while running is true. The drives array refers to the same
// handles as the disk controller does, so a slot must be emptied before its handle is freed.
struct MachineState {
    bool running = false;
    ImageHandle* drives[DriveNumber::kSlots] = {};
    DiskDevice* disk = nullptr;
    PpiDevice* keyboard = nullptr;
    MouseDevice* mouse = nullptr;
    uint64_t image_reads = 0;
    uint64_t image_writes = 0;
    uint64_t hard_disk_operations = 0;
    uint32_t frame_width = 640;
    uint32_t frame_height = 200;
};

MachineState machine;
uint32_t frame_buffer[kFrameMaxWidth * kFrameMaxHeight];

// Slot of a BIOS drive number in the drive table, or -1.
int drive_slot(int drive)
{
    // 0x80 gives slot 2, while 2 itself is no BIOS number of the table and gives -1.
    const std::optional<DriveNumber> number = DriveNumber::fromBios(drive);
    return number ? number->slot() : -1;
}

// Unlinks everything of a running machine; counters stay.
void clear_links()
{
    machine.running = false;
    machine.disk = nullptr;
    machine.keyboard = nullptr;
    machine.mouse = nullptr;
}

// ---- Host file operations over ImageHandle, for the disk controller ----

void count_operation(ImageHandle* image)
{
    // Runs before the file access, so a transfer that the host then fails is counted too; requests
    // refused earlier are not. This count goes away with the handle, while the hard disk total
    // outlives a change of image.
    ++image->operations;
    if (image->drive == MACHINE_DRIVE_C)
        ++machine.hard_disk_operations;
}

int32_t image_read(void* handle, void* buffer, int32_t length)
{
    auto* image = static_cast<ImageHandle*>(handle);
    if (length < 0)
        return -1;
    ++machine.image_reads;
    count_operation(image);
    return util_file_read(image->file, buffer, length);
}

int32_t image_write(void* handle, const void* data, int32_t length)
{
    auto* image = static_cast<ImageHandle*>(handle);
    if (!image->writable || length < 0)
        return -1;
    ++machine.image_writes;
    count_operation(image);
    // Set before the write, so a write that fails part way still marks the drive as changed.
    image->dirty = true;
    return util_file_write(image->file, data, length);
}

int32_t image_seek(void* handle, int64_t offset, int32_t origin)
{
    return util_file_seek(static_cast<ImageHandle*>(handle)->file, offset, origin);
}

int64_t image_tell(void* handle)
{
    return util_file_tell(static_cast<ImageHandle*>(handle)->file);
}

// The slot is cleared only if it still holds this very handle. When attaching a new image fails,
// machine_mount_image closes the new handle while the slot refers to the old one, which must stay
// mounted.
void image_close(void* handle)
{
    auto* image = static_cast<ImageHandle*>(handle);
    int slot = drive_slot(image->drive);
    if (slot >= 0 && machine.drives[slot] == image)
        machine.drives[slot] = nullptr;
    util_file_close(image->file);
    delete image;
}

// Leaves the dirty flag set; only machine_flush_drive clears it, after its commit step as well.
bool image_flush(void* handle)
{
    return util_file_flush(static_cast<ImageHandle*>(handle)->file);
}

bool image_writable(void* handle)
{
    return static_cast<ImageHandle*>(handle)->writable;
}

// Filled by position, so the order must match the fields of HostFileOps.
const HostFileOps kImageOps = {image_read,  image_write, image_seek,    image_tell,
                               image_close, image_flush, image_writable};

// ---- Callbacks given to the machine ----

void machine_display_set_size(uint32_t width, uint32_t height)
{
    // A size that does not fit is ignored and the previous one kept, so machine_get_frame never
    // reports more pixels than the buffer holds.
    if (width > 0 && width <= kFrameMaxWidth && height > 0 && height <= kFrameMaxHeight) {
        machine.frame_width = width;
        machine.frame_height = height;
    }
}

// Registers the ROMs and every device after Main Memory, then initialises the bus.
bool machine_register_devices(const uint8_t* system_rom, uint32_t system_rom_bytes, const uint8_t* disk_rom,
                              uint32_t disk_rom_bytes, const HostDisplay* display)
{
    RomDevice* bios = rom_create(kSystemRomBase, system_rom, system_rom_bytes);
    RomDevice* disk_services = rom_create(kDiskRomBase, disk_rom, disk_rom_bytes);
    // A false return here or below may leave some devices registered. Nothing is undone in this
    // function: machine_create destroys the machine and clears the links.
    if (!bios || !disk_services || bus_register(bios, "bios") < 0 || bus_register(disk_services, "diskrom") < 0)
        return false;
    if (!pc_register_chipset("chipset"))
        return false;
    if (bus_register(roamer_create(), "roamer") < 0)
        return false;
    CgaDevice* video = cga_create(display);
    if (!video || bus_register(video, "cga") < 0)
        return false;
    UartDevice* com1 = uart_create(kCom1Base, kCom1Line);
    machine.mouse = mouse_create();
    if (!com1 || !machine.mouse || bus_register(com1, "com1") < 0 || bus_register(machine.mouse, "mouse") < 0)
        return false;
    machine.disk = disk_create(&kImageOps);
    if (!machine.disk || bus_register(machine.disk, "disk") < 0)
        return false;
    if (!pc_init())
        return false;
    // The chipset registration creates no pointer for this file, so the device is looked up by
    // class. The cast relies on the device of class Keyboard being the PpiDevice, whose speaker
    // also paces the machine.
    machine.keyboard = static_cast<PpiDevice*>(bus_find_class(DeviceClass::Keyboard));
    if (!machine.keyboard)
        return false;
    ppi_set_audio_rate(machine.keyboard, MACHINE_AUDIO_RATE_HZ);
    disk_set_boot_drive(machine.disk, MACHINE_DRIVE_A);
    return true;
}

}  // namespace

// Refused while a machine is running, so machine_stop must come first. The system ROM must have
// its exact size; the disk ROM may be shorter than its maximum but not empty.
bool machine_create(const uint8_t* system_rom, uint32_t system_rom_bytes, const uint8_t* disk_rom,
                    uint32_t disk_rom_bytes)
{
    if (machine.running || !system_rom || !disk_rom || system_rom_bytes != MACHINE_SYSTEM_ROM_BYTES ||
        disk_rom_bytes < 1 || disk_rom_bytes > MACHINE_DISK_ROM_MAX_BYTES)
        return false;
    if (!pc_create())
        return false;

    machine.image_reads = 0;
    machine.image_writes = 0;
    machine.hard_disk_operations = 0;
    machine.running = true;

    // The picture and its size are reset before the devices exist, so that a size reported through
    // the callback during their setup is not overwritten.
    std::fill(std::begin(frame_buffer), std::end(frame_buffer), 0u);
    machine.frame_width = 640;
    machine.frame_height = 200;
    HostDisplay display;
    display.pixels = frame_buffer;
    display.set_size = machine_display_set_size;

    if (!machine_register_devices(system_rom, system_rom_bytes, disk_rom, disk_rom_bytes, &display)) {
        pc_destroy();
        clear_links();
        return false;
    }
    return true;
}

// The counters are left alone and can still be read afterwards; the next machine_create zeroes
// them.
void machine_stop()
{
    if (machine.running)
        pc_destroy();
    clear_links();
}

bool machine_reset()
{
    if (!machine.running)
        return false;
    bool ok = pc_reset();
    // Set again after the reset, even a failed one, so the speaker's rate holds whatever the reset
    // did to it. Mounted images are not touched here.
    ppi_set_audio_rate(machine.keyboard, MACHINE_AUDIO_RATE_HZ);
    return ok;
}

// Drives the emulation: the machine advances only by the time the requested samples cover. With a
// null buffer it still runs, without samples being stored. A count of 10000 is handled as batches
// of 4096, 4096 and 1808.
void machine_render_audio(int16_t* samples, int32_t count)
{
    if (count <= 0)
        return;
    if (!machine.running) {
        if (samples)
            std::fill(samples, samples + count, int16_t{0});
        return;
    }
    // The processor runs up to the end of a batch of samples in one go (the speaker
    // follows every change on its own clock), then the batch's samples are taken.
    Speaker* speaker = &machine.keyboard->speaker;
    while (count > 0) {
        const uint32_t batch = std::min<uint32_t>(static_cast<uint32_t>(count), kBatchSamples);
        const uint64_t end = speaker_clock_after(speaker, batch);
        const uint64_t now = bus_clock_count();
        // The clock may already have reached or passed the end of the batch. Without this test the
        // unsigned subtraction would wrap and ask for an enormous run.
        if (end > now)
            cpu_run(static_cast<uint32_t>(end - now));
        speaker_render(speaker, samples, batch);
        if (samples)
            samples += batch;
        count -= static_cast<int32_t>(batch);
    }
}

void machine_key_scancode(uint8_t code)
{
    // The keyboard link is null while no machine runs, so keys are dropped then.
    if (machine.running)
        ppi_push_scancode(machine.keyboard, code);
}

void machine_mouse_event(int32_t dx, int32_t dy, uint32_t buttons)
{
    if (machine.running)
        mouse_push_event(machine.mouse, dx, dy, buttons);
}

void machine_mouse_release()
{
    machine_mouse_event(0, 0, 0);
}

// The size is filled in even when the machine is stopped and the result is null. The pixels stay
// owned by this file, and later emulation changes them in place.
const uint32_t* machine_get_frame(uint32_t* width, uint32_t* height)
{
    if (width)
        *width = machine.frame_width;
    if (height)
        *height = machine.frame_height;
    return machine.running ? frame_buffer : nullptr;
}

// A full screen needs 2026 bytes: 25 rows of 80 characters and a newline, plus the terminator. A
// shorter buffer gets a cut but terminated text, because each store keeps one byte free. A stopped
// machine gives an empty string.
void machine_capture_text(char* buffer, size_t length)
{
    if (!buffer || length == 0)
        return;
    size_t i = 0;
    if (machine.running) {
        for (uint32_t row = 0; row < kTextRows; ++row) {
            for (uint32_t column = 0; column < kTextColumns && i + 1 < length; ++column) {
                // Each cell is a character byte followed by an attribute byte, so row 1 starts at
                // 0xB80A0. The video mode is not consulted.
                uint8_t ch = bus_mem_read(kTextBase + (row * kTextColumns + column) * 2);
                buffer[i++] = ch >= 0x20 && ch <= 0x7E ? static_cast<char>(ch) : ' ';
            }
            if (i + 1 < length)
                buffer[i++] = '\n';
        }
    }
    buffer[i] = '\0';
}

bool machine_mouse_driver_present()
{
    if (!machine.running)
        return false;
    uint32_t offset = bus_mem_read(kMouseVectorAddress) | bus_mem_read(kMouseVectorAddress + 1) << 8;
    uint32_t segment = bus_mem_read(kMouseVectorAddress + 2) | bus_mem_read(kMouseVectorAddress + 3) << 8;
    if (offset == 0 && segment == 0)
        return false;
    // A vector that points straight at an IRET is a stub, not a driver. The mask wraps the address
    // at 1 MB as on the 8086: FFFF:0010 becomes 0.
    return bus_mem_read((segment * 16 + offset) & 0xFFFFF) != kIretOpcode;
}

uint64_t machine_disk_reads()
{
    return machine.image_reads;
}
uint64_t machine_disk_writes()
{
    return machine.image_writes;
}
uint64_t machine_hard_disk_operations()
{
    return machine.hard_disk_operations;
}

// Counts from the mounting of the present image; 0 for an empty drive or an unknown number.
uint64_t machine_drive_operations(int drive)
{
    int slot = drive_slot(drive);
    return slot >= 0 && machine.drives[slot] ? machine.drives[slot]->operations : 0;
}

bool machine_drive_dirty(int drive)
{
    int slot = drive_slot(drive);
    return slot >= 0 && machine.drives[slot] && machine.drives[slot]->dirty;
}

bool machine_mount_image(const wchar_t* path, int drive, bool writable)
{
    int slot = drive_slot(drive);
    if (!machine.running || !path || slot < 0)
        return false;
    // Attaching closes the old image, so its data is flushed while a failure can still refuse the
    // change and keep it mounted.
    if (!machine_flush_drive(drive))
        return false;
    HostFile* file = util_file_open(path, writable);
    if (!file)
        return false;
    auto* image = new (std::nothrow) ImageHandle{};
    if (!image) {
        util_file_close(file);
        return false;
    }
    image->file = file;
    image->writable = writable;
    image->drive = drive;
    if (!disk_attach(machine.disk, static_cast<uint8_t>(drive), image)) {
        // A failed attach changes nothing in the controller, so the new handle still belongs to
        // this function. After a successful one the controller closes it.
        image_close(image);
        return false;
    }
    // Set only after success, so a failed attach leaves the slot with the old image. On success
    // image_close has already cleared the slot of any replaced handle.
    machine.drives[slot] = image;
    return true;
}

// An empty drive counts as success, which lets mounting into it go ahead. The dirty flag is
// cleared only when every step has succeeded, so a failed flush can be tried again.
bool machine_flush_drive(int drive)
{
    int slot = drive_slot(drive);
    if (slot < 0)
        return false;
    ImageHandle* image = machine.drives[slot];
    if (!image)
        return true;
    if (!util_file_flush(image->file))
        return false;
    if (image->writable && !util_file_commit(image->file))
        return false;
    image->dirty = false;
    return true;
}

bool machine_eject_drive(int drive)
{
    int slot = drive_slot(drive);
    if (!machine.running || slot < 0)
        return false;
    if (!machine_flush_drive(drive))
        return false;
    // Detaching closes the handle through image_close, which also empties the slot. The result is
    // false for a drive that had no image.
    return disk_detach(machine.disk, static_cast<uint8_t>(drive));
}

// Lasts until the next machine_create, which selects A: again.
void machine_set_boot_drive(int drive)
{
    if (machine.running)
        disk_set_boot_drive(machine.disk, static_cast<uint8_t>(drive));
}
