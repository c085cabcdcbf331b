// The one door to a running machine, whichever processor profile runs: model 8088 is
// the in-process PC, the other models run in the external processor engine. Used on
// the machine thread only. Operations that can fail return false (or 0) and leave the
// reason in lastError(); nothing throws except on exhausted memory.
#pragma once

#include "session/backend/at_engine_client.h"
#include "session/backend/built_in_machine.h"
#include "session/backend/web_service_bridge.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct DriveSlot {
    std::wstring imagePath;  // empty when nothing is mounted
    bool writable = false;
};

inline constexpr char kBuiltInStartFailed[] = "The emulated PC could not start with its firmware.";
inline constexpr char kFlushBeforeChangeFailed[] = "The mounted disks could not be saved before the processor change.";

class MachineBackend {
public:
    MachineBackend(BuiltInMachine& machine, AtEngineClient& engine, WebServiceBridge& web);
    MachineBackend(const MachineBackend&) = delete;
    MachineBackend& operator=(const MachineBackend&) = delete;

    bool configure(int32_t model, const wchar_t* baseFolder);
    bool start(const std::vector<uint8_t>& systemRom, const std::vector<uint8_t>& diskServicesRom);
    void stop();
    bool reset();
    void setBootDrive(int drive);
    bool mountDrive(const wchar_t* path, int drive, bool writable);
    bool unmountDrive(int drive);
    bool flushDrive(int drive);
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
    uint64_t driveOperationCount(int drive);
    bool driveDirty(int drive);
    // Changes after every slice in which the guest may have written to C: (both the
    // write count and C:'s operation count moved, or C: holds unflushed writes), and
    // whenever C: is mounted or released or the back end starts or stops.
    uint64_t hardDiskWriteGeneration() const { return hardDiskGeneration_; }
    int32_t processorModel() const { return processorModel_; }
    bool changeProcessor(int32_t model);
    const std::string& lastError() const { return lastError_; }
    // True once after the engine reported that a disk image could not be saved.
    bool takeDiskSaveFailure() { return engine_.takeDiskSaveFailure(); }
    bool running() const { return running_; }
    const std::array<DriveSlot, 3>& driveSlots() const { return driveSlots_; }

private:
    bool builtIn() const { return processorModel_ == 8088; }
    bool startBackEnd();
    void stopBackEnd();
    bool restart(const std::array<DriveSlot, 3>& slots);
    bool engineRequest(AtEngineOp op, const uint8_t* payload, uint32_t length);
    bool engineDriveRequest(AtEngineOp op, int drive);
    void serveWebRequest(uint32_t status, const std::string& request);
    void noteHardDiskChange();
    void noteHardDiskWrites();

    BuiltInMachine& machine_;
    AtEngineClient& engine_;
    WebServiceBridge& web_;

    int32_t processorModel_ = 8088;
    int32_t bootDrive_ = 0x80;
    std::wstring baseFolder_;
    std::string lastError_;
    bool running_ = false;
    std::vector<uint8_t> firmwareRom_;
    std::vector<uint8_t> diskServicesRom_;
    std::array<DriveSlot, 3> driveSlots_;
    uint64_t hardDiskGeneration_ = 0;
    uint64_t seenDiskWrites_ = 0;  // the counters when the generation was last checked
    uint64_t seenHardDiskOperations_ = 0;
};

// The process-wide facade over the process's emulated PC, engine client and web bridge.
MachineBackend& processMachineBackend();
