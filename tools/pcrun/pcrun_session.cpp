/*
 * Carries out the parsed actions on the emulated machine, which is reached through global machine_
 * functions. Set-up loads the firmware, mounts the images and opens the audio file; the actions
 * then run in order until one fails or the audio file stops the run. Running, typing and waiting
 * all move emulated time through the same one-frame step, which feeds queued keys and renders the
 * sound, while the other actions take no emulated time. At the end the drives are flushed before
 * the machine is stopped, and the audio file is closed last.
 */
#include "tools/pcrun/pcrun_session.h"
#include "media/asset_files.h"

#include "host/utf8.h"
#include "pc/machine.h"
#include "tools/imagefiles/png_file.h"
#include "tools/imagefiles/wav_file.h"
#include "ui/typed_text.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pcrun {
namespace {

// 48000 / 800 = 60 frames a second; every duration in this file is counted in these frames.
constexpr int32_t kFrameSamples = 800;  // one 60 Hz frame of 48 kHz audio
// At 60 frames a second this is at most 120 scan codes per emulated second.
constexpr int kCodesPerFrame = 2;       // the front end's typing pace
constexpr int kDriveNumbers[3] = {MACHINE_DRIVE_A, MACHINE_DRIVE_B, MACHINE_DRIVE_C};
constexpr const char* kDriveNames[3] = {"A:", "B:", "C:"};

// Limit for each ROM file, tested before any of it is read.
constexpr uintmax_t kMaxRomBytes = 65'536;

// Only ordinary files: a folder or a FIFO given as a ROM or an image is refused before
// anything opens it (opening a FIFO would wait for a writer).
bool isOrdinaryFile(const std::filesystem::path& path)
{
    // status follows symbolic links, so a link to an ordinary file passes. A missing path gives
    // false.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::status(path, error)) && !error;
}

bool readWhole(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::error_code error;
    if (!isOrdinaryFile(path) || std::filesystem::file_size(path, error) > kMaxRomBytes || error)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// One run from start to finish. It keeps a reference to the options, which must outlive it.
class Session {
public:
    explicit Session(const Options& options) : options_(options) {}

    int run()
    {
        // No clean-up is needed on this path: start() stops the machine itself when it fails after
        // creating it.
        if (!start())
            return 2;
        int status = 0;
        for (const Action& action : options_.actions) {
            // perform returns false when the action itself failed and has set the status; stopped_
            // means the audio file ended the run during the action.
            if (!perform(action, status) || stopped_)
                break;
        }
        // An audio failure counts as an output error and takes the place of any earlier status.
        if (stopped_)
            status = 2;
        // Also reached after a timeout or a failed action. The flush has to come before
        // machine_stop, while the machine still has its drives.
        for (int drive : kDriveNumbers)
            machine_flush_drive(drive);
        machine_stop();
        // Closing can fail even when every append succeeded, and that too makes the run end with
        // 2.
        if (wav_.isOpen() && !wav_.close()) {
            std::fprintf(stderr, "pcrun: cannot write the audio file\n");
            status = 2;
        }
        return status;
    }

private:
    bool start()
    {
        if (!readWhole(options_.romDir / kSystemRomName, systemRom_) ||
            !readWhole(options_.romDir / kDiskServicesRomName, diskRom_)) {
            std::fprintf(stderr, "pcrun: cannot read glabios.rom and vxtx.bin in %s\n",
                         reinterpret_cast<const char*>(options_.romDir.u8string().c_str()));
            return false;
        }
        if (!machine_create(systemRom_.data(), static_cast<uint32_t>(systemRom_.size()), diskRom_.data(),
                            static_cast<uint32_t>(diskRom_.size()))) {
            std::fprintf(stderr, "pcrun: the machine refused the firmware images (%zu and %zu bytes)\n",
                         systemRom_.size(), diskRom_.size());
            return false;
        }
        for (int i = 0; i < 3; ++i) {
            if (!options_.drives[i])
                continue;
            std::wstring wide = util_wide_from_utf8(*options_.drives[i]);
            // The file check comes first, so the mount is not tried on a folder or a FIFO. The
            // last argument asks for write access and is false for a --readonly drive.
            if (!isOrdinaryFile(pathFromUtf8(*options_.drives[i])) ||
                !machine_mount_image(wide.c_str(), kDriveNumbers[i], !options_.readOnly[i])) {
                std::fprintf(stderr, "pcrun: cannot mount %s on %s\n", options_.drives[i]->c_str(), kDriveNames[i]);
                machine_stop();
                return false;
            }
        }
        // Opened after the mounts, so a bad image ends the run before the audio file is touched.
        if (options_.wavFile && !wav_.open(*options_.wavFile, MACHINE_AUDIO_RATE_HZ)) {
            std::fprintf(stderr, "pcrun: cannot write the audio file\n");
            machine_stop();
            return false;
        }
        machine_set_boot_drive(options_.bootFromC ? MACHINE_DRIVE_C : MACHINE_DRIVE_A);
        // The host clock starts last, which keeps set-up time out of the speed figure.
        hostStart_ = std::chrono::steady_clock::now();
        return true;
    }

    // One frame of emulated time; queued key codes go in at the front end's pace, the
    // frame's audio goes to the WAV file. A failing WAV file stops the run.
    void runFrame()
    {
        // Keys go in before the frame is rendered. Five queued codes take three frames: two, two
        // and one.
        for (int i = 0; i < kCodesPerFrame && !pendingKeys_.empty(); ++i) {
            machine_key_scancode(pendingKeys_.front());
            pendingKeys_.pop_front();
        }
        // Rendering the samples is what moves the machine forward, so it is done even when no
        // audio file is wanted.
        machine_render_audio(frameAudio_, kFrameSamples);
        ++frames_;
        if (!wav_.isOpen())
            return;
        switch (wav_.append(frameAudio_, kFrameSamples)) {
        case imagefiles::WavWriter::Append::Written:
            return;
        case imagefiles::WavWriter::Append::Full:
            std::fprintf(stderr, "pcrun: the audio file reached the WAV format's 4 GiB limit; stopping the run\n");
            break;
        case imagefiles::WavWriter::Append::Failed:
            std::fprintf(stderr, "pcrun: cannot write the audio file\n");
            break;
        }
        // Reached when the file is full or failed. The loops that run frames test this flag and
        // end early.
        stopped_ = true;
    }

    void runSeconds(double seconds)
    {
        // Rounds to the nearest whole frame: 0.5 s is 30 frames, 0.01 s (0.6 of a frame) is 1, and
        // 0.005 s (0.3) is 0.
        auto frames = static_cast<uint64_t>(seconds * MACHINE_AUDIO_RATE_HZ / kFrameSamples + 0.5);
        for (uint64_t i = 0; i < frames && !stopped_; ++i)
            runFrame();
    }

    std::string screen() const
    {
        std::string text(MACHINE_TEXT_CAPTURE_BYTES, '\0');
        machine_capture_text(text.data(), text.size());
        // Cuts the buffer at the first NUL, so that searches and output see only the captured
        // text.
        text.resize(text.find('\0'));
        return text;
    }

    bool perform(const Action& action, int& status)
    {
        switch (action.kind) {
        case ActionKind::Run:
            runSeconds(action.seconds);
            return true;
        case ActionKind::Timeout:
            timeoutSeconds_ = action.seconds;
            return true;
        case ActionKind::Type:
            pendingKeys_.insert(pendingKeys_.end(), action.keys.begin(), action.keys.end());
            // The action lasts until the queue is empty, so the next action starts with every code
            // already sent.
            while (!pendingKeys_.empty() && !stopped_)
                runFrame();
            return true;
        case ActionKind::WaitText:
            // When the audio file ended the run this returns true, which skips the timeout
            // message; run() then sets status 2.
            if (waitForText(action.text) || stopped_)
                return true;
            std::fprintf(stderr, "pcrun: timed out after %.1f emulated seconds waiting for \"%s\"\n", timeoutSeconds_,
                         action.text.c_str());
            // The screen as it was at the timeout shows what appeared in place of the wanted text.
            std::fputs(screen().c_str(), stdout);
            status = 1;
            return false;
        case ActionKind::Mouse:
            // No frame runs here; the machine gets time to act on the event only in a later action
            // that runs frames.
            machine_mouse_event(action.dx, action.dy, action.buttons);
            return true;
        case ActionKind::Screen:
            std::fputs(screen().c_str(), stdout);
            return true;
        case ActionKind::Png: {
            uint32_t width = 0, height = 0;
            const uint32_t* pixels = machine_get_frame(&width, &height);
            if (!pixels || !imagefiles::writePng(action.file, pixels, width, height)) {
                std::fprintf(stderr, "pcrun: cannot write the frame\n");
                status = 2;
                return false;
            }
            return true;
        }
        case ActionKind::Stats:
            printStats();
            return true;
        }
        return true;
    }

    bool waitForText(const std::string& wanted)
    {
        auto limit = static_cast<uint64_t>(timeoutSeconds_ * MACHINE_AUDIO_RATE_HZ / kFrameSamples + 0.5);
        // The screen is checked before each frame and once more after the last. Text already there
        // costs no time, a timeout of 0 still looks once, and 1 s means 60 frames and 61 looks.
        for (uint64_t i = 0;; ++i) {
            if (screen().find(wanted) != std::string::npos)
                return true;
            if (i >= limit || stopped_)
                return false;
            runFrame();
        }
    }

    void printStats() const
    {
        // Counted from frames run, not from the clock: 90 frames are 90 * 800 / 48000 = 1.5 s.
        double emulated = static_cast<double>(frames_) * kFrameSamples / MACHINE_AUDIO_RATE_HZ;
        double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart_).count();
        std::printf("emulated seconds: %.3f\n", emulated);
        std::printf("host seconds: %.3f\n", host);
        // Guards against dividing by a host time of zero.
        std::printf("speed: %.2fx real time\n", host > 0 ? emulated / host : 0.0);
        std::printf("frames: %llu\n", static_cast<unsigned long long>(frames_));
        std::printf("disk reads: %llu\n", static_cast<unsigned long long>(machine_disk_reads()));
        std::printf("disk writes: %llu\n", static_cast<unsigned long long>(machine_disk_writes()));
        std::printf("hard-disk operations: %llu\n", static_cast<unsigned long long>(machine_hard_disk_operations()));
    }

    const Options& options_;
    std::vector<uint8_t> systemRom_;
    std::vector<uint8_t> diskRom_;
    int16_t frameAudio_[kFrameSamples] = {};
    imagefiles::WavWriter wav_;
    bool stopped_ = false;  // the audio file failed or is full
    std::deque<uint8_t> pendingKeys_;
    uint64_t frames_ = 0;
    // Used until a --timeout action changes it; the usage text states the same default.
    double timeoutSeconds_ = 60;
    std::chrono::steady_clock::time_point hostStart_;
};

}  // namespace

int runSession(const Options& options)
{
    return Session(options).run();
}

}  // namespace pcrun
