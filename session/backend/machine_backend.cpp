/*
 * Forwards machine calls to whichever of two machines runs the current model, and keeps the
 * firmware, folder, boot drive and mounted images so that a machine can be built again under
 * another model. configure belongs before start: start uses the model and folder stored there, and
 * both are refused while running. A slice runs the guest, hands its web request to the bridge and
 * then checks the disk counters, keeping the slice's own error over one from the web answer.
 */
#include "session/backend/machine_backend.h"

#include "session/backend/engine_machine.h"

#include <exception>

namespace {

constexpr char kUnsupportedChange[] = "Unsupported processor change.";
constexpr char kRestartFailed[] = "The processor could not restart with the mounted disks.";

}  // namespace

MachineBackend::MachineBackend(Machine& builtIn, Machine& engine, WebServiceBridge& web)
    : builtIn_(builtIn), engine_(engine), web_(web)
{
}

bool MachineBackend::configure(ProcessorModel model, const wchar_t* baseFolder)
{
    // machine() chooses by processorModel_, so a new model set while running would send later
    // calls to the machine that was not started.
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
    // The running machine references these copies, so they must not change until it stops; the
    // check above keeps a second start from overwriting them. restart starts from them again.
    firmwareRom_ = systemRom;
    diskServicesRom_ = diskServicesRom;
    driveSlots_ = {};
    running_ = startBackEnd();
    noteHardDiskChange();  // the counters start again with the new machine or engine
    return running_;
}

// Moves the generation unconditionally and takes the present counters as the baseline, so the next
// noteHardDiskWrites compares only with what happens from here on.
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
    // With writes going from 10 to 12 while C:'s operations stay at 5, the generation stays put;
    // if the operations also reach 6, it moves, even if C: was only read. Unflushed writes on C:
    // move it after every slice until they are flushed.
    if ((writes != seenDiskWrites_ && operations != seenHardDiskOperations_) || machine().driveDirty(kDriveC))
        ++hardDiskGeneration_;
    seenDiskWrites_ = writes;
    seenHardDiskOperations_ = operations;
}

// The machine references the images: the facade's own copies outlive it.
bool MachineBackend::startBackEnd()
{
    return machine().start(processorModel_, baseFolder_, firmwareRom_, diskServicesRom_, lastError_);
}

