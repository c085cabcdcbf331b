// The self-test's step engine: one call per timer tick either sends one queued key event
// or runs the current step of the fixed script. A step waits for its condition (time since
// the step began or the last key was sent, a marker on the guest's screen, a machine
// state), acts on the window, checks, and moves on. A failed condition throws
// SelfTestFailure with its message; before anything leaves onTimer, every key and button
// the self-test pressed is released.
#pragma once

#include "selftest/guest_markers.h"
#include "selftest/self_test_host.h"
#include "selftest/self_test_keys.h"

#include <cstdint>
#include <deque>
#include <string_view>

enum class SelfTestStep : int32_t {
    AwaitFirstPrompt = 0,
    TypeUiFile = 1,
    AwaitUiText = 2,
    AwaitPause = 3,
    CheckPauseHolds = 4,
    CheckDisplayAndWindow = 5,
    AwaitResetPrompt = 6,
    WriteRunReport = 7,
    OpenDrivesWindow = 8,
    CheckDriveBays = 9,
    SendRemoteText = 10,
    PostVirtualKeys = 11,
    SendUnicodePackets = 12,
    TypePacketFile = 13,
    CheckPacketText = 14,
    DriveMouseProbe = 15,
    EndMouseProbe = 16,
    CheckMouseProbe = 17,
    Await386Prompt = 18,
    Check386Choice = 19,
    Await286Prompt = 20,
    CtrlProbeReady = 21,
    CtrlProbeDown = 22,
    CtrlProbeText = 23,
    CtrlProbeUp = 24,
    CtrlProbePass = 25,
    Await486Prompt = 26,
    Check486Choice = 27,
    Await8088Prompt = 28,
    FinishProcessorRound = 29,
    InjectHeldCtrl = 30,
    HeldCtrlText = 31,
    ReleaseHeldCtrl = 32,
    HeldCtrlUp = 33,
    HeldCtrlPass = 34,
};

inline constexpr uint64_t kSelfTestLimitMs = 180'000;
inline constexpr char kWindowTestTimedOut[] = "Window test timed out";
inline constexpr char kWorkerFailed[] = "Worker initialization failed";
inline constexpr char kFocusLossRetainedKey[] = "Focus loss retained a key";
inline constexpr char kPauseDidNotStop[] = "Pause did not stop CPU frames";
inline constexpr char kAudioNotExercised[] = "Audio synthesis/output path not exercised";
inline constexpr char kUnicodeWindowNotFocused[] = "Could not focus isolated Unicode-input test window";
inline constexpr char kUnicodePacketsFailed[] = "Unicode packet injection failed";
inline constexpr char kMouseWindowNotFocused[] = "Could not focus isolated mouse-input test window";
inline constexpr char kDefaultProcessorWrong[] = "Default processor was not 8088";
inline constexpr char kCpuChoiceNotSaved[] = "CPU choice was not saved";
inline constexpr char k486ChoiceNotSaved[] = "486 choice was not saved";
inline constexpr char kHeldCtrlNotInjected[] = "Could not inject held Ctrl";
inline constexpr char kHeldCtrlNotFocused[] = "Could not focus held-Ctrl regression";
inline constexpr char kHeldCtrlTextFailed[] = "Could not inject held-Ctrl text";
inline constexpr char kHeldCtrlNotReleased[] = "Could not release held Ctrl";

class SelfTestScript {
public:
    // The run ends (the window closes) once step lastStep has passed.
    SelfTestScript(SelfTestHost& host, SelfTestStep lastStep = SelfTestStep::FinishProcessorRound);

    // One tick.
    void onTimer();
    // Appends the key events of a text (a bad character throws).
    void typeText(std::string_view text);

    bool done() const { return done_; }
    SelfTestStep step() const { return step_; }
    const std::deque<SelfTestKeyEvent>& keyEvents() const { return keyEvents_; }

private:
    // Every step in order: what it runs and the step that follows once it passed (a step
    // may choose another itself: the processor round and the held-Ctrl steps do).
    struct StepRow {
        SelfTestStep step;
        bool (SelfTestScript::*run)(uint64_t now);
        SelfTestStep next;
    };
    static const StepRow& row(SelfTestStep step);

    void tick(uint64_t now);
    bool runStep(uint64_t now);
    // The steps, one each; true once the step has passed.
    bool awaitFirstPrompt(uint64_t now);
    bool typeUiFile(uint64_t now);
    bool awaitUiText(uint64_t now);
    bool awaitPause(uint64_t now);
    bool checkPauseHolds(uint64_t now);
    bool checkDisplayAndWindow(uint64_t now);
    bool awaitResetPrompt(uint64_t now);
    bool reportRun(uint64_t now);
    bool openDrivesWindow(uint64_t now);
    bool checkDriveBays(uint64_t now);
    bool sendRemoteText(uint64_t now);
    bool postVirtualKeys(uint64_t now);
    bool sendUnicodePackets(uint64_t now);
    bool typePacketFile(uint64_t now);
    bool checkPacketText(uint64_t now);
    bool driveMouseProbe(uint64_t now);
    bool endMouseProbe(uint64_t now);
    bool checkMouseProbe(uint64_t now);
    bool await386Prompt(uint64_t now);
    bool check386Choice(uint64_t now);
    bool await286Prompt(uint64_t now);
    bool ctrlProbeReady(uint64_t now);
    bool ctrlProbeDown(uint64_t now);
    bool ctrlProbeText(uint64_t now);
    bool awaitCtrlUp(uint64_t now);
    bool ctrlProbePass(uint64_t now);
    bool await486Prompt(uint64_t now);
    bool check486Choice(uint64_t now);
    bool await8088Prompt(uint64_t now);
    bool finishProcessorRound(uint64_t now);
    bool injectHeldCtrl(uint64_t now);
    bool heldCtrlText(uint64_t now);
    bool releaseHeldCtrl(uint64_t now);
    bool heldCtrlPass(uint64_t now);
    bool after(uint64_t now, uint64_t ms) const { return now - stepTick_ > ms; }
    bool shows(std::string_view marker) const;
    void writeRunReport();
    // Steps after a processor change: a fresh prompt of the processor, after 2.5 s.
    bool freshPromptOf(uint64_t now, ProcessorModel processor);
    // The step after the Ctrl probe passed on the running processor.
    SelfTestStep afterCtrlProbe(ProcessorModel processor);
    void moveTo(SelfTestStep step);

    SelfTestHost& host_;
    SelfTestStep lastStep_;
    SelfTestStep step_ = SelfTestStep::AwaitFirstPrompt;
    bool started_ = false;
    bool done_ = false;
    uint64_t startTick_ = 0;
    uint64_t stepTick_ = 0;
    uint64_t savedFrameCount_ = 0;
    int32_t dpiLayouts_ = 0;
    std::deque<SelfTestKeyEvent> keyEvents_;
    FreshPromptWait resetPrompt_;
    bool jumped_ = false;  // the step chose the next step itself
};
