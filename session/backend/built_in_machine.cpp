/*
 * Answers the Machine interface by calling the emulated PC's machine_ and roamer_ functions in
 * this same process. The class has no data members, so the state lies behind those calls, and
 * processBuiltInMachine() hands out the one object that fronts it. Only start() writes error text:
 * a false result from reset(), mount(), unmount() or flush() comes without a reason. Drives are
 * passed on by their bios() number.
 */
#include "session/backend/built_in_machine.h"

#include "pc/machine.h"
#include "pc/roamer.h"

namespace {

class BuiltInMachine final : public Machine {
public:
    bool start(ProcessorModel model, const std::wstring& baseFolder, const std::vector<uint8_t>& systemRom,
               const std::vector<uint8_t>& diskServicesRom, std::string& error) override;
    void stop(std::string& error) override;
    bool reset(std::string& error) override;
    void setBootDrive(DriveNumber drive) override;
    bool mount(const wchar_t* path, DriveNumber drive, bool writable, std::string& error) override;
    bool unmount(DriveNumber drive, std::string& error) override;
    bool flush(DriveNumber drive, std::string& error) override;
    void sendScancode(uint8_t code, std::string& error) override;
    void sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string& error) override;
    void releaseMouseButtons(std::string& error) override;
    bool runSlice(int16_t* samples, int32_t count, std::string& error) override;
    uint32_t webStatus() override;
    std::string_view webRequest() override;
    bool answerWebRequest(const std::string& reply, std::string& error) override;
    const uint32_t* frame(uint32_t* width, uint32_t* height) override;
    void copyTextScreen(char* buffer, size_t size) override;
    bool mouseDriverPresent() override;
    uint64_t diskReads() override;
    uint64_t diskWrites() override;
    uint64_t hardDiskOperations() override;
    uint64_t driveOperations(DriveNumber drive) override;
    bool driveDirty(DriveNumber drive) override;
    // Nothing is kept here to report later: unmount() and flush() hand back the results of their
    // own calls at once.
    bool takeDiskSaveFailure() override { return false; }
};

// The machine references the images: the caller's copies outlive it.
bool BuiltInMachine::start(ProcessorModel, const std::wstring&, const std::vector<uint8_t>& systemRom,
                           const std::vector<uint8_t>& diskServicesRom, std::string& error)
{
    // The ROMs go over as pointer and size, with the sizes narrowed to 32 bits. The processor
    // model and the assets folder play no part here, and error is left as it was on success.
    if (machine_create(systemRom.data(), static_cast<uint32_t>(systemRom.size()), diskServicesRom.data(),
                       static_cast<uint32_t>(diskServicesRom.size())))
        return true;
    error = kBuiltInStartFailed;
    return false;
}

void BuiltInMachine::stop(std::string&)
{
    machine_stop();
}
bool BuiltInMachine::reset(std::string&)
{
    return machine_reset();
}
void BuiltInMachine::setBootDrive(DriveNumber drive)
{
    machine_set_boot_drive(drive.bios());
}

bool BuiltInMachine::mount(const wchar_t* path, DriveNumber drive, bool writable, std::string&)
{
    return machine_mount_image(path, drive.bios(), writable);
}

bool BuiltInMachine::unmount(DriveNumber drive, std::string&)
{
    return machine_eject_drive(drive.bios());
}
bool BuiltInMachine::flush(DriveNumber drive, std::string&)
{
    return machine_flush_drive(drive.bios());
}
void BuiltInMachine::sendScancode(uint8_t code, std::string&)
{
    machine_key_scancode(code);
}

void BuiltInMachine::sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string&)
{
    machine_mouse_event(dx, dy, buttons);
}

void BuiltInMachine::releaseMouseButtons(std::string&)
{
    machine_mouse_release();
}

bool BuiltInMachine::runSlice(int16_t* samples, int32_t count, std::string&)
{
    // No outcome is taken from the render call, so a slice counts as run every time and error
    // stays untouched.
    machine_render_audio(samples, count);
    return true;
}

uint32_t BuiltInMachine::webStatus()
{
    return roamer_status();
}

std::string_view BuiltInMachine::webRequest()
{
    // A null text becomes an empty view, since a string_view must not be built from a null
    // pointer. Other text is not copied: the view ends at the first NUL and is good only while the
    // characters behind it stay in place.
    const char* request = roamer_request_text();
    return request ? request : "";
}

bool BuiltInMachine::answerWebRequest(const std::string& reply, std::string&)
{
    // The reply goes over with its length, so a NUL byte inside it does not cut it short at this
    // call.
    roamer_set_response(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<uint32_t>(reply.size()));
    return true;
}

const uint32_t* BuiltInMachine::frame(uint32_t* width, uint32_t* height)
{
    return machine_get_frame(width, height);
}
void BuiltInMachine::copyTextScreen(char* buffer, size_t size)
{
    machine_capture_text(buffer, size);
}
bool BuiltInMachine::mouseDriverPresent()
{
    return machine_mouse_driver_present();
}
uint64_t BuiltInMachine::diskReads()
{
    return machine_disk_reads();
}
uint64_t BuiltInMachine::diskWrites()
{
    return machine_disk_writes();
}
uint64_t BuiltInMachine::hardDiskOperations()
{
    return machine_hard_disk_operations();
}
uint64_t BuiltInMachine::driveOperations(DriveNumber drive)
{
    return machine_drive_operations(drive.bios());
}
bool BuiltInMachine::driveDirty(DriveNumber drive)
{
    return machine_drive_dirty(drive.bios());
}

}  // namespace

Machine& processBuiltInMachine()
{
    // Built on the first call and kept until the process exits; C++ runs this construction once
    // even when several threads arrive together.
    static BuiltInMachine machine;
    return machine;
}
