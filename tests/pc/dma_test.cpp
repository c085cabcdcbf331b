// DMA controller: address and count registers through the flip-flop, status, masks,
// modes, requests, page registers and master clear.
#include "pc/dma.h"
#include "tests/pc/chipset_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace chipset_test;

// Puts a newly created controller on a new bus, so registers, masks and the flip-flop left by one
// script cannot reach the next. The returned pointer gives access to channel fields that cannot be
// read back through a port.
DmaDevice* start_dma()
{
    new_bus();
    DmaDevice* dma = dma_create();
    start_devices({dma});
    return dma;
}

// Channel n has its address on port 2n and its count on port 2n + 1. Both are 16 bits wide behind
// an 8-bit port, so one shared flip-flop picks the low or high byte and turns over on each access;
// a write to 0x0C sets it to low.
TEST(DmaController, PortScripts)
{
    // In the third script 0x78 goes to the low byte, 0x9A to the high byte and 0x11 over the low
    // byte. The flip-flop is then at high, so the reads give 0x9A before 0x11. In the fourth, 0xAB
    // lands in the low byte behind port 6 and 0xCD in the high byte behind port 7.
    const ScriptCase cases[] = {
        {"address of channel 1, low then high byte",
         {out(0x0C, 0), out(0x02, 0x34), out(0x02, 0x12), in(0x02, 0x34), in(0x02, 0x12)}},
        {"count of channel 2 on its odd port",
         {out(0x0C, 0), out(0x05, 0xFF), out(0x05, 0x01), in(0x05, 0xFF), in(0x05, 0x01), in(0x04, 0x00)}},
        {"one byte written leaves the flip-flop at the high byte",
         {out(0x0C, 0), out(0x00, 0x78), out(0x00, 0x9A), out(0x00, 0x11), in(0x00, 0x9A), in(0x00, 0x11)}},
        {"one flip-flop for every register",
         {out(0x0C, 0), out(0x06, 0xAB), out(0x07, 0xCD), in(0x06, 0xAB), in(0x07, 0xCD), in(0x07, 0x00),
          in(0x06, 0x00)}},
        {"status reads 0x0F, the other control ports 0xFF",
         {in(0x08, 0x0F), in(0x09, 0xFF), in(0x0A, 0xFF), in(0x0B, 0xFF), in(0x0C, 0xFF), in(0x0D, 0xFF),
          in(0x0E, 0xFF), in(0x0F, 0xFF)}},
        {"page registers of channels 0-3 and the unwired ones",
         {out(0x87, 1), out(0x83, 2), out(0x81, 7), out(0x82, 4), out(0x84, 9), in(0x87, 1), in(0x83, 2), in(0x81, 7),
          in(0x82, 4), in(0x84, 0xFF), in(0x80, 0xFF), in(0x8F, 0xFF)}},
        {"master clear zeroes registers and the flip-flop",
         {out(0x0C, 0), out(0x00, 0x11), out(0x00, 0x22), out(0x81, 5), out(0x00, 0x33), out(0x0D, 0), in(0x81, 0),
          in(0x00, 0x00), in(0x00, 0x00), out(0x00, 0x44), out(0x00, 0x55), in(0x00, 0x44), in(0x00, 0x55)}},
    };
    for (const ScriptCase& script : cases) {
        start_dma();
        run_script(script, nullptr);
    }
}

TEST(DmaController, WrittenAddressAndCountBecomeBaseValues)
{
    DmaDevice* dma = start_dma();
    run_script({"program channel 1",
                {out(0x0C, 0), out(0x02, 0x34), out(0x02, 0x12), out(0x03, 0xFF), out(0x03, 0x01), out(0x83, 0x0A)}},
               nullptr);
    const DmaChannel& channel = dma->channels[1];
    EXPECT_EQ(channel.current_address, 0x1234);
    EXPECT_EQ(channel.base_address, 0x1234);
    EXPECT_EQ(channel.current_count, 0x01FF);
    EXPECT_EQ(channel.base_count, 0x01FF);
    // The page is stored already shifted by 16 bits, so 0x0A becomes 0x0A0000 and the 16-bit
    // address fits below it.
    EXPECT_EQ(channel.page, 0x0A0000u);
}

