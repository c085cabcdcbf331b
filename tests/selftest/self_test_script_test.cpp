// The step engine on a fake window and a simulated guest: typed text as key events one per
// tick, the waits counted from the last key sent, the first eight steps in order with the
// files they leave, and every way out (a failed check, a time-out, a machine failure)
// releasing the held input.
#include "selftest/self_test_script.h"
#include "selftest/run_reports.h"
#include "tests/selftest/check_failure.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Simulated time per tick. The clock moves in advance() and nowhere else, so waits come out the
// same on any computer.
constexpr uint64_t kTickMs = 16;
constexpr int32_t kEnter = 0x1C;
// Make codes in alphabetical order: index 0 is 'a' (0x1E) and index 25 is 'z' (0x2C). The fake
// guest searches it backwards, from code to letter. It is the test's own table, so a wrong code
// sent by the script shows up as a wrong command.
constexpr int32_t kLetters[] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// Pads each line with blanks to 80 columns and ends it with a line feed, the shape in which guest
// text reaches the script. A line must not be longer than 80 characters, or the unsigned
// difference wraps to a huge count.
std::string screenOf(std::initializer_list<std::string> lines)
{
    std::string screen;
    for (const std::string& line : lines)
        screen += line + std::string(80 - line.size(), ' ') + '\n';
    return screen;
}

