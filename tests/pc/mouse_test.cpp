// Serial mouse: packets for motion and buttons, the host event queue, report cadence,
// RTS identification, the ring's back-pressure, finding its serial port and reset.
#include "pc/mouse.h"
#include "pc/memory.h"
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

constexpr uint32_t kLeft = MOUSE_HOST_LEFT;
constexpr uint32_t kRight = MOUSE_HOST_RIGHT;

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
        bus_reset_registry();
        bus_set_clock_hz(PC_CLOCK_HZ);
        ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
        testsupport::register_irq_recorder(&raised);
        ASSERT_GE(bus_register(uart_create(kCom1, 4), "com1"), 0);
        mouse = mouse_create();
        ASSERT_GE(bus_register(mouse, "mouse"), 0);
        ASSERT_TRUE(bus_init_all());
        ASSERT_TRUE(bus_reset_all());
    }

    void TearDown() override { bus_destroy_all(); }

    void push(int32_t dx, int32_t dy, uint32_t buttons) { mouse_push_event(mouse, dx, dy, buttons); }

    // Motion of the oldest queued event not yet reported.
    int32_t pending_dx() const { return mouse->event_count ? mouse->events[mouse->event_head].dx : 0; }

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
        push(0, 0, (c.left_before ? kLeft : 0) | (c.right_before ? kRight : 0));
        next_report();
        drain();
        push(c.dx, c.dy, (c.left ? kLeft : 0) | (c.right ? kRight : 0));
        next_report();
        EXPECT_EQ(drain(), c.packet);
        next_report();
        EXPECT_EQ(drain(), Bytes{}) << "a state is reported once";
        TearDown();
    }
}

TEST_F(MouseTest, LargeMotionArrivesInStepsOf63OnePerReport)
{
    push(200, 0, 0);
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

TEST_F(MouseTest, QueuedEventsMergeAndDrainInSteps)
{
    push(5, 0, kLeft);
    push(7, -2, kLeft);  // same buttons: merged
    push(0, 0, 0);       // new buttons: a new event
    next_report();
    EXPECT_EQ(drain(), (Bytes{0x6C, 12, 0x3E})) << "12 right, 2 up, left held";
    next_report();
    EXPECT_EQ(drain(), (Bytes{0x40, 0, 0}));
    next_report();
    EXPECT_EQ(drain(), Bytes{}) << "an empty queue keeps the last buttons";

    push(200, -100, kRight);
    const Bytes expected[] = {
        {0x5C, 63, 0x01}, {0x5C, 63, 0x1B}, {0x50, 63, 0}, {0x50, 11, 0}, {},
    };
    for (const Bytes& packet : expected) {
        next_report();
        EXPECT_EQ(drain(), packet);
    }

    // Motion per event is clamped; a full queue takes a new button state into its newest event.
    push(2000000, 0, 0);
    EXPECT_EQ(pending_dx(), 1000000);
    bus_reset_all();
    for (uint32_t i = 0; i < MOUSE_EVENT_QUEUE; ++i) {
        push(1, 1, i & 1);
    }
    push(9, 9, kRight);
    EXPECT_EQ(mouse->event_count, MOUSE_EVENT_QUEUE);
    const MouseEvent& newest = mouse->events[(mouse->event_head + MOUSE_EVENT_QUEUE - 1) % MOUSE_EVENT_QUEUE];
    EXPECT_EQ(newest.dx, 0);
    EXPECT_EQ(newest.dy, 0);
    EXPECT_EQ(newest.buttons, kRight);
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
    push(5, 0, 0);
    next_report();
    push(6, 0, 0);
    next_report();
    ASSERT_EQ(mouse->count, 5u);  // the first byte already waits in the serial port
    bus_io_write(kCom1 + UART_MCR, 0x0B);
    EXPECT_EQ(drain(), (Bytes{0x40, 'M'}));
}

TEST_F(MouseTest, FullRingHoldsReportsBack)
{
    push(63 * 100, 0, 0);
    for (int i = 0; i < 8; ++i) {
        next_report();
    }
    // One byte waits in the serial port, 23 in the ring: no room for another packet.
    EXPECT_EQ(mouse->count, 23u);
    const int32_t left = pending_dx();
    for (int i = 0; i < 5; ++i) {
        next_report();
    }
    EXPECT_EQ(pending_dx(), left) << "no motion is taken while the ring is full";

    Bytes expected;
    for (int i = 0; i < 8; ++i) {
        expected.insert(expected.end(), {0x40, 63, 0});
    }
    EXPECT_EQ(drain(), expected);
    next_report();
    EXPECT_EQ(drain(), (Bytes{0x40, 63, 0}));
}

TEST_F(MouseTest, NothingIsSentWithoutInput)
{
    for (int i = 0; i < 3; ++i) {
        next_report();
    }
    EXPECT_EQ(drain(), Bytes{});
}

TEST_F(MouseTest, ResetEmptiesTheRingAndForgetsButtonsAndRts)
{
    bus_io_write(kCom1 + UART_MCR, 0x0B);
    push(30, 0, kLeft);
    next_report();
    push(0, 0, 0);
    ASSERT_TRUE(bus_reset_all());
    EXPECT_EQ(mouse->count, 0u);
    EXPECT_EQ(mouse->event_count, 0u);
    EXPECT_EQ(drain(), Bytes{});
    next_report();
    EXPECT_EQ(drain(), Bytes{}) << "queued events are gone";
    push(0, 0, kLeft);
    next_report();
    EXPECT_EQ(drain(), (Bytes{0x60, 0, 0})) << "a held button is reported afresh";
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
