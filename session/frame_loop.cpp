/*
 * Runs one machine session: startUp prepares the folder, back end and audio, then runCommand and
 * pass are called in turn, with waits up to waitDeadlineNs between them, and finish stops it all.
 * nextFrame_ paces the frames, and status_ collects what happened, partly through the media store,
 * which holds a pointer to it. Failures that end the session are thrown; the destructor then
 * cleans up. Media commands and pass need the media store, so they are valid only between startUp
 * and finish.
 */
#include "session/frame_loop.h"
#include "media/asset_files.h"

#include "host/host_fs.h"
#include "host/process_id.h"
#include "session/session_files.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr size_t kTextScreenBytes = 4096;

std::unique_ptr<WaveOutDevice> makeWaveOut(const SessionServices& services)
{
    return services.waveOut ? services.waveOut() : makePlatformWaveOutDevice();
}

// Falls back to the path as given when it cannot be made absolute.
fs::path absoluteOrSame(const fs::path& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    return error ? path : absolute;
}

}  // namespace

// The clock and back end are kept as references, so those passed in must outlive this object.
FrameLoop::FrameLoop(const std::wstring& assetsDir, const std::wstring& dataDir, bool selfTest,
                     const SessionServices& services)
    : assetsDir_(assetsDir),
      dataDir_(dataDir),
      dataPath_(hostPathFromWide(dataDir)),
      selfTest_(selfTest),
      clock_(services.clock ? *services.clock : steadySessionClock()),
      backend_(services.backend ? *services.backend : processMachineBackend()),
      mediaStoreFactory_(services.mediaStore ? services.mediaStore : MediaStoreFactory(makeMediaStore)),
      audio_(makeWaveOut(services)),
      samples_(kFrameSamples),
      textBuffer_(kTextScreenBytes)
{
}

FrameLoop::~FrameLoop()
{
    // The log closes after this because stopping can still report a failed save. The lock goes
    // last, keeping the folder exclusive until everything else is done.
    shutDown();
    log_.close();
    systemRom_.clear();
    diskServicesRom_.clear();
    lock_.close();
}

// Each step leaves itself marked as done, so the destructor can run it again after finish, or
// after a startUp that threw halfway.
void FrameLoop::shutDown()
{
    mediaStore_.reset();
    audio_.close();
    if (timerGranted_)
        endFineTimerResolution();
    timerGranted_ = false;
    if (ownsBackend_) {
        // Cleared before the stop, so a stop that throws is not tried again by the destructor.
        ownsBackend_ = false;
        backend_.stop();
        noteDiskSaveFailure();
    }
}

void FrameLoop::noteDiskSaveFailure()
{
    if (!backend_.takeDiskSaveFailure())
        return;
    const std::string reason = lastDiskSaveFailure(dataPath_ / "at-engine.log", engineLogSeen_);
    postNotice(status_, diskSaveFailedNotice(reason));
    log_.writeLine(sessionDiskSaveFailedLine(reason));
}

// The fallback keeps the thrown message from being empty when the back end gives no reason.
void FrameLoop::failWithBackendError(const char* fallback)
{
    throw std::runtime_error(backend_.lastError().empty() ? std::string(fallback) : backend_.lastError());
}

