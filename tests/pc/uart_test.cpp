// Serial port: reset state, divisor latch, receive and transmit paths, interrupt causes
// and their report order, the hooks, loopback and the enable-time interrupt.
#include "pc/uart.h"
#include "pc/memory.h"
#include "pc/pc.h"
#include "tests/pc/irq_recorder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// The usual COM1 address; kLine is its usual interrupt line, and the value the recorder is
// expected to store.
constexpr uint16_t kBase = 0x3F8;
constexpr int32_t kLine = 4;

// The sum is computed as int, so the cast brings it back to the 16-bit port type.
constexpr uint16_t port(uint16_t offset)
{
    return static_cast<uint16_t>(kBase + offset);
}

// Each test gets a machine with RAM, an interrupt recorder and one serial port. What the device
// does outwards ends up in the vectors and the counter below, which tests compare with exact
// values.
class UartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared here because two tests call SetUp() again for each case on the same fixture
        // object, where old records would otherwise remain.
        raised.clear();
        register_writes.clear();
        transmitted.clear();
        drained = 0;
        bus_reset_registry();
        bus_set_clock_hz(PC_CLOCK_HZ);
        ASSERT_EQ(bus_register(ram_create(), nullptr), 0);
        // The recorder is given the address of this member, so the vector must stay the same
        // object; take_raised() empties it without replacing it.
        testsupport::register_irq_recorder(&raised);
        uart = uart_create(kBase, kLine);
        ASSERT_GE(bus_register(uart, "com1"), 0);
        ASSERT_TRUE(bus_init_all());
        ASSERT_TRUE(bus_reset_all());
        UartHooks hooks;
        // Stores a copy of the registers at the time of the write, so later writes do not alter
        // earlier entries. The lambdas capture nothing and reach the fixture through user.
        hooks.on_register_write = [](UartDevice*, const UartRegisters* registers, uint16_t offset, void* user) {
            static_cast<UartTest*>(user)->register_writes.emplace_back(offset, *registers);
        };
        hooks.on_transmit = [](UartDevice*, uint8_t value, void* user) {
            static_cast<UartTest*>(user)->transmitted.push_back(value);
        };
        hooks.on_rx_drained = [](UartDevice*, void* user) { ++static_cast<UartTest*>(user)->drained; };
        hooks.user = this;
        // Installed after the power-on reset, so the records hold what the test body causes.
        uart_set_hooks(uart, &hooks);
    }

    // The tests that loop over fresh machines also call this per case, so the framework's own call
    // can come right after one of theirs.
    void TearDown() override { bus_destroy_all(); }

    // Interrupt requests since the last call.
    std::vector<int32_t> take_raised() { return std::exchange(raised, {}); }

    UartDevice* uart = nullptr;
    std::vector<int32_t> raised;
    std::vector<std::pair<uint16_t, UartRegisters>> register_writes;
    std::vector<uint8_t> transmitted;
    int drained = 0;
};

// Comparing whole vectors checks the line number and the number of requests together.
const std::vector<int32_t> kRaisedOnce = {kLine};
const std::vector<int32_t> kNotRaised = {};

TEST_F(UartTest, ResetState)
{
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);
    // Both transmitter-empty bits, 0x20 and 0x40, are set, and the data-ready bit 0x01 is clear.
    EXPECT_EQ(bus_io_read(port(UART_LSR)), 0x60);
    // CTS and DSR are on; the first read reports them as changed.
    EXPECT_EQ(bus_io_read(port(UART_MSR)), 0x33);
    // The read before cleared the change bits 0x03; the line levels 0x30 stay.
    EXPECT_EQ(bus_io_read(port(UART_MSR)), 0x30);
    EXPECT_EQ(bus_io_read(port(UART_IER_DLM)), 0);
    EXPECT_EQ(bus_io_read(port(UART_LCR)), 0);
    EXPECT_EQ(bus_io_read(port(UART_MCR)), 0);
    EXPECT_EQ(bus_io_read(port(UART_SCRATCH)), 0xFF);
    EXPECT_TRUE(uart_rx_empty(uart));
    EXPECT_EQ(uart_base_port(uart), kBase);
    // With DLAB set, the first two offsets show the divisor instead: low byte 12, high byte 0,
    // which is 9600 baud on a standard PC serial port.
    bus_io_write(port(UART_LCR), UART_LCR_DLAB);
    EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 12);
    EXPECT_EQ(bus_io_read(port(UART_IER_DLM)), 0);
    EXPECT_EQ(take_raised(), kNotRaised);
}

