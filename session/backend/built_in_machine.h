// The in-process PC as the back-end facade sees it: the machine interface and the
// guest bridge's three calls, behind one object so that tests can record them.
#pragma once

#include <cstddef>
#include <cstdint>

class BuiltInMachine {
public:
    virtual ~BuiltInMachine() = default;

    virtual bool create(const uint8_t* systemRom, uint32_t systemRomBytes, const uint8_t* diskRom,
                        uint32_t diskRomBytes) = 0;
    virtual void stop() = 0;
    virtual bool reset() = 0;
    virtual void renderAudio(int16_t* samples, int32_t count) = 0;
    virtual void keyScancode(uint8_t code) = 0;
    virtual void mouseEvent(int32_t dx, int32_t dy, uint32_t buttons) = 0;
    virtual void mouseRelease() = 0;
    virtual const uint32_t* frame(uint32_t* width, uint32_t* height) = 0;
    virtual void captureText(char* buffer, size_t length) = 0;
    virtual bool mouseDriverPresent() = 0;
    virtual uint64_t diskReads() = 0;
    virtual uint64_t diskWrites() = 0;
    virtual uint64_t hardDiskOperations() = 0;
    virtual uint64_t driveOperations(int drive) = 0;
    virtual bool driveDirty(int drive) = 0;
    virtual bool mountImage(const wchar_t* path, int drive, bool writable) = 0;
    virtual bool flushDrive(int drive) = 0;
    virtual bool ejectDrive(int drive) = 0;
    virtual void setBootDrive(int drive) = 0;

    // The guest bridge: status word, pending request text, the answer for the guest.
    virtual uint32_t bridgeStatus() = 0;
    virtual const char* bridgeRequestText() = 0;
    virtual void bridgeSetResponse(const uint8_t* data, uint32_t length) = 0;
};

// The process's emulated PC (the machine interface of pc/).
BuiltInMachine& processBuiltInMachine();
