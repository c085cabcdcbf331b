// One running machine as the back-end facade drives it: the in-process PC or the
// external processor engine. Used on the machine thread only. An operation that can
// fail takes the facade's error text: a machine that reports reasons leaves the reason
// there (clearing it first), one that does not leaves it as it was.
#pragma once

#include "pc/drive_number.h"
#include "session/backend/processor_model.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Machine {
public:
    virtual ~Machine() = default;

    // Starts the processor model from the assets folder and the two firmware images,
    // which the caller keeps alive and unchanged until stop.
    virtual bool start(ProcessorModel model, const std::wstring& baseFolder, const std::vector<uint8_t>& systemRom,
                       const std::vector<uint8_t>& diskServicesRom, std::string& error) = 0;
    // Ends the machine, closing every image.
    virtual void stop(std::string& error) = 0;
    virtual bool reset(std::string& error) = 0;
    virtual void setBootDrive(DriveNumber drive) = 0;
    virtual bool mount(const wchar_t* path, DriveNumber drive, bool writable, std::string& error) = 0;
    virtual bool unmount(DriveNumber drive, std::string& error) = 0;
    virtual bool flush(DriveNumber drive, std::string& error) = 0;
    virtual void sendScancode(uint8_t code, std::string& error) = 0;
    virtual void sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons, std::string& error) = 0;
    virtual void releaseMouseButtons(std::string& error) = 0;
    // Runs for `count` samples at 48 kHz; samples, when not null, get the sound (silence
    // when the slice fails).
    virtual bool runSlice(int16_t* samples, int32_t count, std::string& error) = 0;

    // The guest's web request after the last slice: the bridge's status word and text.
    virtual uint32_t webStatus() = 0;
    virtual std::string_view webRequest() = 0;
    virtual bool answerWebRequest(const std::string& reply, std::string& error) = 0;

    // width x height pixels, or null (then width and height still tell the picture's size).
    virtual const uint32_t* frame(uint32_t* width, uint32_t* height) = 0;
    // The text screen, NUL-terminated within size.
    virtual void copyTextScreen(char* buffer, size_t size) = 0;
    virtual bool mouseDriverPresent() = 0;
    virtual uint64_t diskReads() = 0;
    virtual uint64_t diskWrites() = 0;
    virtual uint64_t hardDiskOperations() = 0;
    virtual uint64_t driveOperations(DriveNumber drive) = 0;
    virtual bool driveDirty(DriveNumber drive) = 0;
    // True once after the machine reported that a disk image could not be saved.
    virtual bool takeDiskSaveFailure() = 0;
};