// A window whose guest boots to a prompt, runs "type UI.TXT" on the second and later
// Enter keys, pauses, mutes and resets as the commands ask. Each tick advances the clock.
class FakeWindow : public SelfTestHost {
public:
    uint64_t nowMs() override { return now; }
    const MachineStatus& status() override { return machine; }
    // Rebuilds the typed command from key presses. Shift is ignored and a key without a character
    // here adds nothing, so "echo UI_WINDOW_OK>UI.TXT" arrives as "echo uiwindowok.ui.txt": the
    // underscores vanish, and '>' reads as '.' because both are on key 0x34.
    void sendKey(const SelfTestKeyEvent& event) override
    {
        keys.push_back(event);
        // Esc ends the mouse probe when the key is released, and passes only if the mouse was
        // driven before.
        if (event.scanCode == 0x01 && !event.down && mouseDrives > 0)
            show("MOUSE_PASS");
        if (!event.down)
            return;
        if (event.scanCode == kEnter) {
            // The exchange empties the line as it hands it over, so the next command starts from
            // nothing.
            runCommand(std::exchange(line, {}));
            return;
        }
        for (size_t i = 0; i < std::size(kLetters); ++i)
            if (kLetters[i] == event.scanCode)
                line += static_cast<char>('a' + i);
        if (event.scanCode == 0x34 || event.scanCode == 0x39)
            line += event.scanCode == 0x34 ? '.' : ' ';
    }
    // The guest's DOS: what the commands typed in it show.
    void runCommand(const std::string& command)
    {
        // Each command is kept for the tests to compare, including those that change nothing on
        // the screen, such as the echo commands. Cls leaves a bare prompt, which removes the last
        // probe's marker.
        typedCommands.push_back(command);
        if (command == "type ui.txt")
            show("UI_WINDOW_OK");
        else if (command == "type packet.txt")
            show("PACKET_OK");
        else if (command == "mprobe")
            show("MOUSE_READY");
        else if (command == "cprobe")
            show("CTRL_READY");
        else if (command == "cls")
            machine.guestText = screenOf({"C:\\>"});
    }
    // Replaces the whole screen: the marker begins a line of its own and a free prompt follows. An
    // earlier marker is gone afterwards, so it cannot satisfy a later wait.
    void show(const std::string& marker) { machine.guestText = screenOf({"C:\\>x", marker, "", "C:\\>"}); }
    // Pausing is just a request here and takes effect in the next advance(), as it would on a
    // machine thread. Muting and volume change at once, and a reset starts a countdown of 10
    // ticks.
    void command(int32_t id) override
    {
        commands.push_back(id);
        if (id == 101)
            pauseRequest = !pauseRequest;
        else if (id == 103)
            machine.muted = !machine.muted;
        else if (id == 104)
            machine.volume = 25;
        else if (id == 105)
            machine.volume = 70;
        else if (id == 102)
            resetTicks = 10;
    }
    void reopenAudio() override { ++audioReopens; }
    bool focusLossKeepsKey() override { return keyKeptOnFocusLoss; }
    // The 5 must come out again as dpiLayouts in result.json.
    int32_t checkDisplayAndWindow() override { return 5; }
    void captureWindow(std::string_view fileName) override { files[std::string(fileName)] = "capture"; }
    void writeRunFile(std::string_view fileName, std::string_view bytes) override
    {
        files[std::string(fileName)] = std::string(bytes);
    }
    // Counts questions, not ticks: each call while busy uses up one, so 30 means 30 answers of
    // true and then false.
    bool mediaBusy() override { return busyTicks > 0 && busyTicks-- > 0; }
    void checkDriveBays() override { ++bayChecks; }
    void closeMediaWindow() override { ++mediaCloses; }
    void sendChars(std::string_view text) override { chars += text; }
    bool scanQueueEmpty() override { return true; }
    // Posted keys skip sendKey and the command line; the marker appears whatever the text was, so
    // the tests compare posted itself.
    void postVirtualKeys(std::string_view text) override
    {
        posted += text;
        show("REMOTE_TEXT_OK");
    }
    // The comma counts the attempt even when the foreground is refused.
    bool takeForeground(bool) override { return ++foregroundTakes, foregroundGiven; }
    void giveForegroundBack() override { ++foregroundReturns; }
    // The text is recorded before the answer, so refused packets are seen too. The pair "cc"
    // stands for typing into the Ctrl probe and shows its marker only while right Ctrl is held.
    bool sendUnicodePackets(std::string_view text) override
    {
        packets += text;
        if (text == "cc" && rightCtrlDown)
            show("CTRL_TEXT");
        return packetsAccepted;
    }
    void driveMouse() override { ++mouseDrives; }
    void restoreCursor() override { ++cursorRestores; }
    // Notes whether tracing began before the first mouse movement; a start after driving would
    // leave the flag false.
    void startMouseTrace() override
    {
        ++mouseTraceStarts;
        mouseTraceStartedBeforeDriving = mouseDrives == 0;
    }
    // The id is recorded before the test for 0, so a plain check would show up in menuCommands as
    // well. A real choice sets the processor, saves it unless the case forbids that, and restarts
    // the guest, so the script has to wait for a new prompt.
    void checkProcessorMenu(int32_t id) override
    {
        menuCommands.push_back(id);
        if (id == 0)
            return;
        machine.processor = id == 124   ? ProcessorModel::Cpu80286
                            : id == 125 ? ProcessorModel::Cpu80386
                            : id == 126 ? ProcessorModel::Cpu80486
                                        : ProcessorModel::Cpu8088;
        if (!forgetsCpu)
            savedCpu = machine.processor;
        resetTicks = 10;
    }
    // Empty until a processor has been chosen, and it stays empty when forgetsCpu is set.
    std::optional<ProcessorModel> savedProcessor() override { return savedCpu; }
    void sendCtrlMessage(bool down) override { show(down ? "CTRL_DOWN" : "CTRL_UP"); }
    // Every second 'c' completes a pair and shows CTRL_TEXT. The count runs on from one processor
    // to the next, so each round must send an even number. Character 3 is what Ctrl+C produces and
    // ends the probe with CTRL_PASS.
    void sendChar(char16_t ch) override
    {
        if (ch == u'c' && ++ctrlChars % 2 == 0)
            show("CTRL_TEXT");
        if (ch == 3)
            show("CTRL_PASS");
    }
    void releaseWindowInput() override {}
    void ignoreCtrlMessages(bool ignored) override { ctrlIgnored = ignored; }
    // Remembers the key's state, so a test can tell that the script let go of right Ctrl by the
    // end.
    bool sendRightCtrl(bool down) override
    {
        rightCtrlDown = down;
        show(down ? "CTRL_DOWN" : "CTRL_UP");
        return true;
    }
    void releaseHeldInput() override { ++releases; }
    void closeWindow() override { ++closes; }