TEST_F(UartTest, DivisorLatchBehindDlab)
{
    bus_io_write(port(UART_LCR), 0x80);
    bus_io_write(port(UART_RBR_THR_DLL), 0x0C);
    bus_io_write(port(UART_IER_DLM), 0x00);
    ASSERT_EQ(register_writes.size(), 3u);
    EXPECT_EQ(register_writes[0].first, UART_LCR);
    EXPECT_EQ(register_writes[1].first, UART_RBR_THR_DLL);
    // A write to the high divisor byte is reported under the low byte's offset. A hook can
    // therefore take UART_IER_DLM to mean the interrupt-enable register and read the full divisor
    // from the snapshot.
    EXPECT_EQ(register_writes[2].first, UART_RBR_THR_DLL);
    EXPECT_EQ(register_writes[2].second.divisor, 12);
    EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 0x0C);

    bus_io_write(port(UART_RBR_THR_DLL), 0x80);
    bus_io_write(port(UART_IER_DLM), 0x01);
    // The two bytes combine as 0x01 << 8 | 0x80 = 0x0180.
    EXPECT_EQ(register_writes.back().second.divisor, 0x0180);
    EXPECT_EQ(bus_io_read(port(UART_IER_DLM)), 0x01);
    EXPECT_TRUE(transmitted.empty());
    EXPECT_EQ(take_raised(), kNotRaised) << "divisor writes are not IER writes";

    // DLAB off: the same ports are the data and interrupt-enable registers again.
    bus_io_write(port(UART_LCR), 0x03);
    // The 0x01 written to this port under DLAB went to the divisor, so the interrupt-enable
    // register is still 0.
    EXPECT_EQ(bus_io_read(port(UART_IER_DLM)), 0);
    bus_io_write(port(UART_IER_DLM), 0x05);
    EXPECT_EQ(register_writes.back().first, UART_IER_DLM);
    EXPECT_EQ(register_writes.back().second.ier, 0x05);
    bus_io_write(port(UART_RBR_THR_DLL), 0x41);
    EXPECT_EQ(transmitted, std::vector<uint8_t>{0x41});
    EXPECT_EQ(register_writes.back().first, UART_IER_DLM) << "a transmit calls no register hook";
}

TEST_F(UartTest, ReceivedByteRaisesOnlyWhenEnabled)
{
    // The last row enables a different interrupt, so a waiting byte must neither raise the line
    // nor show up in the IIR.
    const struct {
        uint8_t ier;
        std::vector<int32_t> raised;
        uint8_t iir;
    } cases[] = {
        {0x00, kNotRaised, UART_IIR_NONE},
        {UART_IER_RX_DATA, kRaisedOnce, UART_IIR_RX_DATA},
        {UART_IER_TX_EMPTY, kNotRaised, UART_IIR_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.ier));
        // Builds a new machine for each row, so no pending cause or waiting byte carries over.
        SetUp();
        bus_io_write(port(UART_IER_DLM), c.ier);
        bus_io_read(port(UART_IIR));  // the transmitter-empty interrupt of enabling it
        take_raised();
        uart_receive(uart, 0x4D);
        EXPECT_FALSE(uart_rx_empty(uart));
        EXPECT_EQ(take_raised(), c.raised);
        EXPECT_EQ(bus_io_read(port(UART_IIR)), c.iir);
        // Reading the IIR while a cause is still pending can raise the line again; dropping that
        // here keeps the last check of the loop about the reads that follow.
        take_raised();
        // 0x60 plus the data-ready bit 0x01. Reading the line status does not consume the byte.
        EXPECT_EQ(bus_io_read(port(UART_LSR)), 0x61);
        EXPECT_EQ(drained, 0);
        EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 0x4D);
        // The drained hook runs when the guest takes the byte, not when it arrives.
        EXPECT_EQ(drained, 1);
        EXPECT_TRUE(uart_rx_empty(uart));
        EXPECT_EQ(bus_io_read(port(UART_LSR)), 0x60);
        EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);
        EXPECT_EQ(take_raised(), kNotRaised);
        TearDown();
    }
}

// The receiver holds a single byte without a queue, so after two arrivals one read empties it.
TEST_F(UartTest, ByteReceivedWhileAnotherWaitsReplacesIt)
{
    uart_receive(uart, 0x11);
    uart_receive(uart, 0x22);
    EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 0x22);
    EXPECT_TRUE(uart_rx_empty(uart));
}

