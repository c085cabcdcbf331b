#include "selftest/self_test_script.h"

#include "selftest/run_reports.h"
#include "selftest/self_test_failure.h"

namespace {

namespace command {
constexpr int32_t Pause = 101;
constexpr int32_t Reset = 102;
constexpr int32_t Mute = 103;
constexpr int32_t QuietVolume = 104;
constexpr int32_t NormalVolume = 105;
constexpr int32_t DrivesOnC = 2000;
}  // namespace command

constexpr char kUiMarker[] = "UI_WINDOW_OK";
constexpr uint32_t kQuietVolume = 25;
constexpr uint64_t kFramesAfterResume = 10;

constexpr int32_t kEscape = 0x01;
constexpr int32_t kDefaultProcessor = 8088;

constexpr int32_t kChoose8088 = 123;
constexpr int32_t kChoose286 = 124;
constexpr int32_t kChoose386 = 125;
constexpr int32_t kChoose486 = 126;
constexpr char16_t kCtrlC = 3;

SelfTestStep next(SelfTestStep step)
{
    switch (step) {
    case SelfTestStep::CheckMouseProbe:
    case SelfTestStep::Check386Choice:
    case SelfTestStep::Await286Prompt:
    case SelfTestStep::Check486Choice:
        return SelfTestStep::CtrlProbeReady;
    case SelfTestStep::HeldCtrlPass:
        return SelfTestStep::Await8088Prompt;
    default:
        return static_cast<SelfTestStep>(static_cast<int32_t>(step) + 1);
    }
}

bool inHeldCtrlSteps(SelfTestStep step)
{
    return step >= SelfTestStep::HeldCtrlText && step <= SelfTestStep::HeldCtrlPass;
}

}  // namespace

SelfTestScript::SelfTestScript(SelfTestHost& host, SelfTestStep lastStep) : host_(host), lastStep_(lastStep)
{
}

void SelfTestScript::typeText(std::string_view text)
{
    appendTypedKeys(text, keyEvents_);
}

void SelfTestScript::onTimer()
{
    if (done_)
        return;
    try {
        tick(host_.nowMs());
    } catch (...) {
        done_ = true;
        keyEvents_.clear();
        host_.releaseHeldInput();
        throw;
    }
}

void SelfTestScript::tick(uint64_t now)
{
    if (!started_) {
        started_ = true;
        startTick_ = now;
        stepTick_ = now;
    }
    if (now - startTick_ > kSelfTestLimitMs)
        throw SelfTestFailure(kWindowTestTimedOut);
    if (!host_.status().fatalError.empty())
        throw SelfTestFailure(kWorkerFailed);
    if (!keyEvents_.empty()) {
        const SelfTestKeyEvent event = keyEvents_.front();
        keyEvents_.pop_front();
        host_.sendKey(event);
        stepTick_ = now;
        return;
    }
    const SelfTestStep current = step_;
    jumped_ = false;
    if (!runStep(now))
        return;
    stepTick_ = now;
    if (current == lastStep_) {
        done_ = true;
        host_.releaseHeldInput();
        host_.closeWindow();
        return;
    }
    if (!jumped_)
        moveTo(next(current));
}

void SelfTestScript::moveTo(SelfTestStep step)
{
    const bool ctrlIgnored = inHeldCtrlSteps(step);
    if (ctrlIgnored != inHeldCtrlSteps(step_))
        host_.ignoreCtrlMessages(ctrlIgnored);
    // The steps never go back below the mouse probe.
    if (step >= SelfTestStep::DriveMouseProbe && step_ < SelfTestStep::DriveMouseProbe)
        host_.startMouseTrace();
    step_ = step;
    resetPrompt_ = FreshPromptWait{};
    jumped_ = true;
}

bool SelfTestScript::freshPromptOf(uint64_t now, int32_t processor)
{
    // Every tick feeds the wait, so the screen the restart cleared is seen.
    const bool prompt = resetPrompt_.see(host_.status().guestText);
    return after(now, 2500) && host_.status().processor == processor && prompt;
}

SelfTestStep SelfTestScript::afterCtrlProbe(int32_t processor)
{
    switch (processor) {
    case 80386:
        host_.checkProcessorMenu(kChoose286);
        return SelfTestStep::Await286Prompt;
    case 80286:
        host_.checkProcessorMenu(kChoose486);
        return SelfTestStep::Await486Prompt;
    case 80486:
        typeText("cls\rcprobe\r");
        return SelfTestStep::InjectHeldCtrl;
    default:
        host_.checkProcessorMenu(kChoose386);
        return SelfTestStep::Await386Prompt;
    }
}

bool SelfTestScript::shows(std::string_view marker) const
{
    return screenShowsMarker(host_.status().guestText, marker);
}