    // The machine thread between two ticks.
    void advance()
    {
        now += kTickMs;
        // The request is taken before the frame is counted, so no frame is added in the tick that
        // pauses unless the case asks for that fault.
        machine.paused = pauseRequest;
        if (!machine.paused || framesWhilePaused)
            ++machine.framesRun;
        // One buffer with 100 audible samples per tick; muting or the silent fault stops both
        // counters.
        if (!machine.muted && !silent) {
            ++machine.audioBuffersWritten;
            machine.nonSilentSamples += 100;
        }
        // A reset of 10 ticks shows nine blank screens and then a bare prompt on the tenth. The
        // blank stretch lets the script tell the new prompt from the old one.
        if (resetTicks > 0)
            machine.guestText = --resetTicks > 0 ? screenOf({""}) : screenOf({"C:\\>"});
        // An exact match, so bootMs must lie a whole number of ticks after the start: 1,000,000 +
        // 50 * 16 is reached on the 50th tick. A value of 0 is not met, and DOS then does not
        // prompt.
        if (now == bootMs)
            machine.guestText = screenOf({"", "C:\\>"});
    }

    MachineStatus machine;
    uint64_t now = 1'000'000;
    uint64_t bootMs = 1'000'000 + 50 * kTickMs;
    bool pauseRequest = false;
    bool framesWhilePaused = false;
    bool silent = false;
    bool keyKeptOnFocusLoss = false;
    int resetTicks = 0;
    int audioReopens = 0;
    int releases = 0;
    int busyTicks = 0;
    int bayChecks = 0;
    int mediaCloses = 0;
    std::string chars;
    std::string posted;
    std::string line;
    std::vector<std::string> typedCommands;
    std::optional<ProcessorModel> savedCpu;
    bool forgetsCpu = false;
    bool rightCtrlDown = false;
    bool ctrlIgnored = false;
    int ctrlChars = 0;
    std::vector<int32_t> menuCommands;
    std::string packets;
    bool foregroundGiven = true;
    bool packetsAccepted = true;
    int foregroundTakes = 0;
    int foregroundReturns = 0;
    int mouseDrives = 0;
    int cursorRestores = 0;
    int mouseTraceStarts = 0;
    bool mouseTraceStartedBeforeDriving = false;
    int closes = 0;
    std::vector<SelfTestKeyEvent> keys;
    std::vector<int32_t> commands;
    std::map<std::string, std::string> files;
};

