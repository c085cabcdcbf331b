#include "session/backend/built_in_machine.h"

#include "pc/machine.h"
#include "pc/roamer.h"

namespace {

class MachineInterface final : public BuiltInMachine {
public:
    bool create(const uint8_t* systemRom, uint32_t systemRomBytes, const uint8_t* diskRom,
                uint32_t diskRomBytes) override
    {
        return machine_create(systemRom, systemRomBytes, diskRom, diskRomBytes);
    }
    void stop() override { machine_stop(); }
    bool reset() override { return machine_reset(); }
    void renderAudio(int16_t* samples, int32_t count) override { machine_render_audio(samples, count); }
    void keyScancode(uint8_t code) override { machine_key_scancode(code); }
    void mouseEvent(int32_t dx, int32_t dy, uint32_t buttons) override { machine_mouse_event(dx, dy, buttons); }
    void mouseRelease() override { machine_mouse_release(); }
    const uint32_t* frame(uint32_t* width, uint32_t* height) override { return machine_get_frame(width, height); }
    void captureText(char* buffer, size_t length) override { machine_capture_text(buffer, length); }
    bool mouseDriverPresent() override { return machine_mouse_driver_present(); }
    uint64_t diskReads() override { return machine_disk_reads(); }
    uint64_t diskWrites() override { return machine_disk_writes(); }
    uint64_t hardDiskOperations() override { return machine_hard_disk_operations(); }
    uint64_t driveOperations(int drive) override { return machine_drive_operations(drive); }
    bool driveDirty(int drive) override { return machine_drive_dirty(drive); }
    bool mountImage(const wchar_t* path, int drive, bool writable) override
    {
        return machine_mount_image(path, drive, writable);
    }
    bool flushDrive(int drive) override { return machine_flush_drive(drive); }
    bool ejectDrive(int drive) override { return machine_eject_drive(drive); }
    void setBootDrive(int drive) override { machine_set_boot_drive(drive); }
    uint32_t bridgeStatus() override { return roamer_status(); }
    const char* bridgeRequestText() override { return roamer_request_text(); }
    void bridgeSetResponse(const uint8_t* data, uint32_t length) override { roamer_set_response(data, length); }
};

}  // namespace

BuiltInMachine& processBuiltInMachine()
{
    static MachineInterface machine;
    return machine;
}
