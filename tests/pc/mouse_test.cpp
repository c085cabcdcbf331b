// Serial mouse: packets for motion and buttons, report cadence, RTS identification,
// the ring's back-pressure, finding its serial port and reset.
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/pc.h"
#include "pc/uart.h"
#include "tests/pc/irq_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kCom1 = 0x3F8;
// 25 ms at 4,772,726 Hz.
constexpr uint32_t kReportClocks = 119318;

// The host side: motion waiting to be reported, handed out at most 63 counts per poll
// as the machine's input queue does, and the buttons held.
struct FakeHost {
    int dx = 0;
    int dy = 0;
    bool left = false;
    bool right = false;
    int polls = 0;
};
FakeHost host;

uint16_t take_motion(int& pending)
{
    const int step = std::clamp(pending, -63, 63);
    pending -= step;
    return static_cast<uint16_t>(step);
}

uint16_t host_poll(void*, int32_t kind, int32_t, int32_t index)
{
    ++host.polls;
    if (kind != MOUSE_POLL_KIND) {
        return 0;
    }
    switch (index) {
    case MOUSE_POLL_DX:
        return take_motion(host.dx);
    case MOUSE_POLL_DY:
        return take_motion(host.dy);
    case MOUSE_POLL_LEFT:
        return host.left ? 1 : 0;
    case MOUSE_POLL_RIGHT:
        return host.right ? 1 : 0;
    default:
        return 0;
    }
}

std::string logged;
void capture_log(int32_t, const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    logged += text;
}

// One report period of emulated time.
void next_report()
{
    bus_tick_timers(kReportClocks);
}

// Everything the guest can read from the serial port now, as a driver's loop would.
Bytes drain()
{
    Bytes bytes;
    while (bus_io_read(kCom1 + UART_LSR) & UART_LSR_DATA_READY) {
        bytes.push_back(bus_io_read(kCom1 + UART_RBR_THR_DLL));
    }
    return bytes;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = FakeHost{};
        bus_reset_registry();
        bus_set_clock_hz(PC_CLOCK_HZ);
        ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
        testsupport::register_irq_recorder(&raised);
        ASSERT_GE(bus_register(uart_create(kCom1, 4), "com1"), 0);
        mouse = mouse_create();
        ASSERT_GE(bus_register(mouse, "mouse"), 0);
        ASSERT_TRUE(bus_init_all());
        ASSERT_TRUE(bus_reset_all());
        bus_set_input_poll(host_poll);
    }

    void TearDown() override
    {
        bus_set_input_poll(nullptr);
        bus_destroy_all();
    }

    MouseDevice* mouse = nullptr;
    std::vector<int32_t> raised;
};

struct PacketCase {
    const char* name;
    bool left_before, right_before;
    int dx, dy;
    bool left, right;
    Bytes packet;
};

TEST_F(MouseTest, PacketsCarryMotionAndButtons)
{
    const PacketCase cases[] = {
        {"motion right and up", false, false, 10, -5, false, false, {0x4C, 0x0A, 0x3B}},
        {"one left with the left button", false, false, -1, 0, true, false, {0x63, 0x3F, 0x00}},
        {"left press", false, false, 0, 0, true, false, {0x60, 0x00, 0x00}},
        {"left held", true, false, 0, 0, true, false, {}},
        {"left release", true, false, 0, 0, false, false, {0x40, 0x00, 0x00}},
        {"right press", false, false, 0, 0, false, true, {0x50, 0x00, 0x00}},
        {"both buttons, full step right and up", false, false, 63, -63, true, true, {0x7C, 0x3F, 0x01}},
        {"full step left and down", false, false, -63, 63, false, false, {0x43, 0x01, 0x3F}},
        {"nothing happened", false, false, 0, 0, false, false, {}},
    };
    for (const PacketCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        host.left = c.left_before;
        host.right = c.right_before;
        next_report();
        drain();
        host.dx = c.dx;
        host.dy = c.dy;
        host.left = c.left;
        host.right = c.right;
        next_report();
        EXPECT_EQ(drain(), c.packet);
        next_report();
        EXPECT_EQ(drain(), Bytes{}) << "a state is reported once";
        TearDown();
    }
}