// Ticks until the script is done or throws; the failure's message, or "" when it ended.
std::string runToEnd(FakeWindow& window, SelfTestScript& script, int maxTicks = 20'000)
{
    // The clock advances before the script looks, so each onTimer() sees a fresh status. 20,000
    // ticks are 320 seconds of simulated time, which has to be longer than the script's own
    // time-out, or that case would end as "still running".
    for (int i = 0; i < maxTicks && !script.done(); ++i) {
        window.advance();
        const std::string failure = checkFailure([&] { script.onTimer(); });
        if (!failure.empty())
            return failure;
    }
    return script.done() ? "" : "still running";
}

// Shift goes down before the key and up after it, so the guest sees it held for the whole stroke.
// '>' and '.' share 0x34 and differ by Shift alone.
TEST(SelfTestKeys, CharactersBecomeMakeAndBreakCodesWithShiftWhereNeeded)
{
    struct Case {
        const char* text;
        std::vector<SelfTestKeyEvent> events;
    };
    const Case cases[] = {
        {"a", {{0x1E, true}, {0x1E, false}}},
        {"z", {{0x2C, true}, {0x2C, false}}},
        {"U", {{0x2A, true}, {0x16, true}, {0x16, false}, {0x2A, false}}},
        {">", {{0x2A, true}, {0x34, true}, {0x34, false}, {0x2A, false}}},
        {"_", {{0x2A, true}, {0x0C, true}, {0x0C, false}, {0x2A, false}}},
        {". \r", {{0x34, true}, {0x34, false}, {0x39, true}, {0x39, false}, {0x1C, true}, {0x1C, false}}},
    };
    for (const Case& c : cases) {
        std::deque<SelfTestKeyEvent> events;
        appendTypedKeys(c.text, events);
        EXPECT_EQ(std::vector<SelfTestKeyEvent>(events.begin(), events.end()), c.events) << c.text;
    }
    // Laid out as the lParam of a key message: repeat count 1 in the low word, the scan code from
    // bit 16, and bits 30 and 31 set for a release.
    EXPECT_EQ(keyMessageParam({0x2A, true}), 0x002A0001u);
    EXPECT_EQ(keyMessageParam({0x2A, false}), 0xC02A0001u);
}

// '-' is refused although '_' on the same key is accepted.
TEST(SelfTestKeys, AnyOtherCharacterIsRefused)
{
    for (const char* text : {"1", "\\", ":", "\n", "-"}) {
        std::deque<SelfTestKeyEvent> events;
        EXPECT_EQ(checkFailure([&] { appendTypedKeys(std::string("ab") + text, events); }), kBadSmokeCharacter) << text;
        // The two letters give two events each. Characters are queued one by one with no rollback,
        // so whoever catches the failure has to clear the queue.
        EXPECT_EQ(events.size(), 4u) << "the characters before it stay queued";
    }
}

TEST(SelfTestScript, KeyEventsGoOnePerTickAndTheNextWaitCountsFromTheLastKey)
{
    FakeWindow window;
    SelfTestScript script(window, SelfTestStep::WriteRunReport);
    while (script.step() == SelfTestStep::AwaitFirstPrompt) {
        window.advance();
        script.onTimer();
    }
    // "echo UI_WINDOW_OK>UI.TXT\r": 25 characters, 18 of them in Shift.
    const size_t queued = script.keyEvents().size();
    // The shifted characters are the 12 of UI_WINDOW_OK, the '>', and the U, I, T, X and T of the
    // file name. That makes 50 events for the keys and 36 for Shift, 86 in all, which then take 86
    // ticks.
    EXPECT_EQ(queued, 25u * 2 + 18u * 2);
    for (size_t sent = 1; sent <= queued; ++sent) {
        window.advance();
        script.onTimer();
        EXPECT_EQ(window.keys.size(), sent);
    }
    const uint64_t lastKey = window.now;
    while (script.step() == SelfTestStep::TypeUiFile) {
        window.advance();
        script.onTimer();
    }
    // The step has to see more than 500 ms since the last key, not since the first. In ticks of 16
    // ms, 31 give 496 and 32 give 512, so it moves on at 512, inside the limit of 516.
    EXPECT_GT(window.now - lastKey, 500u);
    EXPECT_LE(window.now - lastKey, 500u + kTickMs);
}

TEST(SelfTestScript, TheFirstStepsPauseMuteResetAndWriteTheRunFiles)
{
    FakeWindow window;
    // The fake does not change these two counters, so they must reach result.json as audioDrops
    // and scanEvents exactly as set here.
    window.machine.audioDrops = 3;
    window.machine.keysDelivered = 98;
    SelfTestScript script(window, SelfTestStep::WriteRunReport);
    EXPECT_EQ(runToEnd(window, script), "");

    // Command 101 is a toggle and is sent three times: pause, resume, and pause again at the end.
    // The two 103s cancel out, so sound is back on.
    EXPECT_EQ(window.commands, (std::vector<int32_t>{101, 103, 104, 101, 103, 105, 102, 101}));
    EXPECT_EQ(window.audioReopens, 1);
    EXPECT_EQ(window.closes, 1);
    EXPECT_GE(window.releases, 1);
    ASSERT_EQ(window.files.count(run_file::kWindowCapture), 1u);
    EXPECT_EQ(window.files[run_file::kGuestText], textModeText(window.machine.guestText));
    RunSummary summary;
    // Read after the run, yet equal to what was written, because the script ends in the tick that
    // writes the file. One more advance() would add an audio buffer and break the match.
    summary.frames = window.machine.framesRun;
    summary.audioBuffers = window.machine.audioBuffersWritten;
    summary.nonzeroPcm = window.machine.nonSilentSamples;
    summary.audioDrops = 3;
    summary.scanEvents = 98;
    summary.dpiLayouts = 5;
    EXPECT_EQ(window.files[run_file::kResult], resultJsonText(summary));
    // Typed after the reset: the old screen's prompt did not count.
    EXPECT_EQ(window.typedCommands, (std::vector<std::string>{"echo uiwindowok.ui.txt", "type ui.txt", "type ui.txt"}));
}

TEST(SelfTestScript, TheDrivesWindowIsCheckedOnlyWhenNoMediaRequestRuns)
{
    FakeWindow window;
    SelfTestScript script(window, SelfTestStep::SendRemoteText);
    while (script.step() != SelfTestStep::CheckDriveBays) {
        window.advance();
        script.onTimer();
    }
    // The command must be sent before the step starts to wait, since it leads to the check of the
    // bays.
    EXPECT_EQ(window.commands.back(), 2000);
    // Thirty busy answers outlast the 25 ticks below, at one question per tick; runToEnd() then
    // uses up the rest.
    window.busyTicks = 30;
    for (int i = 0; i < 25; ++i) {
        window.advance();
        script.onTimer();
    }
    EXPECT_EQ(window.bayChecks, 0) << "checked while a media request ran";
    EXPECT_EQ(runToEnd(window, script), "");
    EXPECT_EQ(window.bayChecks, 1);
    EXPECT_EQ(window.mediaCloses, 1);
    EXPECT_EQ(window.files[run_file::kMediaWindow], reportText(run_report::kMediaWindow));
    // Sent as characters, not as keys, so upper case and '_' are kept here, unlike in the fake's
    // typed commands.
    EXPECT_EQ(window.chars, "echo REMOTE_TEXT_OK>REMOTE.TXT\r");
    EXPECT_EQ(window.commands.back(), 101) << "resumed before the text";
}

TEST(SelfTestScript, RemoteKeysThenUnicodePacketsInTheForegroundThenTheForegroundGoesBack)
{
    FakeWindow window;
    SelfTestScript script(window, SelfTestStep::CheckPacketText);
    EXPECT_EQ(runToEnd(window, script), "");
    EXPECT_EQ(window.posted, "type remote.txt\r");
    // One take covers the packets; the keys before them are posted to the window and need no
    // foreground.
    EXPECT_EQ(window.foregroundTakes, 1);
    EXPECT_EQ(window.packets, "echo PACKET_OK>PACKET.TXT\r");
    EXPECT_GE(window.foregroundReturns, 1);
    EXPECT_EQ(window.files[run_file::kRemoteInput], reportText(run_report::kRemoteInput));
    EXPECT_EQ(window.files.count(run_file::kRemoteInputCapture), 1u);
}

TEST(SelfTestScript, TheMouseProbeGetsMovesAndClicksThenEscWithTheCursorPutBack)
{
    FakeWindow window;
    SelfTestScript script(window, SelfTestStep::CheckMouseProbe);
    EXPECT_EQ(runToEnd(window, script), "");
    EXPECT_EQ(window.mouseDrives, 1);
    EXPECT_EQ(window.mouseTraceStarts, 1);
    EXPECT_TRUE(window.mouseTraceStartedBeforeDriving);
    EXPECT_EQ(window.cursorRestores, 1);
    // One take for the Unicode packets of the earlier steps and one for the mouse.
    EXPECT_EQ(window.foregroundTakes, 2);
    ASSERT_GE(window.keys.size(), 2u);
    // Esc is the last key sent. Its release makes the fake show MOUSE_PASS, which the step waits
    // for.
    EXPECT_EQ(window.keys[window.keys.size() - 2], (SelfTestKeyEvent{0x01, true}));
    EXPECT_EQ(window.keys.back(), (SelfTestKeyEvent{0x01, false}));
    EXPECT_EQ(window.files[run_file::kMouseWindow], reportText(run_report::kMouseWindow));
    EXPECT_EQ(window.files.count(run_file::kMouseInputCapture), 1u);
}

TEST(SelfTestScript, TheCtrlProbeRunsOnEveryProcessorThenHeldCtrlThenBackTo8088)
{
    FakeWindow window;
    // With no last step given, the script runs its whole course.
    SelfTestScript script(window);
    EXPECT_EQ(runToEnd(window, script), "");
    EXPECT_EQ(script.step(), SelfTestStep::FinishProcessorRound);
    EXPECT_EQ(window.closes, 1);
    // The 8088 is tested first without a choice, as it is the default; then come the 386, the 286
    // and the 486, and 123 goes back to the 8088.
    EXPECT_EQ(window.menuCommands, (std::vector<int32_t>{125, 124, 126, 123}));
    EXPECT_EQ(window.machine.processor, ProcessorModel::Cpu8088);
    for (ProcessorModel processor :
         {ProcessorModel::Cpu8088, ProcessorModel::Cpu80386, ProcessorModel::Cpu80286, ProcessorModel::Cpu80486})
        EXPECT_EQ(window.files[ctrlReportName(processor)], reportText(run_report::kCtrlWindow))
            << processorModelNumber(processor);
    for (const char* capture : {run_file::k386Capture, run_file::k486Capture})
        EXPECT_EQ(window.files.count(capture), 1u) << capture;
    EXPECT_EQ(window.files[run_file::kHeldControl], reportText(run_report::kHeldControl));
    EXPECT_EQ(window.files[run_file::kCpuWindow], reportText(run_report::kCpuWindow));
    EXPECT_FALSE(window.rightCtrlDown);
    EXPECT_FALSE(window.ctrlIgnored) << "Ctrl messages count again after the held-Ctrl steps";
    EXPECT_EQ(window.mouseTraceStarts, 1) << "the trace starts once and stays on";
}

TEST(SelfTestScript, AfterAResetOnlyAPromptOnTheClearedScreenCounts)
{
    FakeWindow window;
    SelfTestScript script(window, SelfTestStep::WriteRunReport);
    // Stops in the wait itself, with the reset sent and the text from before it still on the
    // fake's screen.
    while (script.step() != SelfTestStep::AwaitResetPrompt) {
        window.advance();
        script.onTimer();
    }
    window.resetTicks = 0;  // the reset never clears the screen
    // 400 ticks are 6.4 seconds of simulated time, which must stay below the step's time-out.
    for (int i = 0; i < 400; ++i) {
        window.advance();
        script.onTimer();
    }
    EXPECT_EQ(script.step(), SelfTestStep::AwaitResetPrompt) << "the old prompt satisfied the wait";
    // Four blank screens, then a prompt: the order the wait insists on.
    window.resetTicks = 5;
    EXPECT_EQ(runToEnd(window, script), "");
}

TEST(SelfTestScript, EveryWayOutReleasesTheHeldInputAndEndsTheRun)
{
    struct Case {
        const char* name;
        std::function<void(FakeWindow&)> fault;
        const char* failure;
    };
    // Each fault is set before the first tick and shows at a different stage, from the first wait
    // to the processor round. The script must stop with the message of the step that meets it, not
    // with a general time-out.
    const Case cases[] = {
        {"a key kept after focus loss", [](FakeWindow& w) { w.keyKeptOnFocusLoss = true; }, kFocusLossRetainedKey},
        {"frames while paused", [](FakeWindow& w) { w.framesWhilePaused = true; }, kPauseDidNotStop},
        {"no audio", [](FakeWindow& w) { w.silent = true; }, kAudioNotExercised},
        {"DOS never prompts", [](FakeWindow& w) { w.bootMs = 0; }, kWindowTestTimedOut},
        {"machine thread failed", [](FakeWindow& w) { w.machine.fatalError = L"no firmware"; }, kWorkerFailed},
        {"no foreground", [](FakeWindow& w) { w.foregroundGiven = false; }, kUnicodeWindowNotFocused},
        {"processor choice not saved", [](FakeWindow& w) { w.forgetsCpu = true; }, kCpuChoiceNotSaved},
        {"another default processor", [](FakeWindow& w) { w.machine.processor = ProcessorModel::Cpu80286; },
         kDefaultProcessorWrong},
        {"packets refused", [](FakeWindow& w) { w.packetsAccepted = false; }, kUnicodePacketsFailed},
    };
    for (const Case& c : cases) {
        FakeWindow window;
        c.fault(window);
        // The whole course is needed: a forgotten processor, for example, cannot show before the
        // first change of processor.
        SelfTestScript script(window);
        EXPECT_EQ(runToEnd(window, script), c.failure) << c.name;
        // Exactly one release, so the failure path neither skips it nor repeats it. The script
        // does not close the window itself here; closeWindow() belongs to a run that succeeds.
        EXPECT_EQ(window.releases, 1) << c.name;
        EXPECT_EQ(window.closes, 0) << c.name;
        EXPECT_TRUE(script.done()) << c.name;
        // Keys still waiting are dropped, so none can be pressed after the release.
        EXPECT_TRUE(script.keyEvents().empty()) << c.name;
        EXPECT_NO_THROW(script.onTimer()) << "no step runs after the failure: " << c.name;
    }
}

}  // namespace
