// The one door to a running machine, whichever processor profile runs: model 8088 is
// the in-process PC, the other models run in the external processor engine. Used on
// the machine thread only. Operations that can fail return false (or 0) and leave the
// reason in lastError(); nothing throws except on exhausted memory.
#pragma once

#include "pc/drive_number.h"
#include "session/backend/built_in_machine.h"
#include "session/backend/machine.h"
#include "session/backend/media_backend.h"
#include "session/backend/web_service_bridge.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DriveSlot {
    std::wstring imagePath;  // empty when nothing is mounted
    bool writable = false;
};

inline constexpr char kFlushBeforeChangeFailed[] = "The mounted disks could not be saved before the processor change.";

class MachineBackend final : public MediaBackend {
public:
    // builtIn runs model 8088, engine every other model.
    MachineBackend(Machine& builtIn, Machine& engine, WebServiceBridge& web);
    MachineBackend(const MachineBackend&) = delete;
    MachineBackend& operator=(const MachineBackend&) = delete;

    bool configure(ProcessorModel model, const wchar_t* baseFolder);
    bool start(const std::vector<uint8_t>& systemRom, const std::vector<uint8_t>& diskServicesRom);
    void stop();
    bool reset() override;
    void setBootDrive(DriveNumber drive) override;
    bool mountDrive(const wchar_t* path, DriveNumber drive, bool writable);
    bool mountDrive(const std::wstring& path, DriveNumber drive, bool writable) override
    {
        return mountDrive(path.c_str(), drive, writable);
    }
    bool unmountDrive(DriveNumber drive) override;
    bool flushDrive(DriveNumber drive) override;
    void sendScancode(uint8_t code);
    void sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons);
    void releaseMouseButtons();
    void runSlice(int16_t* samples, int32_t count);
    // width x height pixels, or null (then width and height still tell the picture's size).
    const uint32_t* frameBuffer(uint32_t* width, uint32_t* height);
    void copyTextScreen(char* buffer, size_t size);
    bool mouseDriverPresent();
    uint64_t diskReadCount();
    uint64_t diskWriteCount();
    uint64_t hardDiskOperationCount();
    uint64_t driveOperationCount(DriveNumber drive) override;
    bool driveDirty(DriveNumber drive) override;
    // Changes after every slice in which the guest may have written to C: (both the
    // write count and C:'s operation count moved, or C: holds unflushed writes), and
    // whenever C: is mounted or released or the back end starts or stops.
    uint64_t hardDiskWriteGeneration() override { return hardDiskGeneration_; }
    ProcessorModel processorModel() const { return processorModel_; }
    bool changeProcessor(ProcessorModel model);
    const std::string& lastError() const { return lastError_; }
    // True once after a machine reported that a disk image could not be saved.
    bool takeDiskSaveFailure();
    bool running() const { return running_; }
    const std::array<DriveSlot, DriveNumber::kSlots>& driveSlots() const { return driveSlots_; }

private:
    using DriveSlots = std::array<DriveSlot, DriveNumber::kSlots>;

    // The machine that runs the current model.
    Machine& machine() { return processorModel_ == ProcessorModel::Cpu8088 ? builtIn_ : engine_; }
    bool startBackEnd();
    void stopBackEnd();
    bool restart(const DriveSlots& slots);
    void serveWebRequest();
    void noteHardDiskChange();
    void noteHardDiskWrites();

    Machine& builtIn_;
    Machine& engine_;
    WebServiceBridge& web_;

    ProcessorModel processorModel_ = ProcessorModel::Cpu8088;
    DriveNumber bootDrive_ = kDriveC;
    std::wstring baseFolder_;
    std::string lastError_;
    bool running_ = false;
    std::vector<uint8_t> firmwareRom_;
    std::vector<uint8_t> diskServicesRom_;
    DriveSlots driveSlots_;
    uint64_t hardDiskGeneration_ = 0;
    uint64_t seenDiskWrites_ = 0;  // the counters when the generation was last checked
    uint64_t seenHardDiskOperations_ = 0;
};

// The process-wide facade over the process's emulated PC, engine and web bridge.
MachineBackend& processMachineBackend();
