/*
 * Runs the self-test as a chain of polled steps, with at most one step or one queued key per timer
 * tick. A step returns false to be asked again on the next tick, returns true once it has acted,
 * and throws to fail the run. What one step sets off, the next usually confirms from the status
 * copy or the guest screen. After the mouse probe the same five Ctrl probe steps serve the 8088,
 * 386, 286 and 486 in turn; then Ctrl is tested as operating-system input and the 8088 returns.
 */
#include "selftest/self_test_script.h"

#include "selftest/run_reports.h"
#include "selftest/self_test_failure.h"
#include "ui/media/media_command.h"
#include "ui/menu_bar_model.h"

#include <array>
#include <cstddef>
#include <stdexcept>

namespace {

constexpr char kUiMarker[] = "UI_WINDOW_OK";
// The volume that menu_id::Volume25 must bring into the status copy.
constexpr uint32_t kQuietVolume = 25;
constexpr uint64_t kFramesAfterResume = 10;

constexpr int32_t kEscape = 0x01;
constexpr ProcessorModel kDefaultProcessor = ProcessorModel::Cpu8088;

constexpr char16_t kCtrlC = 3;

// Relies on the held-Ctrl steps being neighbours in the enum; a step inserted between them would
// also have Ctrl messages ignored.
bool inHeldCtrlSteps(SelfTestStep step)
{
    return step >= SelfTestStep::HeldCtrlText && step <= SelfTestStep::HeldCtrlPass;
}

}  // namespace

SelfTestScript::SelfTestScript(SelfTestHost& host, SelfTestStep lastStep) : host_(host), lastStep_(lastStep)
{
}

// Only queues the keys. The tick sends them later, and the next step does not run until the queue
// is empty.
void SelfTestScript::typeText(std::string_view text)
{
    appendTypedKeys(text, keyEvents_);
}