void FrameLoop::startUp()
{
    createMachineFolders(dataPath_);
    // Taken once the folder exists and before any file is copied into it, so two sessions do not
    // write there together.
    lock_ = lockMachineFolder(dataPath_);
    makePrivateCopies(hostPathFromWide(assetsDir_), dataPath_);
    systemRom_ = loadFirmwareFile(privateFirmwarePath(dataPath_, kSystemRomName));
    diskServicesRom_ = loadFirmwareFile(privateFirmwarePath(dataPath_, kDiskServicesRomName));
    ProcessorModel model = readProcessorPreference(dataPath_);
    // Must precede the back end's start: the engine launch reads this variable to find its error
    // log. The path is made absolute so that it does not depend on the current directory.
    setProcessEnvironment(L"OXBRIN_ENGINE_LOG", hostWideText(absoluteOrSame(dataPath_ / "at-engine.log")));
    // Measured before the engine runs, so that old log text is not taken for the reason of a new
    // failure.
    engineLogSeen_ = engineLogLength(dataPath_ / "at-engine.log");
    if (!backend_.configure(model, assetsDir_.c_str()))
        throw std::runtime_error(kConfigureFailed);
    // From here the back end is this session's: every road out stops it.
    ownsBackend_ = true;
    log_.open(dataPath_ / "session.log");
    log_.writeLine(sessionStartLine(model, hostProcessId()));
    if (!backend_.start(systemRom_, diskServicesRom_))
        failWithBackendError(kBuiltInStartFailed);
    // Remembered so that shutDown ends the fine resolution only if it was granted.
    timerGranted_ = beginFineTimerResolution();
    audio_.open();
    status_.running = true;
    status_.processor = model;
    mediaStore_ = mediaStoreFactory_(assetsDir_, dataDir_, &status_, backend_);
    int64_t now = clock_.nowNs();
    // The first pass therefore runs a frame at once, while audio that failed to open is tried
    // again after two seconds.
    nextFrame_ = now;
    audioRetryAt_ = now + kAudioRetryNs;
}

void FrameLoop::runCommand(SessionCommand& command)
{
    switch (command.type) {
    case SessionCommandType::Key:
        // Queued first even when it could go straight through, so keys keep their order.
        waitingKeys_.push_back(static_cast<uint8_t>(command.value));
        deliverKeys();
        break;
    case SessionCommandType::Mouse:
        if (!status_.paused)
            backend_.sendMouseMotion(command.mouseDx, command.mouseDy, static_cast<uint32_t>(command.value));
        break;
    case SessionCommandType::ReleaseMouseButtons:
        backend_.releaseMouseButtons();
        break;
    case SessionCommandType::Pause:
        silenceAudio();
        status_.paused = command.value != 0;
        // Frames due during the pause are dropped, not run in a burst on resuming.
        nextFrame_ = clock_.nowNs();
        log_.writeLine(sessionPauseLine(status_.paused));
        break;
    case SessionCommandType::Reset:
        silenceAudio();
        // Keys typed for the old machine state must not reach the restarted one.
        waitingKeys_.clear();
        if (!backend_.reset())
            throw std::runtime_error(kResetFailed);
        status_.paused = false;
        nextFrame_ = clock_.nowNs();
        log_.writeLine(sessionResetLine());
        break;
    case SessionCommandType::SetProcessor: {
        silenceAudio();
        waitingKeys_.clear();
        const std::optional<ProcessorModel> model = processorModelFromNumber(command.value);
        // An unknown number skips the change and fails below like a refused one.
        const bool changed = model && backend_.changeProcessor(*model);
        // Comes before the throw, so a failed save is reported even when the change fails.
        noteDiskSaveFailure();
        if (!changed)
            failWithBackendError("The processor could not be changed.");
        status_.processor = backend_.processorModel();
        // An unsaved preference is only a notice; the new processor is already running.
        if (!writeProcessorPreference(dataPath_, status_.processor))
            postNotice(status_, kPreferenceNotSaved);
        status_.paused = false;
        nextFrame_ = clock_.nowNs();
        log_.writeLine(sessionCpuLine(status_.processor));
        break;
    }
    case SessionCommandType::Mute:
        status_.muted = command.value != 0;
        silenceAudio();
        break;
    case SessionCommandType::SetVolume:
        status_.volume = static_cast<uint32_t>(command.value);
        break;
    case SessionCommandType::ReopenAudio:
        audio_.open();
        audioRetryAt_ = clock_.nowNs() + kAudioRetryNs;
        log_.writeLine(sessionAudioReopenLine());
        break;
    case SessionCommandType::Media: {
        silenceAudio();
        MediaResult result = mediaStore_->handleRequest(command.media);
        noteDiskSaveFailure();
        if (result.restarted == 1)
            nextFrame_ = clock_.nowNs();
        // The result is moved away here, so `restarted` has to be read before this.
        if (command.result)
            command.result->set_value(std::move(result));
        break;
    }
    }
}

