// The Ctrl probe (selftest/probes/cprobe.asm) in our emulated PC on the guest kit's C:,
// driven with the scan codes the main window sends: each marker appears only after what
// it stands for happened, in order, and Ctrl+C reaches it as the single character 3
// without breaking it.
#include "selftest/guest_markers.h"
#include "tests/selftest/probe_machine.h"
#include "tests/support/test_paths.h"
#include "ui/typed_text.h"

#include <gtest/gtest.h>

namespace {

using selftesttest::ProbeMachine;

constexpr uint8_t kCtrlDown = 0x1D;
constexpr uint8_t kCtrlUp = 0x9D;
const std::vector<uint8_t> kCKey = {0x2E, 0xAE};
constexpr double kSettleSeconds = 0.5;

class CtrlProbe : public ::testing::Test {
protected:
    void start()
    {
        ASSERT_TRUE(machine.boot()) << machine.failure();
        machine.type("cls\rcprobe\r");
        ASSERT_TRUE(machine.runUntilMarker("CTRL_READY")) << machine.screen();
    }

    // The marker is still absent after the guest had time to show it.
    void expectStillAbsent(const char* marker)
    {
        machine.run(kSettleSeconds);
        EXPECT_FALSE(screenShowsMarker(machine.screen(), marker)) << marker << " too early:\n" << machine.screen();
    }

    ProbeMachine machine;
};

TEST_F(CtrlProbe, MarkersFollowCtrlHeldTwoCsReleaseAndCtrlCAsCharacterThree)
{
    OXB_REQUIRE_GUEST_KIT();
    start();
    expectStillAbsent("CTRL_DOWN");

    machine.press({kCtrlDown});
    ASSERT_TRUE(machine.runUntilMarker("CTRL_DOWN")) << machine.screen();
    machine.press(kCKey);
    ASSERT_TRUE(machine.runUntilMarker("K=2E03")) << "a C with Ctrl held is character 3\n" << machine.screen();
    expectStillAbsent("CTRL_TEXT");

    machine.press(kCKey);
    ASSERT_TRUE(machine.runUntilMarker("CTRL_TEXT")) << machine.screen();
    expectStillAbsent("CTRL_UP");

    machine.press({kCtrlUp});
    ASSERT_TRUE(machine.runUntilMarker("CTRL_UP")) << machine.screen();
    machine.type("x");
    ASSERT_TRUE(machine.runUntilMarker("K=2D78")) << machine.screen();
    expectStillAbsent("CTRL_PASS");

    // The character 3 as the window types it: Ctrl around C.
    machine.press(charToScanCodes(3));
    ASSERT_TRUE(machine.runUntil(
        [](const std::string& text) {
            const size_t pass = text.find("\nCTRL_PASS");
            return pass != std::string::npos && text.find("\nC:\\>", pass) != std::string::npos;
        },
        30))
        << "the probe passes and ends\n"
        << machine.screen();
    const std::string screen = machine.screen();
    size_t at = 0;
    for (const char* marker : {"\nCTRL_READY", "\nCTRL_DOWN", "\nK=2E03", "\nK=2E03", "\nCTRL_TEXT", "\nCTRL_UP",
                               "\nK=2D78", "\nK=2E03", "\nCTRL_PASS", "\nC:\\>"}) {
        at = screen.find(marker, at);
        ASSERT_NE(at, std::string::npos) << marker << " out of order:\n" << screen;
        ++at;
    }
}

TEST_F(CtrlProbe, EscEndsItEarly)
{
    OXB_REQUIRE_GUEST_KIT();
    start();
    machine.press({0x01, 0x81});
    ASSERT_TRUE(machine.runUntilMarker("CTRL_ABORT")) << machine.screen();
    EXPECT_FALSE(screenShowsMarker(machine.screen(), "CTRL_DOWN"));
}

}  // namespace