void SelfTestScript::onTimer()
{
    // Once the run has passed or failed, later timer ticks do nothing.
    if (done_)
        return;
    try {
        tick(host_.nowMs());
    } catch (...) {
        // Marked done before the rethrow, so a failure is reported once and the unsent keys are
        // dropped; the host then releases whatever was already pressed.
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
    // The limit covers the whole run from the first tick, not a single step. It is also what ends
    // a step whose awaited text or status never comes.
    if (now - startTick_ > kSelfTestLimitMs)
        throw SelfTestFailure(kWindowTestTimedOut);
    if (!host_.status().fatalError.empty())
        throw SelfTestFailure(kWorkerFailed);
    // Keys go before steps, one event per tick. "cls\rcprobe\r" has 11 unshifted characters, so 22
    // ticks pass before the next step is asked.
    if (!keyEvents_.empty()) {
        const SelfTestKeyEvent event = keyEvents_.front();
        keyEvents_.pop_front();
        host_.sendKey(event);
        // Restarting the step's clock at each key makes its waits count from the last key sent,
        // not from when the text was queued.
        stepTick_ = now;
        return;
    }
    // Kept because a step may call moveTo itself, after which step_ no longer names the step that
    // ran.
    const SelfTestStep current = step_;
    jumped_ = false;
    if (!runStep(now))
        return;
    stepTick_ = now;
    // The run ends the first time lastStep_ passes, even for a Ctrl probe step that would
    // otherwise come round again. Input is released before the window is closed.
    if (current == lastStep_) {
        done_ = true;
        host_.releaseHeldInput();
        host_.closeWindow();
        return;
    }
    // The table's next step applies only when the step has not already chosen its own.
    if (!jumped_)
        moveTo(row(current).next);
}

void SelfTestScript::moveTo(SelfTestStep step)
{
    // The host is told only when the range is entered or left, so moves inside the held-Ctrl steps
    // change nothing.
    const bool ctrlIgnored = inHeldCtrlSteps(step);
    if (ctrlIgnored != inHeldCtrlSteps(step_))
        host_.ignoreCtrlMessages(ctrlIgnored);
    // The steps never go back below the mouse probe.
    if (step >= SelfTestStep::DriveMouseProbe && step_ < SelfTestStep::DriveMouseProbe)
        host_.startMouseTrace();
    step_ = step;
    // Each step starts its prompt wait afresh, so a screen seen in an earlier step cannot satisfy
    // it.
    resetPrompt_ = FreshPromptWait{};
    jumped_ = true;
}

bool SelfTestScript::freshPromptOf(uint64_t now, ProcessorModel processor)
{
    // Every tick feeds the wait, so the screen the restart cleared is seen.
    const bool prompt = resetPrompt_.see(host_.status().guestText);
    // The processor in the status copy must match as well, so a prompt from the machine before the
    // switch does not count.
    return after(now, 2500) && host_.status().processor == processor && prompt;
}

// Picks the next processor from the one that just passed: 8088 to 386, 386 to 286, 286 to 486.
// Each switch is sent through the menu check, which first compares the menu with the running
// processor.
SelfTestStep SelfTestScript::afterCtrlProbe(ProcessorModel processor)
{
    switch (processor) {
    case ProcessorModel::Cpu80386:
        host_.checkProcessorMenu(menu_id::Cpu286);
        return SelfTestStep::Await286Prompt;
    case ProcessorModel::Cpu80286:
        host_.checkProcessorMenu(menu_id::Cpu486);
        return SelfTestStep::Await486Prompt;
    case ProcessorModel::Cpu80486:
        // The 486 is the last of the round, so no switch is sent; the probe is started again on
        // the same machine for the injected Ctrl.
        typeText("cls\rcprobe\r");
        return SelfTestStep::InjectHeldCtrl;
    default:
        host_.checkProcessorMenu(menu_id::Cpu386);
        return SelfTestStep::Await386Prompt;
    }
}

bool SelfTestScript::shows(std::string_view marker) const
{
    return screenShowsMarker(host_.status().guestText, marker);
}

// Rows must stand in the enum's order because the step's value is the index. The next field of
// CtrlProbePass is not followed, since that step always moves itself.
const SelfTestScript::StepRow& SelfTestScript::row(SelfTestStep step)
{
    using S = SelfTestStep;
    static const std::array<StepRow, 35> kSteps{{
        {S::AwaitFirstPrompt, &SelfTestScript::awaitFirstPrompt, S::TypeUiFile},
        {S::TypeUiFile, &SelfTestScript::typeUiFile, S::AwaitUiText},
        {S::AwaitUiText, &SelfTestScript::awaitUiText, S::AwaitPause},
        {S::AwaitPause, &SelfTestScript::awaitPause, S::CheckPauseHolds},
        {S::CheckPauseHolds, &SelfTestScript::checkPauseHolds, S::CheckDisplayAndWindow},
        {S::CheckDisplayAndWindow, &SelfTestScript::checkDisplayAndWindow, S::AwaitResetPrompt},
        {S::AwaitResetPrompt, &SelfTestScript::awaitResetPrompt, S::WriteRunReport},
        {S::WriteRunReport, &SelfTestScript::reportRun, S::OpenDrivesWindow},
        {S::OpenDrivesWindow, &SelfTestScript::openDrivesWindow, S::CheckDriveBays},
        {S::CheckDriveBays, &SelfTestScript::checkDriveBays, S::SendRemoteText},
        {S::SendRemoteText, &SelfTestScript::sendRemoteText, S::PostVirtualKeys},
        {S::PostVirtualKeys, &SelfTestScript::postVirtualKeys, S::SendUnicodePackets},
        {S::SendUnicodePackets, &SelfTestScript::sendUnicodePackets, S::TypePacketFile},
        {S::TypePacketFile, &SelfTestScript::typePacketFile, S::CheckPacketText},
        {S::CheckPacketText, &SelfTestScript::checkPacketText, S::DriveMouseProbe},
        {S::DriveMouseProbe, &SelfTestScript::driveMouseProbe, S::EndMouseProbe},
        {S::EndMouseProbe, &SelfTestScript::endMouseProbe, S::CheckMouseProbe},
        {S::CheckMouseProbe, &SelfTestScript::checkMouseProbe, S::CtrlProbeReady},
        {S::Await386Prompt, &SelfTestScript::await386Prompt, S::Check386Choice},
        {S::Check386Choice, &SelfTestScript::check386Choice, S::CtrlProbeReady},
        {S::Await286Prompt, &SelfTestScript::await286Prompt, S::CtrlProbeReady},
        {S::CtrlProbeReady, &SelfTestScript::ctrlProbeReady, S::CtrlProbeDown},
        {S::CtrlProbeDown, &SelfTestScript::ctrlProbeDown, S::CtrlProbeText},
        {S::CtrlProbeText, &SelfTestScript::ctrlProbeText, S::CtrlProbeUp},
        {S::CtrlProbeUp, &SelfTestScript::awaitCtrlUp, S::CtrlProbePass},
        {S::CtrlProbePass, &SelfTestScript::ctrlProbePass, S::Await486Prompt},
        {S::Await486Prompt, &SelfTestScript::await486Prompt, S::Check486Choice},
        {S::Check486Choice, &SelfTestScript::check486Choice, S::CtrlProbeReady},
        {S::Await8088Prompt, &SelfTestScript::await8088Prompt, S::FinishProcessorRound},
        {S::FinishProcessorRound, &SelfTestScript::finishProcessorRound, S::InjectHeldCtrl},
        {S::InjectHeldCtrl, &SelfTestScript::injectHeldCtrl, S::HeldCtrlText},
        {S::HeldCtrlText, &SelfTestScript::heldCtrlText, S::ReleaseHeldCtrl},
        {S::ReleaseHeldCtrl, &SelfTestScript::releaseHeldCtrl, S::HeldCtrlUp},
        {S::HeldCtrlUp, &SelfTestScript::awaitCtrlUp, S::HeldCtrlPass},
        {S::HeldCtrlPass, &SelfTestScript::heldCtrlPass, S::Await8088Prompt},
    }};
    // A value past the table throws from at(); a row in the wrong place is caught by the
    // comparison below.
    const StepRow& found = kSteps.at(static_cast<size_t>(step));
    if (found.step != step)
        throw std::logic_error("self-test step table out of order");
    return found;
}

bool SelfTestScript::runStep(uint64_t now)
{
    return (this->*row(step_).run)(now);
}

bool SelfTestScript::awaitFirstPrompt(uint64_t)
{
    if (!shows(kDosPrompt))
        return false;
    // Done before any text is typed, so a key left held by the focus check cannot alter the
    // commands.
    if (host_.focusLossKeepsKey())
        throw SelfTestFailure(kFocusLossRetainedKey);
    // Shifted characters take four events and the others two: 18 shifted and 7 plain make 86
    // events, so 86 ticks.
    typeText("echo UI_WINDOW_OK>UI.TXT\r");
    return true;
}

bool SelfTestScript::typeUiFile(uint64_t now)
{
    if (!after(now, 500))
        return false;
    typeText("type UI.TXT\r");
    return true;
}

bool SelfTestScript::awaitUiText(uint64_t)
{
    if (!shows(kUiMarker))
        return false;
    host_.command(menu_id::Pause);
    return true;
}

bool SelfTestScript::awaitPause(uint64_t)
{
    const MachineStatus& status = host_.status();
    if (!status.paused)
        return false;
    // The baseline for the next two steps: the count must first stand still, then grow again.
    savedFrameCount_ = status.framesRun;
    return true;
}

bool SelfTestScript::checkPauseHolds(uint64_t now)
{
    const MachineStatus& status = host_.status();
    if (!after(now, 400))
        return false;
    // Any difference fails, even one frame run during the 400 ms.
    if (status.framesRun != savedFrameCount_)
        throw SelfTestFailure(kPauseDidNotStop);
    host_.command(menu_id::Mute);
    host_.command(menu_id::Volume25);
    // Pause is a toggle, so this second one resumes the guest. The next step waits for the effects
    // of the whole group.
    host_.command(menu_id::Pause);
    host_.reopenAudio();
    return true;
}

bool SelfTestScript::checkDisplayAndWindow(uint64_t)
{
    // All the settings must have arrived and the guest must really be running: from a saved count
    // of 500, at least 511 frames are needed. Until then the step waits and does not fail.
    const MachineStatus& status = host_.status();
    if (status.paused || status.framesRun <= savedFrameCount_ + kFramesAfterResume || !status.muted ||
        status.volume != kQuietVolume)
        return false;
    // Kept for the result file, which is written two steps later.
    dpiLayouts_ = host_.checkDisplayAndWindow();
    // Mute toggles back and the volume goes up before the reset, because the run report demands
    // sound that is not silent.
    host_.command(menu_id::Mute);
    host_.command(menu_id::Volume70);
    host_.command(menu_id::Reset);
    return true;
}

bool SelfTestScript::awaitResetPrompt(uint64_t now)
{
    const MachineStatus& status = host_.status();
    // Every tick feeds the wait, so the screen the reset cleared is seen.
    const bool prompt = resetPrompt_.see(status.guestText);
    // The prompt alone is not enough; the restart also gets 2500 ms, as in freshPromptOf but
    // without a processor to compare.
    if (!after(now, 2500) || !prompt)
        return false;
    typeText("type UI.TXT\r");
    return true;
}

bool SelfTestScript::reportRun(uint64_t now)
{
    if (!after(now, 300) || !shows(kUiMarker))
        return false;
    // Written while the guest still runs; the pause that follows is for the drives window.
    writeRunReport();
    host_.command(menu_id::Pause);
    return true;
}

bool SelfTestScript::openDrivesWindow(uint64_t)
{
    const MachineStatus& status = host_.status();
    if (!status.paused)
        return false;
    host_.command(mediaCommandId(MediaCommand::OpenManager));
    return true;
}

bool SelfTestScript::checkDriveBays(uint64_t)
{
    // The drives window was opened by a command, so the checks wait until no media request is
    // running.
    if (host_.mediaBusy())
        return false;
    host_.checkDriveBays();
    return true;
}

bool SelfTestScript::sendRemoteText(uint64_t)
{
    if (host_.mediaBusy())
        return false;
    host_.writeRunFile(run_file::kMediaWindow, reportText(run_report::kMediaWindow));
    host_.closeMediaWindow();
    // Resumes the guest before the text is sent, so that it can take the characters in.
    host_.command(menu_id::Pause);
    host_.sendChars("echo REMOTE_TEXT_OK>REMOTE.TXT\r");
    return true;
}

bool SelfTestScript::postVirtualKeys(uint64_t now)
{
    // Waits for the key queue to drain as well, or the posted keys could mix with the rest of the
    // remote text.
    if (!after(now, 3500) || !host_.scanQueueEmpty())
        return false;
    // Lower case needs no Shift, and DOS ignores case in file names, so this still reads
    // REMOTE.TXT.
    host_.postVirtualKeys("type remote.txt\r");
    return true;
}

bool SelfTestScript::sendUnicodePackets(uint64_t now)
{
    if (!after(now, 2500) || !shows("REMOTE_TEXT_OK"))
        return false;
    // Operating-system input goes to whichever window has the foreground, so the packets may be
    // sent only after this succeeds.
    if (!host_.takeForeground(true))
        throw SelfTestFailure(kUnicodeWindowNotFocused);
    if (!host_.sendUnicodePackets("echo PACKET_OK>PACKET.TXT\r"))
        throw SelfTestFailure(kUnicodePacketsFailed);
    return true;
}

bool SelfTestScript::typePacketFile(uint64_t now)
{
    // Runs on every tick of the wait, but the host gives the foreground back only once. It comes a
    // tick after the packets were sent, not in the step that sends them.
    host_.giveForegroundBack();
    if (!after(now, 3000) || !host_.scanQueueEmpty())
        return false;
    typeText("type PACKET.TXT\r");
    return true;
}

bool SelfTestScript::checkPacketText(uint64_t now)
{
    if (!after(now, 400) || !shows("PACKET_OK"))
        return false;
    host_.writeRunFile(run_file::kRemoteInput, reportText(run_report::kRemoteInput));
    host_.captureWindow(run_file::kRemoteInputCapture);
    // Starts the guest's mouse program; the next step waits for its MOUSE_READY.
    typeText("mprobe\r");
    return true;
}

bool SelfTestScript::driveMouseProbe(uint64_t)
{
    if (!shows("MOUSE_READY"))
        return false;
    if (!host_.takeForeground(false))
        throw SelfTestFailure(kMouseWindowNotFocused);
    host_.driveMouse();
    return true;
}

bool SelfTestScript::endMouseProbe(uint64_t now)
{
    if (!after(now, 800))
        return false;
    host_.restoreCursor();
    host_.giveForegroundBack();
    // Sent directly and not through the key queue, so both events go out in this tick.
    host_.sendKey({kEscape, true});
    host_.sendKey({kEscape, false});
    return true;
}

bool SelfTestScript::checkMouseProbe(uint64_t)
{
    const MachineStatus& status = host_.status();
    if (!shows("MOUSE_PASS"))
        return false;
    host_.writeRunFile(run_file::kMouseWindow, reportText(run_report::kMouseWindow));
    host_.captureWindow(run_file::kMouseInputCapture);
    // No processor command has been sent so far, so the machine must still be the one it started
    // with.
    if (status.processor != kDefaultProcessor)
        throw SelfTestFailure(kDefaultProcessorWrong);
    typeText("cls\rcprobe\r");
    return true;
}

bool SelfTestScript::await386Prompt(uint64_t now)
{
    if (!freshPromptOf(now, ProcessorModel::Cpu80386))
        return false;
    typeText("type UI.TXT\r");
    return true;
}

bool SelfTestScript::check386Choice(uint64_t now)
{
    if (!after(now, 500) || !shows(kUiMarker))
        return false;
    // An absent or unreadable setting comes back empty, which also differs from the model and
    // fails here.
    if (host_.savedProcessor() != ProcessorModel::Cpu80386)
        throw SelfTestFailure(kCpuChoiceNotSaved);
    host_.captureWindow(run_file::k386Capture);
    typeText("cls\rcprobe\r");
    return true;
}

bool SelfTestScript::await286Prompt(uint64_t now)
{
    // The 286 goes straight to the Ctrl probe; unlike the 386 and 486, it has no step for the
    // saved choice or a capture.
    if (!freshPromptOf(now, ProcessorModel::Cpu80286))
        return false;
    typeText("cls\rcprobe\r");
    return true;
}

bool SelfTestScript::ctrlProbeReady(uint64_t)
{
    if (!shows("CTRL_READY"))
        return false;
    host_.sendCtrlMessage(true);
    return true;
}

bool SelfTestScript::ctrlProbeDown(uint64_t)
{
    if (!shows("CTRL_DOWN"))
        return false;
    // Plain characters sent while Ctrl is down; the step after this one waits for the guest to
    // report CTRL_TEXT.
    host_.sendChar(u'c');
    host_.sendChar(u'c');
    return true;
}

bool SelfTestScript::ctrlProbeText(uint64_t)
{
    if (!shows("CTRL_TEXT"))
        return false;
    host_.sendCtrlMessage(false);
    return true;
}

// Shared by the window-message probe and the injected one. The control character is sent only
// after the guest has seen Ctrl go up, so it arrives without the key.
bool SelfTestScript::awaitCtrlUp(uint64_t)
{
    if (!shows("CTRL_UP"))
        return false;
    host_.sendChar(kCtrlC);
    return true;
}

bool SelfTestScript::ctrlProbePass(uint64_t)
{
    const MachineStatus& status = host_.status();
    if (!shows("CTRL_PASS"))
        return false;
    // The report is named after the processor, because this step passes once for each of the four.
    host_.writeRunFile(ctrlReportName(status.processor), reportText(run_report::kCtrlWindow));
    // Also sets jumped_, so the tick leaves this choice in place.
    moveTo(afterCtrlProbe(status.processor));
    return true;
}

bool SelfTestScript::await486Prompt(uint64_t now)
{
    if (!freshPromptOf(now, ProcessorModel::Cpu80486))
        return false;
    typeText("type UI.TXT\r");
    return true;
}

bool SelfTestScript::check486Choice(uint64_t now)
{
    if (!after(now, 500) || !shows(kUiMarker))
        return false;
    if (host_.savedProcessor() != ProcessorModel::Cpu80486)
        throw SelfTestFailure(k486ChoiceNotSaved);
    host_.captureWindow(run_file::k486Capture);
    typeText("cls\rcprobe\r");
    return true;
}

bool SelfTestScript::await8088Prompt(uint64_t now)
{
    // The held-Ctrl pass has just chosen this model, so the run ends on the processor it began
    // with.
    if (!freshPromptOf(now, kDefaultProcessor))
        return false;
    typeText("type UI.TXT\r");
    return true;
}

bool SelfTestScript::finishProcessorRound(uint64_t now)
{
    if (!after(now, 500) || !shows(kUiMarker))
        return false;
    host_.writeRunFile(run_file::kCpuWindow, reportText(run_report::kCpuWindow));
    return true;
}

bool SelfTestScript::injectHeldCtrl(uint64_t now)
{
    if (!after(now, 500) || !shows("CTRL_READY"))
        return false;
    if (!host_.takeForeground(false))
        throw SelfTestFailure(kHeldCtrlNotFocused);
    // Clears what the window counts as held, so the injected Ctrl starts from no pressed keys.
    host_.releaseWindowInput();
    // Ctrl messages are ignored from here on, before the key goes down.
    moveTo(SelfTestStep::HeldCtrlText);
    if (!host_.sendRightCtrl(true))
        throw SelfTestFailure(kHeldCtrlNotInjected);
    return true;
}

bool SelfTestScript::heldCtrlText(uint64_t now)
{
    if (!after(now, 750) || !shows("CTRL_DOWN"))
        return false;
    // Sent while right Ctrl is still down, which is why the foreground is kept until the held-Ctrl
    // pass.
    if (!host_.sendUnicodePackets("cc"))
        throw SelfTestFailure(kHeldCtrlTextFailed);
    return true;
}

bool SelfTestScript::releaseHeldCtrl(uint64_t)
{
    if (!shows("CTRL_TEXT"))
        return false;
    // Released the same way it was pressed; window messages for Ctrl are being ignored during
    // these steps.
    if (!host_.sendRightCtrl(false))
        throw SelfTestFailure(kHeldCtrlNotReleased);
    return true;
}

bool SelfTestScript::heldCtrlPass(uint64_t)
{
    if (!shows("CTRL_PASS"))
        return false;
    host_.writeRunFile(run_file::kHeldControl, reportText(run_report::kHeldControl));
    host_.giveForegroundBack();
    // Sent last, after the report is written, because the switch restarts the guest and clears the
    // screen.
    host_.checkProcessorMenu(menu_id::Cpu8088);
    return true;
}

void SelfTestScript::writeRunReport()
{
    const MachineStatus& status = host_.status();
    // Both counts are needed: buffers can be written while holding nothing but silence.
    if (status.audioBuffersWritten == 0 || status.nonSilentSamples == 0)
        throw SelfTestFailure(kAudioNotExercised);
    // A blank guest frame throws here, so neither the guest text nor the result file is written
    // for it.
    host_.captureWindow(run_file::kWindowCapture);
    host_.writeRunFile(run_file::kGuestText, textModeText(status.guestText));
    RunSummary summary;
    summary.frames = status.framesRun;
    summary.audioBuffers = status.audioBuffersWritten;
    summary.nonzeroPcm = status.nonSilentSamples;
    summary.audioDrops = status.audioDrops;
    summary.scanEvents = status.keysDelivered;
    summary.dpiLayouts = dpiLayouts_;
    // Written last, so the result file appears only after the capture and the guest text have
    // succeeded.
    host_.writeRunFile(run_file::kResult, resultJsonText(summary));
}