TEST(DmaController, ModeMaskAndRequestRegisters)
{
    struct Expected {
        bool masked, autoinit, request;
        uint8_t transfer_type, mode;
        int8_t step;
    };
    struct Case {
        std::string name;
        std::vector<ScriptOp> ops;
        Expected channels[DMA_CHANNELS];
    };
    // Reset state of a channel: masked, nothing requested, and an address step of +1.
    const Expected masked_idle{true, false, false, 0, 0, 1};
    // Bits 0-1 of a single-mask, mode or request byte choose the channel, and bit 2 of a mask or
    // request byte sets or clears. Mode 0x56 is 01 0 1 01 10: mode 1, increment, autoinit,
    // transfer type 1, channel 2. 0xAB is 10 1 0 10 11: mode 2, decrement, no autoinit, type 2,
    // channel 3. The all-mask byte has one bit per channel, so 0x05 masks 0 and 2 and opens 1 and
    // 3.
    const Case cases[] = {
        {"after reset every channel is masked", {}, {masked_idle, masked_idle, masked_idle, masked_idle}},
        {"all-mask register sets and clears each channel",
         {out(0x0F, 0x05)},
         {masked_idle, {false, false, false, 0, 0, 1}, masked_idle, {false, false, false, 0, 0, 1}}},
        {"single mask clears and sets one channel",
         {out(0x0A, 0x01), out(0x0A, 0x02), out(0x0A, 0x06)},
         {masked_idle, {false, false, false, 0, 0, 1}, masked_idle, masked_idle}},
        {"mode: transfer type, autoinit, decrement, mode",
         {out(0x0B, 0x56), out(0x0B, 0xA8 | 3)},
         {masked_idle, masked_idle, {true, true, false, 1, 1, 1}, {true, false, false, 2, 2, -1}}},
        {"request set and cleared",
         {out(0x09, 0x05), out(0x09, 0x07), out(0x09, 0x03)},
         {masked_idle, {true, false, true, 0, 0, 1}, masked_idle, masked_idle}},
        {"master clear masks everything again",
         {out(0x0F, 0x00), out(0x0B, 0x56), out(0x09, 0x04), out(0x0D, 0)},
         {masked_idle, masked_idle, masked_idle, masked_idle}},
        {"clear-mask port 0x0E is ignored", {out(0x0E, 0)}, {masked_idle, masked_idle, masked_idle, masked_idle}},
    };
    for (const Case& test : cases) {
        DmaDevice* dma = start_dma();
        run_script({test.name, test.ops}, nullptr);
        for (int i = 0; i < DMA_CHANNELS; ++i) {
            const DmaChannel& actual = dma->channels[i];
            const Expected& expected = test.channels[i];
            const std::string where = test.name + ", channel " + std::to_string(i);
            EXPECT_EQ(actual.masked, expected.masked) << where;
            EXPECT_EQ(actual.autoinit, expected.autoinit) << where;
            EXPECT_EQ(actual.request, expected.request) << where;
            EXPECT_EQ(actual.transfer_type, expected.transfer_type) << where;
            EXPECT_EQ(actual.mode, expected.mode) << where;
            EXPECT_EQ(actual.step, expected.step) << where;
        }
    }
}

TEST(DmaController, CreatedWithEveryChannelMasked)
{
    // The device is not started here, so the masks must come from dma_create itself and not from a
    // later reset.
    new_bus();
    DmaDevice* dma = dma_create();
    for (const DmaChannel& channel : dma->channels) {
        EXPECT_TRUE(channel.masked);
    }
}

}  // namespace