// Runs at most one frame, so commands get their turn even while the loop is catching up.
void FrameLoop::pass()
{
    int64_t now = clock_.nowNs();
    if (!audio_.isOpen() && now >= audioRetryAt_) {
        audio_.open();
        audioRetryAt_ = now + kAudioRetryNs;
    }
    if (!status_.paused && now >= nextFrame_)
        runFrame();
    status_.mouseDriverPresent = backend_.mouseDriverPresent();
    status_.audioOpen = audio_.isOpen();
    status_.audioBuffersWritten = audio_.buffersWritten();
    status_.audioDrops = audio_.drops();
    mediaStore_->refreshDriveStates();
    status_.hardDiskOperations = backend_.hardDiskOperationCount();
    status_.diskReads = backend_.diskReadCount();
    status_.diskWrites = backend_.diskWriteCount();
    noteDiskSaveFailure();
}

// Twenty keys posted between two frames go out as 8 at once, 8 with the next frame and 4 with the
// one after.
void FrameLoop::deliverKeys()
{
    while (!waitingKeys_.empty() && keysSinceFrame_ < kKeysPerFrame) {
        backend_.sendScancode(waitingKeys_.front());
        waitingKeys_.pop_front();
        ++keysSinceFrame_;
        ++status_.keysDelivered;
    }
}

void FrameLoop::runFrame()
{
    keysSinceFrame_ = 0;
    deliverKeys();
    // Samples the slice does not fill stay silent instead of repeating the last frame.
    std::fill(samples_.begin(), samples_.end(), int16_t{0});
    backend_.runSlice(samples_.data(), kFrameSamples);
    if (!backend_.lastError().empty())
        throw std::runtime_error(backend_.lastError());
    ++status_.framesRun;
    status_.nonSilentSamples += static_cast<uint64_t>(
        std::count_if(samples_.begin(), samples_.end(), [](int16_t sample) { return sample != 0; }));
    // A muted frame is still submitted, at volume 0; a volume of 80 becomes 0.8.
    audio_.submit(samples_.data(), status_.muted ? 0.0f : static_cast<float>(status_.volume) / 100.0f);

    uint32_t width = 0;
    uint32_t height = 0;
    const uint32_t* pixels = backend_.frameBuffer(&width, &height);
    status_.frameWidth = width;
    status_.frameHeight = height;
    // An unchanged picture keeps its buffer and generation: no reader copies it again.
    const size_t count = size_t{width} * height;
    const FramePixels& shown = status_.framePixels;
    if (pixels && !(shown.size() == count && std::equal(pixels, pixels + count, shown.begin())))
        status_.framePixels.assign(pixels, pixels + count);
    if (selfTest_) {
        std::fill(textBuffer_.begin(), textBuffer_.end(), '\0');
        backend_.copyTextScreen(textBuffer_.data(), textBuffer_.size());
        // Takes the text up to the first zero byte, or the whole buffer if there is none.
        status_.guestText.assign(textBuffer_.begin(), std::find(textBuffer_.begin(), textBuffer_.end(), '\0'));
    }

    // Counted from the due time, not from now, so small delays are made up: a frame due at 0 and
    // done at 20 ms leaves the next one due at 16.7 ms, which runs at once. After a 400 ms stall
    // the lag is about 383 ms, over the 250 ms limit, so the missed frames are dropped.
    nextFrame_ += kFrameIntervalNs;
    int64_t now = clock_.nowNs();
    if (now - nextFrame_ > kMaxLatenessNs)
        nextFrame_ = now;
}

// While running this may already be past, which means no wait at all.
int64_t FrameLoop::waitDeadlineNs()
{
    return status_.paused ? clock_.nowNs() + kPausedWaitNs : nextFrame_;
}

void FrameLoop::noteCloseWithoutSaving()
{
    log_.writeLine(sessionCloseWithoutSavingLine());
}

void FrameLoop::finish()
{
    // Stopping first makes the counters final and puts a failed save's line ahead of the stop
    // line.
    shutDown();
    log_.writeLine(sessionStopLine(status_.framesRun, status_.audioBuffersWritten, status_.audioDrops));
}