void MachineBackend::stopBackEnd()
{
    // processorModel_ must still name the machine being stopped, here and for the counters read
    // next.
    machine().stop(lastError_);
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

bool MachineBackend::reset()
{
    // Ends the web request first, so a page fetched for the guest before the reset does not reach
    // it afterwards.
    web_.end();
    return machine().reset(lastError_);
}

void MachineBackend::setBootDrive(DriveNumber drive)
{
    bootDrive_ = drive;
    machine().setBootDrive(drive);
}

bool MachineBackend::mountDrive(const wchar_t* path, DriveNumber drive, bool writable)
{
    if (!path)
        return false;
    // Counted before the attempt, so a failed mount moves the generation too.
    if (drive == kDriveC)
        noteHardDiskChange();
    try {
        bool mounted = machine().mount(path, drive, writable, lastError_);
        if (mounted)
            driveSlots_[drive.slot()] = DriveSlot{path, writable};
        return mounted;
    } catch (const std::bad_alloc&) {
        // bad_alloc is itself a std::exception, so it has to be caught first to pass through;
        // other exceptions become error text.
        throw;
    } catch (const std::exception& error) {
        lastError_ = error.what();
        return false;
    }
}

bool MachineBackend::unmountDrive(DriveNumber drive)
{
    if (drive == kDriveC)
        noteHardDiskChange();
    bool done = machine().unmount(drive, lastError_);
    if (done)
        driveSlots_[drive.slot()] = {};
    return done;
}

bool MachineBackend::flushDrive(DriveNumber drive)
{
    return machine().flush(drive, lastError_);
}

void MachineBackend::sendScancode(uint8_t code)
{
    machine().sendScancode(code, lastError_);
}

void MachineBackend::sendMouseMotion(int32_t dx, int32_t dy, uint32_t buttons)
{
    machine().sendMouseMotion(dx, dy, buttons, lastError_);
}

void MachineBackend::releaseMouseButtons()
{
    machine().releaseMouseButtons(lastError_);
}

// A failed answer leaves its reason unless the slice itself failed.
void MachineBackend::serveWebRequest()
{
    std::string reply = web_.poll(machine().webStatus(), machine().webRequest(), baseFolder_);
    if (reply.empty())
        return;
    // Answering may clear or replace the shared text, so the slice's reason is saved first.
    std::string sliceError = lastError_;
    if (!machine().answerWebRequest(reply, lastError_) && !sliceError.empty())
        lastError_ = sliceError;
}

void MachineBackend::runSlice(int16_t* samples, int32_t count)
{
    // Some machines leave the text as it was on success, so an old reason would pass for a failure
    // of this slice.
    lastError_.clear();
    machine().runSlice(samples, count, lastError_);
    std::string sliceError = lastError_;
    serveWebRequest();
    // Also covers an answer that succeeded and cleared the text, which serveWebRequest does not
    // restore.
    if (!sliceError.empty())
        lastError_ = sliceError;
    noteHardDiskWrites();
}

const uint32_t* MachineBackend::frameBuffer(uint32_t* width, uint32_t* height)
{
    return machine().frame(width, height);
}

void MachineBackend::copyTextScreen(char* buffer, size_t size)
{
    machine().copyTextScreen(buffer, size);
}
bool MachineBackend::mouseDriverPresent()
{
    return machine().mouseDriverPresent();
}
uint64_t MachineBackend::diskReadCount()
{
    return machine().diskReads();
}
uint64_t MachineBackend::diskWriteCount()
{
    return machine().diskWrites();
}
uint64_t MachineBackend::hardDiskOperationCount()
{
    return machine().hardDiskOperations();
}

uint64_t MachineBackend::driveOperationCount(DriveNumber drive)
{
    return machine().driveOperations(drive);
}

bool MachineBackend::driveDirty(DriveNumber drive)
{
    return machine().driveDirty(drive);
}

bool MachineBackend::takeDiskSaveFailure()
{
    // Both machines are asked before the results are joined: a short-circuiting || would leave the
    // engine's report for a later call.
    const bool builtInFailed = builtIn_.takeDiskSaveFailure();
    const bool engineFailed = engine_.takeDiskSaveFailure();
    return builtInFailed || engineFailed;
}

// Takes the slots as a separate copy because mountDrive fills driveSlots_ as it goes. The first
// failed mount returns false with the machine already started, so changeProcessor stops it before
// going back.
bool MachineBackend::restart(const DriveSlots& slots)
{
    running_ = startBackEnd();
    noteHardDiskChange();
    if (!running_)
        return false;
    machine().setBootDrive(bootDrive_);
    for (int slot = 0; slot < DriveNumber::kSlots; ++slot) {
        if (slots[slot].imagePath.empty())
            continue;
        if (!mountDrive(slots[slot].imagePath.c_str(), DriveNumber::fromSlot(slot), slots[slot].writable))
            return false;
    }
    return true;
}

bool MachineBackend::changeProcessor(ProcessorModel model)
{
    if (!running_) {
        lastError_ = kUnsupportedChange;
        return false;
    }
    if (model == processorModel_)
        return true;
    // All mounted drives are flushed before anything is stopped, so a failure here leaves the old
    // machine running with its disks.
    for (int slot = 0; slot < DriveNumber::kSlots; ++slot) {
        if (!driveSlots_[slot].imagePath.empty() && !flushDrive(DriveNumber::fromSlot(slot))) {
            lastError_ = kFlushBeforeChangeFailed;
            return false;
        }
    }
    DriveSlots slots = driveSlots_;
    ProcessorModel oldModel = processorModel_;
    web_.end();
    // Going from 8088 to 80286, this stops the built-in machine; with the model assigned first, it
    // would stop the engine instead.
    stopBackEnd();
    running_ = false;
    processorModel_ = model;
    driveSlots_ = {};
    if (restart(slots))
        return true;

    // Saved before the way back, since stopping and restarting write to lastError_ too. The caller
    // gets this first reason, and false, even when the old model runs again.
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
    // Built on the first call. The web bridge is constructed as an argument, before the facade,
    // and is therefore destroyed after it.
    static MachineBackend backend(processBuiltInMachine(), processEngineMachine(), processWebServiceBridge());
    return backend;
}