TEST_F(UartTest, TransmitMasksToTheWordLength)
{
    // The low two bits of the LCR select 5 to 8 data bits, giving the masks 0x1F, 0x3F, 0x7F and
    // 0xFF. For 0x02, 0xC1 & 0x7F is 0x41; 0x1A has the same low bits and gives the same result,
    // so its other bits do not matter.
    const struct {
        uint8_t lcr;
        uint8_t value;
        uint8_t sent;
    } cases[] = {
        {0x00, 0xFF, 0x1F}, {0x01, 0xFF, 0x3F}, {0x02, 0xC1, 0x41}, {0x03, 0xC1, 0xC1}, {0x1A, 0xC1, 0x41},
    };
    for (const auto& c : cases) {
        bus_io_write(port(UART_LCR), c.lcr);
        bus_io_write(port(UART_RBR_THR_DLL), c.value);
        // Stops the test before back() is called on an empty vector, which would be undefined.
        ASSERT_FALSE(transmitted.empty());
        EXPECT_EQ(transmitted.back(), c.sent) << "LCR " << int(c.lcr);
        EXPECT_EQ(uart->thr, c.sent);
    }
    EXPECT_EQ(take_raised(), kNotRaised);
}

TEST_F(UartTest, TransmitterEmptyIsReportedOnce)
{
    // Starts with the transmitter interrupt off, so that the next write is what turns it on.
    bus_io_write(port(UART_IER_DLM), UART_IER_RX_DATA);
    take_raised();
    bus_io_write(port(UART_IER_DLM), UART_IER_RX_DATA | UART_IER_TX_EMPTY);
    EXPECT_EQ(take_raised(), kRaisedOnce) << "enabling it while the transmitter is empty";
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_TX_EMPTY);
    // Reading the IIR acknowledged the transmitter-empty cause, so the second read finds none.
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);

    // Transmission completes at once: the line is raised again without any clock being advanced.
    bus_io_write(port(UART_RBR_THR_DLL), 0x55);
    EXPECT_EQ(take_raised(), kRaisedOnce);
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_TX_EMPTY);
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);
    EXPECT_EQ(take_raised(), kNotRaised);
}

TEST_F(UartTest, EnablingAnInterruptWhoseConditionHoldsRaisesIt)
{
    // The line is raised when an enable bit goes from 0 to 1 while its condition holds. Rewriting
    // a bit that was already set raises nothing, though the IIR still reports a waiting byte.
    const struct {
        const char* name;
        bool byte_waiting;
        uint8_t ier_before;
        uint8_t ier_after;
        std::vector<int32_t> raised;
        uint8_t iir;
    } cases[] = {
        {"received data, byte waiting", true, 0x00, UART_IER_RX_DATA, kRaisedOnce, UART_IIR_RX_DATA},
        {"received data, nothing waiting", false, 0x00, UART_IER_RX_DATA, kNotRaised, UART_IIR_NONE},
        {"received data already enabled", true, UART_IER_RX_DATA, UART_IER_RX_DATA, kNotRaised, UART_IIR_RX_DATA},
        {"transmitter empty", false, 0x00, UART_IER_TX_EMPTY, kRaisedOnce, UART_IIR_TX_EMPTY},
        {"transmitter empty already enabled", false, UART_IER_TX_EMPTY, 0x03, kNotRaised, UART_IIR_NONE},
        {"line status alone", true, 0x00, UART_IER_LINE_STATUS, kNotRaised, UART_IIR_NONE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bus_io_write(port(UART_IER_DLM), c.ier_before);
        if (c.byte_waiting) {
            uart_receive(uart, 0x33);
        }
        // Acknowledges the transmitter-empty cause that ier_before may have left; otherwise the
        // row going from 0x02 to 0x03 would end with that cause in the IIR. It must run before
        // take_raised(), since IIR reads can raise the line.
        while (bus_io_read(port(UART_IIR)) == UART_IIR_TX_EMPTY) {
        }
        take_raised();
        bus_io_write(port(UART_IER_DLM), c.ier_after);
        EXPECT_EQ(take_raised(), c.raised);
        EXPECT_EQ(bus_io_read(port(UART_IIR)), c.iir);
        TearDown();
    }
}

TEST_F(UartTest, CausesAreReportedInOrderAndRaisedAgainWhilePending)
{
    bus_io_write(port(UART_IER_DLM), UART_IER_RX_DATA | UART_IER_TX_EMPTY | UART_IER_LINE_STATUS);
    // Acknowledges the transmitter-empty cause of the enabling write, so the one reported below
    // comes from the transmit.
    bus_io_read(port(UART_IIR));
    uart_receive(uart, 0x42);
    bus_io_write(port(UART_RBR_THR_DLL), 0x24);  // transmitter empty and line status
    take_raised();

    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_TX_EMPTY);
    // Acknowledging one cause while others are pending raises the line again, so the guest gets a
    // new interrupt for the rest.
    EXPECT_EQ(take_raised(), kRaisedOnce);
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_RX_DATA);
    // Reading the IIR does not clear received data; the byte stays pending until it is read from
    // the buffer.
    EXPECT_EQ(take_raised(), kRaisedOnce);
    EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 0x42);
    EXPECT_EQ(take_raised(), kRaisedOnce) << "reading the buffer with IER bit 2 signals line status";
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_LINE_STATUS);
    // Line status likewise remains pending after the IIR read, and it is the LSR read on the next
    // line that clears it.
    EXPECT_EQ(take_raised(), kRaisedOnce);
    EXPECT_EQ(bus_io_read(port(UART_LSR)), 0x60);
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);
    EXPECT_EQ(take_raised(), kNotRaised);
}

