#include "session/backend/machine_backend.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {

constexpr char kUnsupportedChange[] = "Unsupported processor change.";
constexpr char kRestartFailed[] = "The processor could not restart with the mounted disks.";
constexpr char kEngineFailed[] = "The AT engine could not complete this operation. See at-engine.log.";

int slotIndex(int drive) { return atEngineDriveIndex(drive); }
constexpr int kSlotDrives[3] = {0, 1, 0x80};

void putU32(uint8_t* out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

MachineBackend::MachineBackend(BuiltInMachine& machine, AtEngineClient& engine, WebServiceBridge& web)
    : machine_(machine), engine_(engine), web_(web)
{
}

bool MachineBackend::configure(int32_t model, const wchar_t* baseFolder)
{
    if (running_)
        return false;
    processorModel_ = model;
    baseFolder_ = baseFolder ? baseFolder : L"";
    lastError_.clear();
    return true;
}

bool MachineBackend::start(const std::vector<uint8_t>& systemRom, const std::vector<uint8_t>& diskServicesRom)
{
    if (running_)
        return false;
    firmwareRom_ = systemRom;
    diskServicesRom_ = diskServicesRom;
    driveSlots_ = {};
    running_ = startBackEnd();
    noteHardDiskChange();  // the counters start again with the new machine or engine
    return running_;
}

void MachineBackend::noteHardDiskChange()
{
    ++hardDiskGeneration_;
    seenDiskWrites_ = diskWriteCount();
    seenHardDiskOperations_ = hardDiskOperationCount();
}

void MachineBackend::noteHardDiskWrites()
{
    uint64_t writes = diskWriteCount();
    uint64_t operations = hardDiskOperationCount();
    if ((writes != seenDiskWrites_ && operations != seenHardDiskOperations_) || driveDirty(0x80))
        ++hardDiskGeneration_;
    seenDiskWrites_ = writes;
    seenHardDiskOperations_ = operations;
}

bool MachineBackend::startBackEnd()
{
    if (builtIn()) {
        // The machine references the images: the facade's own copies outlive it.
        if (machine_.create(firmwareRom_.data(), static_cast<uint32_t>(firmwareRom_.size()),
                            diskServicesRom_.data(), static_cast<uint32_t>(diskServicesRom_.size())))
            return true;
        lastError_ = kBuiltInStartFailed;
        return false;
    }
    lastError_.clear();
    if (engine_.start(processorModel_, baseFolder_, lastError_))
        return true;
    if (lastError_.empty())
        lastError_ = kEngineFailed;
    return false;
}

void MachineBackend::stopBackEnd()
{
    if (builtIn())
        machine_.stop();
    else
        engine_.stop(lastError_);
    noteHardDiskChange();
}

void MachineBackend::stop()
{
    web_.end();
    if (running_)
        stopBackEnd();
    running_ = false;
    driveSlots_ = {};
}

bool MachineBackend::engineRequest(AtEngineOp op, const uint8_t* payload, uint32_t length)
{
    lastError_.clear();
    if (engine_.request(op, payload, length, lastError_))
        return true;
    if (lastError_.empty())
        lastError_ = kEngineFailed;
    return false;
}

bool MachineBackend::engineDriveRequest(AtEngineOp op, int drive)
{
    uint8_t payload[4];
    putU32(payload, static_cast<uint32_t>(slotIndex(drive)));
    return engineRequest(op, payload, sizeof payload);
}

bool MachineBackend::reset()
{
    web_.end();
    if (builtIn())
        return machine_.reset();
    return engineRequest(AtEngineOp::Reset, nullptr, 0);
}

void MachineBackend::setBootDrive(int drive)
{
    bootDrive_ = drive;
    if (builtIn())
        machine_.setBootDrive(drive);
}

bool MachineBackend::mountDrive(const wchar_t* path, int drive, bool writable)
{
    int slot = slotIndex(drive);
    if (!path || slot < 0)
        return false;
    if (drive == 0x80)
        noteHardDiskChange();
    try {
        bool mounted;
        if (builtIn()) {
            mounted = machine_.mountImage(path, drive, writable);
        } else {
            lastError_.clear();
            mounted = engine_.mountDisk(path, drive, writable, lastError_);
            if (!mounted && lastError_.empty())
                lastError_ = kEngineFailed;
        }
        if (mounted)
            driveSlots_[slot] = DriveSlot{path, writable};
        return mounted;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        lastError_ = error.what();
        return false;
    }
}

bool MachineBackend::unmountDrive(int drive)
{
    int slot = slotIndex(drive);
    if (slot < 0)
        return false;
    if (drive == 0x80)
        noteHardDiskChange();
    bool done = builtIn() ? machine_.ejectDrive(drive) : engineDriveRequest(AtEngineOp::Unmount, drive);
    if (done)
        driveSlots_[slot] = {};
    return done;
}

bool MachineBackend::flushDrive(int drive)
{
    if (slotIndex(drive) < 0)
        return false;
    return builtIn() ? machine_.flushDrive(drive) : engineDriveRequest(AtEngineOp::Flush, drive);
}

void MachineBackend::sendScancode(uint8_t code)
{
    if (builtIn())
        machine_.keyScancode(code);
    else
        engineRequest(AtEngineOp::Key, &code, 1);
}

void MachineBackend::sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons)
{
    if (builtIn()) {
        machine_.mouseEvent(dx, dy, buttons);
        return;
    }
    uint8_t payload[12];
    putU32(payload, static_cast<uint32_t>(dx));
    putU32(payload + 4, static_cast<uint32_t>(dy));
    putU32(payload + 8, buttons);
    engineRequest(AtEngineOp::Mouse, payload, sizeof payload);
}