bool SelfTestScript::runStep(uint64_t now)
{
    const MachineStatus& status = host_.status();
    switch (step_) {
    case SelfTestStep::AwaitFirstPrompt:
        if (!shows(kDosPrompt))
            return false;
        if (host_.focusLossKeepsKey())
            throw SelfTestFailure(kFocusLossRetainedKey);
        typeText("echo UI_WINDOW_OK>UI.TXT\r");
        return true;
    case SelfTestStep::TypeUiFile:
        if (!after(now, 500))
            return false;
        typeText("type UI.TXT\r");
        return true;
    case SelfTestStep::AwaitUiText:
        if (!shows(kUiMarker))
            return false;
        host_.command(command::Pause);
        return true;
    case SelfTestStep::AwaitPause:
        if (!status.paused)
            return false;
        savedFrameCount_ = status.framesRun;
        return true;
    case SelfTestStep::CheckPauseHolds:
        if (!after(now, 400))
            return false;
        if (status.framesRun != savedFrameCount_)
            throw SelfTestFailure(kPauseDidNotStop);
        host_.command(command::Mute);
        host_.command(command::QuietVolume);
        host_.command(command::Pause);
        host_.reopenAudio();
        return true;
    case SelfTestStep::CheckDisplayAndWindow:
        if (status.paused || status.framesRun <= savedFrameCount_ + kFramesAfterResume || !status.muted ||
            status.volume != kQuietVolume)
            return false;
        dpiLayouts_ = host_.checkDisplayAndWindow();
        host_.command(command::Mute);
        host_.command(command::NormalVolume);
        host_.command(command::Reset);
        return true;
    case SelfTestStep::AwaitResetPrompt: {
        // Every tick feeds the wait, so the screen the reset cleared is seen.
        const bool prompt = resetPrompt_.see(status.guestText);
        if (!after(now, 2500) || !prompt)
            return false;
        typeText("type UI.TXT\r");
        return true;
    }
    case SelfTestStep::WriteRunReport:
        if (!after(now, 300) || !shows(kUiMarker))
            return false;
        writeRunReport();
        host_.command(command::Pause);
        return true;
    case SelfTestStep::OpenDrivesWindow:
        if (!status.paused)
            return false;
        host_.command(command::DrivesOnC);
        return true;
    case SelfTestStep::CheckDriveBays:
        if (host_.mediaBusy())
            return false;
        host_.checkDriveBays();
        return true;
    case SelfTestStep::SendRemoteText:
        if (host_.mediaBusy())
            return false;
        host_.writeRunFile(run_file::kMediaWindow, reportText(run_report::kMediaWindow));
        host_.closeMediaWindow();
        host_.command(command::Pause);
        host_.sendChars("echo REMOTE_TEXT_OK>REMOTE.TXT\r");
        return true;
    case SelfTestStep::PostVirtualKeys:
        if (!after(now, 3500) || !host_.scanQueueEmpty())
            return false;
        host_.postVirtualKeys("type remote.txt\r");
        return true;
    case SelfTestStep::SendUnicodePackets:
        if (!after(now, 2500) || !shows("REMOTE_TEXT_OK"))
            return false;
        if (!host_.takeForeground(true))
            throw SelfTestFailure(kUnicodeWindowNotFocused);
        if (!host_.sendUnicodePackets("echo PACKET_OK>PACKET.TXT\r"))
            throw SelfTestFailure(kUnicodePacketsFailed);
        return true;
    case SelfTestStep::TypePacketFile:
        host_.giveForegroundBack();
        if (!after(now, 3000) || !host_.scanQueueEmpty())
            return false;
        typeText("type PACKET.TXT\r");
        return true;
    case SelfTestStep::CheckPacketText:
        if (!after(now, 400) || !shows("PACKET_OK"))
            return false;
        host_.writeRunFile(run_file::kRemoteInput, reportText(run_report::kRemoteInput));
        host_.captureWindow(run_file::kRemoteInputCapture);
        typeText("mprobe\r");
        return true;
    case SelfTestStep::DriveMouseProbe:
        if (!shows("MOUSE_READY"))
            return false;
        if (!host_.takeForeground(false))
            throw SelfTestFailure(kMouseWindowNotFocused);
        host_.driveMouse();
        return true;
    case SelfTestStep::EndMouseProbe:
        if (!after(now, 800))
            return false;
        host_.restoreCursor();
        host_.giveForegroundBack();
        host_.sendKey({kEscape, true});
        host_.sendKey({kEscape, false});
        return true;
    case SelfTestStep::CheckMouseProbe:
        if (!shows("MOUSE_PASS"))
            return false;
        host_.writeRunFile(run_file::kMouseWindow, reportText(run_report::kMouseWindow));
        host_.captureWindow(run_file::kMouseInputCapture);
        if (status.processor != kDefaultProcessor)
            throw SelfTestFailure(kDefaultProcessorWrong);
        typeText("cls\rcprobe\r");
        return true;
    case SelfTestStep::Await386Prompt:
        if (!freshPromptOf(now, 80386))
            return false;
        typeText("type UI.TXT\r");
        return true;
    case SelfTestStep::Check386Choice:
        if (!after(now, 500) || !shows(kUiMarker))
            return false;
        if (host_.savedProcessor() != 80386)
            throw SelfTestFailure(kCpuChoiceNotSaved);
        host_.captureWindow(run_file::k386Capture);
        typeText("cls\rcprobe\r");
        return true;
    case SelfTestStep::Await286Prompt:
        if (!freshPromptOf(now, 80286))
            return false;
        typeText("cls\rcprobe\r");
        return true;
    case SelfTestStep::CtrlProbeReady:
        if (!shows("CTRL_READY"))
            return false;
        host_.sendCtrlMessage(true);
        return true;
    case SelfTestStep::CtrlProbeDown:
        if (!shows("CTRL_DOWN"))
            return false;
        host_.sendChar(u'c');
        host_.sendChar(u'c');
        return true;
    case SelfTestStep::CtrlProbeText:
        if (!shows("CTRL_TEXT"))
            return false;
        host_.sendCtrlMessage(false);
        return true;
    case SelfTestStep::CtrlProbeUp:
    case SelfTestStep::HeldCtrlUp:
        if (!shows("CTRL_UP"))
            return false;
        host_.sendChar(kCtrlC);
        return true;
    case SelfTestStep::CtrlProbePass:
        if (!shows("CTRL_PASS"))
            return false;
        host_.writeRunFile(ctrlReportName(status.processor), reportText(run_report::kCtrlWindow));
        moveTo(afterCtrlProbe(status.processor));
        return true;
    case SelfTestStep::Await486Prompt:
        if (!freshPromptOf(now, 80486))
            return false;
        typeText("type UI.TXT\r");
        return true;
    case SelfTestStep::Check486Choice:
        if (!after(now, 500) || !shows(kUiMarker))
            return false;
        if (host_.savedProcessor() != 80486)
            throw SelfTestFailure(k486ChoiceNotSaved);
        host_.captureWindow(run_file::k486Capture);
        typeText("cls\rcprobe\r");
        return true;
    case SelfTestStep::Await8088Prompt:
        if (!freshPromptOf(now, kDefaultProcessor))
            return false;
        typeText("type UI.TXT\r");
        return true;
    case SelfTestStep::FinishProcessorRound:
        if (!after(now, 500) || !shows(kUiMarker))
            return false;
        host_.writeRunFile(run_file::kCpuWindow, reportText(run_report::kCpuWindow));
        return true;
    case SelfTestStep::InjectHeldCtrl:
        if (!after(now, 500) || !shows("CTRL_READY"))
            return false;
        if (!host_.takeForeground(false))
            throw SelfTestFailure(kHeldCtrlNotFocused);
        host_.releaseWindowInput();
        // Ctrl messages are ignored from here on, before the key goes down.
        moveTo(SelfTestStep::HeldCtrlText);
        if (!host_.sendRightCtrl(true))
            throw SelfTestFailure(kHeldCtrlNotInjected);
        return true;
    case SelfTestStep::HeldCtrlText:
        if (!after(now, 750) || !shows("CTRL_DOWN"))
            return false;
        if (!host_.sendUnicodePackets("cc"))
            throw SelfTestFailure(kHeldCtrlTextFailed);
        return true;
    case SelfTestStep::ReleaseHeldCtrl:
        if (!shows("CTRL_TEXT"))
            return false;
        if (!host_.sendRightCtrl(false))
            throw SelfTestFailure(kHeldCtrlNotReleased);
        return true;
    case SelfTestStep::HeldCtrlPass:
        if (!shows("CTRL_PASS"))
            return false;
        host_.writeRunFile(run_file::kHeldControl, reportText(run_report::kHeldControl));
        host_.giveForegroundBack();
        host_.checkProcessorMenu(kChoose8088);
        return true;
    }
    return false;
}

void SelfTestScript::writeRunReport()
{
    const MachineStatus& status = host_.status();
    if (status.audioBuffersWritten == 0 || status.nonSilentSamples == 0)
        throw SelfTestFailure(kAudioNotExercised);
    host_.captureWindow(run_file::kWindowCapture);
    host_.writeRunFile(run_file::kGuestText, textModeText(status.guestText));
    RunSummary summary;
    summary.frames = status.framesRun;
    summary.audioBuffers = status.audioBuffersWritten;
    summary.nonzeroPcm = status.nonSilentSamples;
    summary.audioDrops = status.audioDrops;
    summary.scanEvents = status.keysDelivered;
    summary.dpiLayouts = dpiLayouts_;
    host_.writeRunFile(run_file::kResult, resultJsonText(summary));
}
