// The machine interface: the only door into the emulated PC. One machine per
// process; every function may be called while it is stopped, with the answer
// documented here. Not thread-safe: one thread drives the machine.
#pragma once

#include "pc/drive_number.h"

#include <cstddef>
#include <cstdint>

// BIOS drive numbers of the drive table.
constexpr int MACHINE_DRIVE_A = kDriveA.bios();
constexpr int MACHINE_DRIVE_B = kDriveB.bios();
constexpr int MACHINE_DRIVE_C = kDriveC.bios();

constexpr uint32_t MACHINE_SYSTEM_ROM_BYTES = 8192;
constexpr uint32_t MACHINE_DISK_ROM_MAX_BYTES = 2048;
constexpr uint32_t MACHINE_AUDIO_RATE_HZ = 48000;
constexpr size_t MACHINE_TEXT_CAPTURE_BYTES = 25 * 81 + 1;

// Builds and starts the machine from the two firmware images, which are referenced,
// not copied: they must stay alive and unchanged until machine_stop. False (nothing
// changes) while running, for null images, a system image other than 8,192 bytes or a
// disk-services image outside 1..2,048 bytes.
bool machine_create(const uint8_t* system_rom, uint32_t system_rom_bytes, const uint8_t* disk_rom,
                    uint32_t disk_rom_bytes);
// Destroys the devices (closing every mounted image). Counters keep their values.
void machine_stop();
// Resets devices and processor; memory, images and counters stay. False while stopped.
bool machine_reset();

// Runs the emulation for count audio samples at 48 kHz (clock / 48,000 processor clocks
// each) and stores the speaker samples when samples is not null. Stopped: writes zeros.
void machine_render_audio(int16_t* samples, int32_t count);

// Queues one XT set-1 scan code (dropped when 16 are waiting).
void machine_key_scancode(uint8_t code);
// Queues relative mouse motion (positive dy is down) with buttons (bit 0 left, bit 1 right).
void machine_mouse_event(int32_t dx, int32_t dy, uint32_t buttons);
void machine_mouse_release();

// The current frame (0x00RRGGBB, stride = width), or null while stopped; the size is
// stored through the non-null pointers in either state.
const uint32_t* machine_get_frame(uint32_t* width, uint32_t* height);
// The 80 x 25 text screen as 25 lines ending in '\n', NUL-terminated within length
// (MACHINE_TEXT_CAPTURE_BYTES holds it all); the empty string while stopped.
void machine_capture_text(char* buffer, size_t length);
// True when the guest's interrupt vector 0x33 points at something other than IRET.
bool machine_mouse_driver_present();

uint64_t machine_disk_reads();
uint64_t machine_disk_writes();
uint64_t machine_hard_disk_operations();
uint64_t machine_drive_operations(int drive);
bool machine_drive_dirty(int drive);

// Opens the image file for shared access ("r+b" writable, else "rb") and attaches it,
// replacing the drive's image only on success.
bool machine_mount_image(const wchar_t* path, int drive, bool writable);
// Flushes the drive's stream and, when writable, commits the file to disk. True with no image.
bool machine_flush_drive(int drive);
// Flushes and detaches the drive's image; true only when one was mounted.
bool machine_eject_drive(int drive);
// 0 for A:, 0x80 for C:.
void machine_set_boot_drive(int drive);