TEST_F(UartTest, LoopbackReceivesWhatIsSent)
{
    // Needed because the reset value 0 means 5 data bits, which would cut 0x5A down to 0x1A.
    bus_io_write(port(UART_LCR), 0x03);  // 8 data bits
    bus_io_write(port(UART_IER_DLM), UART_IER_RX_DATA);
    bus_io_write(port(UART_MCR), UART_MCR_LOOPBACK);
    take_raised();
    bus_io_write(port(UART_RBR_THR_DLL), 0x5A);
    EXPECT_EQ(take_raised(), kRaisedOnce);
    // In loopback the byte goes to the receiver instead of the transmit hook.
    EXPECT_TRUE(transmitted.empty());
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_RX_DATA);
    EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 0x5A);
}

TEST_F(UartTest, ReadOnlyOffsetsIgnoreWrites)
{
    for (uint16_t offset : {UART_IIR, UART_LSR, UART_MSR, UART_SCRATCH}) {
        bus_io_write(port(offset), 0x1F);
    }
    EXPECT_TRUE(register_writes.empty());
    EXPECT_EQ(bus_io_read(port(UART_LSR)), 0x60);
    // The change bits are still there, as on a first read, so the write neither stored 0x1F nor
    // cleared them.
    EXPECT_EQ(bus_io_read(port(UART_MSR)), 0x33);
    // The scratch offset stores nothing and reads 0xFF whatever was written.
    EXPECT_EQ(bus_io_read(port(UART_SCRATCH)), 0xFF);
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);
}

TEST_F(UartTest, ResetKeepsHooksBaseAndLine)
{
    bus_io_write(port(UART_MCR), 0x0B);
    bus_io_write(port(UART_IER_DLM), UART_IER_RX_DATA);
    // Leaves a byte and its interrupt pending, so the checks after the reset show that both are
    // dropped.
    uart_receive(uart, 0x10);
    ASSERT_TRUE(bus_reset_all());
    EXPECT_TRUE(uart_rx_empty(uart));
    EXPECT_EQ(bus_io_read(port(UART_MCR)), 0);
    EXPECT_EQ(bus_io_read(port(UART_IIR)), UART_IIR_NONE);
    // Drops the request raised before the reset. The enabling write that follows finds no byte
    // waiting, so the single request expected below belongs to 0x20.
    take_raised();
    bus_io_write(port(UART_IER_DLM), UART_IER_RX_DATA);
    uart_receive(uart, 0x20);
    EXPECT_EQ(take_raised(), kRaisedOnce);
    EXPECT_EQ(register_writes.back().first, UART_IER_DLM);

    // A null table removes the hooks; the register write, transmit and buffer read below must
    // still work without them.
    uart_set_hooks(uart, nullptr);
    const size_t writes = register_writes.size();
    bus_io_write(port(UART_MCR), 0x02);
    bus_io_write(port(UART_RBR_THR_DLL), 0x02);
    // The byte received earlier is returned, not the 0x02 just sent: the port is shared, but
    // sending leaves the receive buffer alone.
    EXPECT_EQ(bus_io_read(port(UART_RBR_THR_DLL)), 0x20);
    EXPECT_EQ(register_writes.size(), writes);
    EXPECT_TRUE(transmitted.empty());
    // The read emptied the buffer, yet the count stays 0 because the drained hook is gone too.
    EXPECT_EQ(drained, 0);
}

}  // namespace