TEST_F(MouseTest, LargeMotionArrivesInStepsOf63OnePerReport)
{
    host.dx = 200;
    bus_tick_timers(kReportClocks - 1);
    EXPECT_EQ(drain(), Bytes{});
    const Bytes expected[] = {
        {0x40, 63, 0}, {0x40, 63, 0}, {0x40, 63, 0}, {0x40, 11, 0}, {},
    };
    bus_tick_timers(1);
    for (const Bytes& packet : expected) {
        EXPECT_EQ(drain(), packet);
        next_report();
    }
}

TEST_F(MouseTest, RisingRtsIdentifiesTheMouse)
{
    const struct {
        const char* name;
        std::vector<uint8_t> mcr_writes;
        std::vector<Bytes> received;  // after each write
    } cases[] = {
        {"DTR, RTS and OUT2 at once", {0x0B}, {{'M'}}},
        {"RTS alone", {0x02}, {{'M'}}},
        {"DTR alone", {0x01}, {{}}},
        {"RTS rewritten while high", {0x0B, 0x0B, 0x03}, {{'M'}, {}, {}}},
        {"RTS dropped and raised again", {0x0B, 0x09, 0x0B}, {{'M'}, {}, {'M'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        for (size_t i = 0; i < c.mcr_writes.size(); ++i) {
            bus_io_write(kCom1 + UART_MCR, c.mcr_writes[i]);
            EXPECT_EQ(drain(), c.received[i]) << "write " << i;
        }
        TearDown();
    }
}

TEST_F(MouseTest, IdentificationDiscardsWhatWasQueued)
{
    host.dx = 5;
    next_report();
    host.dx = 6;
    next_report();
    ASSERT_EQ(mouse->count, 5u);  // the first byte already waits in the serial port
    bus_io_write(kCom1 + UART_MCR, 0x0B);
    EXPECT_EQ(drain(), (Bytes{0x40, 'M'}));
}

TEST_F(MouseTest, FullRingHoldsReportsBack)
{
    host.dx = 63 * 100;
    for (int i = 0; i < 8; ++i) {
        next_report();
    }
    // One byte waits in the serial port, 23 in the ring: no room for another packet.
    EXPECT_EQ(mouse->count, 23u);
    const int polls = host.polls;
    const int left = host.dx;
    for (int i = 0; i < 5; ++i) {
        next_report();
    }
    EXPECT_EQ(host.polls, polls) << "the host is not asked while the ring is full";
    EXPECT_EQ(host.dx, left);

    Bytes expected;
    for (int i = 0; i < 8; ++i) {
        expected.insert(expected.end(), {0x40, 63, 0});
    }
    EXPECT_EQ(drain(), expected);
    next_report();
    EXPECT_EQ(drain(), (Bytes{0x40, 63, 0}));
}

TEST_F(MouseTest, NothingIsSentWithoutAnInputPoll)
{
    bus_set_input_poll(nullptr);
    host.dx = 10;
    next_report();
    EXPECT_EQ(drain(), Bytes{});
    EXPECT_EQ(host.polls, 0);
}

TEST_F(MouseTest, ResetEmptiesTheRingAndForgetsButtonsAndRts)
{
    bus_io_write(kCom1 + UART_MCR, 0x0B);
    host.left = true;
    next_report();
    next_report();
    ASSERT_TRUE(bus_reset_all());
    EXPECT_EQ(mouse->count, 0u);
    EXPECT_EQ(drain(), Bytes{});
    next_report();
    EXPECT_EQ(drain(), (Bytes{0x60, 0, 0})) << "the held button is reported afresh";
    bus_io_write(kCom1 + UART_MCR, 0x0B);
    EXPECT_EQ(drain(), Bytes{'M'});
}

TEST(MouseInit, NeedsTheSerialPortAtItsAddress)
{
    const struct {
        const char* name;
        int uart_base;  // -1: no serial port
        bool ok;
    } cases[] = {
        {"COM1", 0x3F8, true},
        {"only COM2", 0x2F8, false},
        {"no serial port", -1, false},
    };
    bus_set_log_sink(capture_log);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        bus_reset_registry();
        bus_set_clock_hz(PC_CLOCK_HZ);
        bus_register(ram_create(), nullptr);
        if (c.uart_base >= 0) {
            bus_register(uart_create(static_cast<uint16_t>(c.uart_base), 4), "com");
        }
        bus_register(mouse_create(), "mouse");
        EXPECT_EQ(bus_init_all(), c.ok);
        EXPECT_EQ(logged, c.ok ? "" : "Mouse: UART not found at port 0x3F8\n");
        bus_destroy_all();
    }
    bus_set_log_sink(nullptr);
}

}  // namespace