void MachineBackend::releaseMouseButtons()
{
    if (builtIn())
        machine_.mouseRelease();
    else
        sendMouseMotion(0, 0, 0);
}

void MachineBackend::serveWebRequest(uint32_t status, const std::string& request)
{
    std::string reply = web_.poll(status, request, baseFolder_);
    if (reply.empty())
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(reply.data());
    if (builtIn()) {
        machine_.bridgeSetResponse(bytes, static_cast<uint32_t>(reply.size()));
    } else {
        std::string sliceError = lastError_;
        if (!engineRequest(AtEngineOp::WebReply, bytes, static_cast<uint32_t>(reply.size())) && !sliceError.empty())
            lastError_ = sliceError;
    }
}

void MachineBackend::runSlice(int16_t* samples, int32_t count)
{
    lastError_.clear();
    if (builtIn()) {
        machine_.renderAudio(samples, count);
        const char* request = machine_.bridgeRequestText();
        serveWebRequest(machine_.bridgeStatus(), request ? request : "");
        noteHardDiskWrites();
        return;
    }
    uint8_t payload[4];
    putU32(payload, static_cast<uint32_t>(std::max(count, 0)));
    bool done = engineRequest(AtEngineOp::RunSlice, payload, sizeof payload);
    if (samples && count > 0) {
        std::fill(samples, samples + count, int16_t{0});
        if (done) {
            const std::vector<int16_t>& audio = engine_.audio();
            std::copy_n(audio.begin(), std::min<size_t>(audio.size(), static_cast<size_t>(count)), samples);
        }
    }
    std::string sliceError = lastError_;
    serveWebRequest(engine_.header().webStatus, engine_.webRequest());
    if (!sliceError.empty())
        lastError_ = sliceError;
    noteHardDiskWrites();
}

const uint32_t* MachineBackend::frameBuffer(uint32_t* width, uint32_t* height)
{
    if (builtIn())
        return machine_.frame(width, height);
    const AtEngineResponseHeader& header = engine_.header();
    if (width)
        *width = header.screenWidth;
    if (height)
        *height = header.screenHeight;
    // A picture whose size changed in a response without pixels is not handed out:
    // the pixels held would be too few.
    const std::vector<uint32_t>& pixels = engine_.pixels();
    uint64_t needed = uint64_t{header.screenWidth} * header.screenHeight;
    if (needed == 0 || pixels.size() < needed)
        return nullptr;
    return pixels.data();
}

void MachineBackend::copyTextScreen(char* buffer, size_t size)
{
    if (builtIn()) {
        machine_.captureText(buffer, size);
        return;
    }
    if (!buffer || size == 0)
        return;
    const std::string& text = engine_.textScreen();
    size_t length = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

bool MachineBackend::mouseDriverPresent()
{
    return builtIn() ? machine_.mouseDriverPresent() : engine_.header().mouseDriverPresent != 0;
}

uint64_t MachineBackend::diskReadCount() { return builtIn() ? machine_.diskReads() : engine_.header().diskReads; }
uint64_t MachineBackend::diskWriteCount() { return builtIn() ? machine_.diskWrites() : engine_.header().diskWrites; }

uint64_t MachineBackend::hardDiskOperationCount()
{
    return builtIn() ? machine_.hardDiskOperations() : engine_.header().hardDiskOperations;
}

uint64_t MachineBackend::driveOperationCount(int drive)
{
    int slot = slotIndex(drive);
    if (slot < 0)
        return 0;
    return builtIn() ? machine_.driveOperations(drive) : engine_.header().driveOperations[slot];
}

bool MachineBackend::driveDirty(int drive)
{
    int slot = slotIndex(drive);
    if (slot < 0)
        return false;
    return builtIn() ? machine_.driveDirty(drive) : ((engine_.header().dirtyDrives >> slot) & 1) != 0;
}

bool MachineBackend::restart(const std::array<DriveSlot, 3>& slots)
{
    running_ = startBackEnd();
    noteHardDiskChange();
    if (!running_)
        return false;
    if (builtIn())
        machine_.setBootDrive(bootDrive_);
    for (int slot = 0; slot < 3; ++slot) {
        if (slots[slot].imagePath.empty())
            continue;
        if (!mountDrive(slots[slot].imagePath.c_str(), kSlotDrives[slot], slots[slot].writable))
            return false;
    }
    return true;
}

bool MachineBackend::changeProcessor(int32_t model)
{
    if (!running_) {
        lastError_ = kUnsupportedChange;
        return false;
    }
    if (model == processorModel_)
        return true;
    for (int slot = 0; slot < 3; ++slot) {
        if (!driveSlots_[slot].imagePath.empty() && !flushDrive(kSlotDrives[slot])) {
            lastError_ = kFlushBeforeChangeFailed;
            return false;
        }
    }
    std::array<DriveSlot, 3> slots = driveSlots_;
    int32_t oldModel = processorModel_;
    web_.end();
    stopBackEnd();
    running_ = false;
    processorModel_ = model;
    driveSlots_ = {};
    if (restart(slots))
        return true;

    std::string reason = lastError_.empty() ? std::string(kRestartFailed) : lastError_;
    web_.end();
    stopBackEnd();
    running_ = false;
    processorModel_ = oldModel;
    driveSlots_ = {};
    running_ = restart(slots);
    lastError_ = reason;
    return false;
}

MachineBackend& processMachineBackend()
{
    static MachineBackend backend(processBuiltInMachine(), processAtEngineClient(), processWebServiceBridge());
    return backend;
}
